#include "pipeline/map_pipeline.h"
#include "pipeline/kernels.h"
#include "pipeline/numeric.h"
#include "pipeline/parallel.h"
#include "pipeline/work_size.h"

namespace corvane {

namespace {

struct NormalParams {
    double slopeStrength;
    bool directXGreen;
};

// One pixel from its four neighbours. The central difference spans two pixels
// and is deliberately not halved. Green rises where the row below is higher,
// so a slope facing the top of the image points up in Y: OpenGL style, as
// renderers read a tangent-space map; DirectX style mirrors it.
inline void encodeNormal(double left, double right, double up, double down, const NormalParams& p, std::uint8_t* out) {
    const double gx = (right - left) * p.slopeStrength;
    const double gy = (down - up) * p.slopeStrength;
    const double nx = -gx;
    const double ny = p.directXGreen ? -gy : gy;
    const double len = std::sqrt((nx * nx + ny * ny) + 1);
    out[0] = detail::toByte((nx / len * 0.5 + 0.5) * 255);
    out[1] = detail::toByte((ny / len * 0.5 + 0.5) * 255);
    out[2] = detail::toByte((1 / len * 0.5 + 0.5) * 255);
    out[3] = 255;
}

void normalRow(const float* field, std::uint8_t* out, std::int64_t y, std::int64_t width, std::int64_t height,
               const NormalParams& p, const kernels::Kernels& kernel) {
    // Neighbours always wrap, whatever the seamless setting says.
    const float* row = field + y * width;
    const float* up = field + detail::wrapCoord(y - 1, height) * width;
    const float* down = field + detail::wrapCoord(y + 1, height) * width;
    const auto edgePixel = [&](std::int64_t x) {
        encodeNormal(row[detail::wrapCoord(x - 1, width)], row[detail::wrapCoord(x + 1, width)], up[x], down[x], p,
                     out + 4 * x);
    };
    edgePixel(0);
    if (width > 2) kernel.normalSpan({row, up, down, p.slopeStrength, p.directXGreen}, out, 1, width - 1);
    if (width > 1) edgePixel(width - 1);
}

}  // namespace

Bytes normalFromHeight(const Field& field, int width, int height, bool directXGreen, double slopeStrength) {
    const std::size_t n = detail::pixelCount(width, height);
    detail::requireLength(field.size(), n, "field");
    ArrayBuilder<std::uint8_t> builder(4 * n);
    if (n == 0) return std::move(builder).finish();
    const NormalParams params{slopeStrength, directXGreen};
    const kernels::Kernels& kernel = kernels::best();
    parallelFor(static_cast<std::size_t>(height), detail::rowsPerTask(width, detail::StepCost::rowFilter), [&](std::size_t y0, std::size_t y1) {
        for (std::size_t y = y0; y < y1; ++y) {
            normalRow(field.data(), builder.data() + 4 * y * width, static_cast<std::int64_t>(y), width, height, params, kernel);
        }
    });
    return std::move(builder).finish();
}

}  // namespace corvane
