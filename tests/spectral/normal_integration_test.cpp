#include "pipeline/normal_surface.h"
#include "pipeline/parallel.h"
#include "spectral/normal_integration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace corvane {
namespace {

constexpr double kTau = 2 * std::numbers::pi;

// A surface known in closed form: its height and its slopes (y down the image).
struct Relief {
    const char* name;
    std::function<double(double x, double y)> z;
    std::function<double(double x, double y)> dzdx;
    std::function<double(double x, double y)> dzdy;
};

// The unit normals of `relief` sampled at pixel centres, OpenGL style.
SurfaceNormals normalsOf(const Relief& relief, int width, int height) {
    std::vector<float> xyz(3 * static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double p = relief.dzdx(x, y);
            const double q = relief.dzdy(x, y);
            const double length = std::sqrt(p * p + q * q + 1);
            float* n = xyz.data() + 3 * (static_cast<std::size_t>(y) * width + x);
            n[0] = static_cast<float>(-p / length);
            n[1] = static_cast<float>(q / length);  // y up: a rise down the image tilts the normal up
            n[2] = static_cast<float>(1 / length);
        }
    }
    return {Field(xyz), width, height};
}

std::vector<double> heightsOf(const Relief& relief, int width, int height) {
    std::vector<double> z(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) z[static_cast<std::size_t>(y) * width + x] = relief.z(x, y);
    }
    return z;
}

// Root mean square difference after removing each one's mean, over the truth's range.
double relativeRmse(const std::vector<double>& got, const std::vector<double>& truth) {
    double meanGot = 0, meanTruth = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        meanGot += got[i];
        meanTruth += truth[i];
    }
    meanGot /= static_cast<double>(got.size());
    meanTruth /= static_cast<double>(got.size());
    double sum = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const double d = (got[i] - meanGot) - (truth[i] - meanTruth);
        sum += d * d;
    }
    const auto [low, high] = std::minmax_element(truth.begin(), truth.end());
    return std::sqrt(sum / static_cast<double>(got.size())) / (*high - *low);
}

// The vectors as an 8-bit normal map, then read back as a source would be.
SurfaceNormals throughEightBits(const SurfaceNormals& normals) {
    const Bytes bytes = encodeNormals(normals, false);
    return decodeNormals(bytes.view(), normals.width, normals.height, SourceKind::normalGl);
}

// A sum of sines that repeats over a 96 × 64 tile, as a tiling texture does.
Relief periodicSines(int width, int height) {
    const double a = kTau / width, b = kTau / height;
    return {"sines",
            [=](double x, double y) { return 6 * std::sin(2 * a * x) + 4 * std::cos(3 * b * y + 0.5) + 3 * std::sin(a * x + 2 * b * y); },
            [=](double x, double y) { return 12 * a * std::cos(2 * a * x) + 3 * a * std::cos(a * x + 2 * b * y); },
            [=](double x, double y) { return -12 * b * std::sin(3 * b * y + 0.5) + 6 * b * std::cos(a * x + 2 * b * y); }};
}

TEST(NormalIntegration, PeriodicSinesComeBackFromTheirNormals) {
    const int w = 96, h = 64;
    const Relief relief = periodicSines(w, h);
    const SurfaceNormals exact = normalsOf(relief, w, h);
    const std::vector<double> truth = heightsOf(relief, w, h);
    struct Case {
        const char* name;
        SurfaceNormals normals;
        double tolerance;  ///< of the range
    };
    // Eight bits hold a slope to about 1/128: a few levels of height.
    for (const Case& c : {Case{"floats", exact, 1e-3}, Case{"8 bits", throughEightBits(exact), 3.0 / 255}}) {
        const std::vector<double> got = heightsFromNormals(c.normals, IntegrationEdges::wrap);
        EXPECT_LE(relativeRmse(got, truth), c.tolerance) << c.name;
        // The wrap is kept: across the tile's edges the height steps as the relief does.
        const auto [low, high] = std::minmax_element(truth.begin(), truth.end());
        for (int y = 0; y < h; y += 7) {
            const std::size_t first = static_cast<std::size_t>(y) * w, last = first + w - 1;
            EXPECT_NEAR(got[first] - got[last], truth[first] - truth[last], 2 * c.tolerance * (*high - *low)) << c.name << " row " << y;
        }
    }
}

TEST(NormalIntegration, TiltedPlaneComesBackAsAPlaneWithFreeEdgesOnly) {
    const int w = 40, h = 30;
    const Relief plane{"plane", [](double x, double y) { return 0.3 * x - 0.2 * y; }, [](double, double) { return 0.3; },
                       [](double, double) { return -0.2; }};
    const SurfaceNormals normals = normalsOf(plane, w, h);
    const std::vector<double> truth = heightsOf(plane, w, h);
    EXPECT_LE(relativeRmse(heightsFromNormals(normals, IntegrationEdges::free), truth), 1e-6);
    // Forced to repeat, the plane cannot stay one: its rise has to come back down somewhere.
    EXPECT_GT(relativeRmse(heightsFromNormals(normals, IntegrationEdges::wrap), truth), 0.1);
}

TEST(NormalIntegration, SymmetricBumpStaysSymmetricAndInPlace) {
    const int size = 33;  // odd: the centre is a pixel
    const double c = (size - 1) / 2.0, s = 4.0;
    const auto g = [=](double x, double y) { return 5 * std::exp(-((x - c) * (x - c) + (y - c) * (y - c)) / (2 * s * s)); };
    const Relief bump{"bump", g, [=](double x, double y) { return -(x - c) / (s * s) * g(x, y); },
                      [=](double x, double y) { return -(y - c) / (s * s) * g(x, y); }};
    for (IntegrationEdges edges : {IntegrationEdges::wrap, IntegrationEdges::free}) {
        const std::vector<double> z = heightsFromNormals(normalsOf(bump, size, size), edges);
        const auto at = [&](int x, int y) { return z[static_cast<std::size_t>(y) * size + x]; };
        const auto peak = std::max_element(z.begin(), z.end()) - z.begin();
        EXPECT_EQ(peak, static_cast<std::ptrdiff_t>(16 * size + 16));
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                ASSERT_NEAR(at(x, y), at(size - 1 - x, y), 1e-9) << x << "," << y;
                ASSERT_NEAR(at(x, y), at(x, size - 1 - y), 1e-9) << x << "," << y;
            }
        }
    }
}

TEST(NormalIntegration, OpenGlAndDirectXReadWithTheirKindGiveOneHeightAndMirrorWhenSwapped) {
    const int w = 48, h = 40;
    // Separable, and lopsided down the image, so that a mirrored relief is told from the true one.
    const double a = kTau / w, b = kTau / h;
    const Relief relief{"lopsided", [=](double x, double y) { return 3 * std::sin(a * x) + 4 * std::sin(b * y) + 2 * std::sin(2 * b * y + 1); },
                        [=](double x, double) { return 3 * a * std::cos(a * x); },
                        [=](double, double y) { return 4 * b * std::cos(b * y) + 4 * b * std::cos(2 * b * y + 1); }};
    const SurfaceNormals normals = normalsOf(relief, w, h);
    const Bytes openGl = encodeNormals(normals, false);
    const Bytes directX = encodeNormals(normals, true);
    const auto integrate = [&](const Bytes& bytes, SourceKind kind) {
        return heightsFromNormals(decodeNormals(bytes.view(), w, h, kind), IntegrationEdges::wrap);
    };
    const std::vector<double> fromGl = integrate(openGl, SourceKind::normalGl);
    const std::vector<double> fromDx = integrate(directX, SourceKind::normalDx);
    EXPECT_LE(relativeRmse(fromDx, fromGl), 1e-3);
    EXPECT_LE(relativeRmse(fromGl, heightsOf(relief, w, h)), 3.0 / 255);
    const Relief mirrored{"mirrored", [=](double x, double y) { return relief.z(x, 0) - (relief.z(0, y) - relief.z(0, 0)); }, {}, {}};
    EXPECT_LE(relativeRmse(integrate(directX, SourceKind::normalGl), heightsOf(mirrored, w, h)), 3.0 / 255);
}

TEST(NormalIntegration, BrokenVectorsAndTransparentPixelsGiveFiniteHeights) {
    // Zero length, pointing into the surface, lying in it, too long, not a
    // number, and (alpha 0) not there at all.
    const std::vector<float> rgba{0.5f, 0.5f, 0.5f, 1, 0, 0, 0, 1, 1, 0.5f, 0.5f, 1, 1, 1, 1, 1,
                                  NAN, 0.5f, 1, 1, 0.9f, 0.1f, 0.2f, 0, 0.5f, 0.5f, 1, 1, 0.6f, 0.4f, 0.9f, 1};
    const SurfaceNormals normals = decodeNormals(rgba, 4, 2, SourceKind::normalGl);
    for (std::size_t i = 0; i < 8; ++i) {
        const float* n = normals.xyz.data() + 3 * i;
        EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1, 1e-6) << i;
        EXPECT_GE(n[2], kLeastNormalZ - 1e-7) << i;
    }
    for (int i : {0, 4, 5}) {  // flat: no length, not a number, not there
        EXPECT_EQ(normals.xyz[3 * i + 2], 1.0f) << i;
    }
    for (IntegrationEdges edges : {IntegrationEdges::wrap, IntegrationEdges::free}) {
        const IntegratedHeight height = scaledHeight(heightsFromNormals(normals, edges));
        EXPECT_TRUE(std::isfinite(height.range));
        for (float v : height.height) EXPECT_TRUE(v >= 0 && v <= 1) << v;
    }
    // The same pixels at 8 bits, premultiplied: the transparent one is flat too.
    const std::vector<std::uint8_t> bytes{0, 0, 0, 255, 255, 128, 128, 255, 200, 30, 60, 0, 64, 64, 128, 128};
    const SurfaceNormals eight = decodeNormals(ByteView(bytes), 2, 2, SourceKind::normalDx);
    EXPECT_EQ(eight.xyz[3 * 2 + 2], 1.0f);
    EXPECT_NEAR(eight.xyz[3 * 3 + 2], 1.0f, 1e-2);  // (128, 128, 255) once the alpha of one half is undone
}

TEST(NormalIntegration, FlatSurfaceIsMidGreyOfNoRange) {
    const std::vector<float> flat(3 * 6, 0.0f);
    std::vector<float> xyz(flat);
    for (std::size_t i = 2; i < xyz.size(); i += 3) xyz[i] = 1;
    for (IntegrationEdges edges : {IntegrationEdges::wrap, IntegrationEdges::free}) {
        const IntegratedHeight height = scaledHeight(heightsFromNormals({Field(xyz), 3, 2}, edges));
        EXPECT_EQ(height.range, 0);
        for (float v : height.height) EXPECT_EQ(v, 0.5f);
    }
    EXPECT_TRUE(heightsFromNormals({Field(std::vector<float>{}), 0, 5}, IntegrationEdges::free).empty());
}

TEST(NormalIntegration, SameBitsWhateverTheThreadCount) {
    const int w = 300, h = 257;  // odd and even lengths, more columns than one gather
    const SurfaceNormals normals = throughEightBits(normalsOf(periodicSines(w, h), w, h));
    for (IntegrationEdges edges : {IntegrationEdges::wrap, IntegrationEdges::free}) {
        setPipelineThreadCount(1);
        const std::vector<double> alone = heightsFromNormals(normals, edges);
        for (int threads : {2, 7, 0}) {
            setPipelineThreadCount(threads);
            EXPECT_EQ(heightsFromNormals(normals, edges), alone) << threads << " threads";
        }
        EXPECT_EQ(heightsFromNormals(normals, edges), alone) << "a second run";
    }
    setPipelineThreadCount(0);
}

}  // namespace
}  // namespace corvane
