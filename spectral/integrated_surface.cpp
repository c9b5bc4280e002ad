#include "spectral/integrated_surface.h"

#include "spectral/normal_integration.h"

#include <mutex>

namespace corvane {

namespace {

class IntegratedSurface final : public NormalSurface {
public:
    IntegratedSurface(const SourcePixels& source, SourceKind kind) : source_(source), kind_(kind) {
        source_.surface.reset();
    }

    const SurfaceNormals& normals() const override {
        std::call_once(normalsOnce_, [this] {
            normals_ = source_.rgba16 ? decodeNormals(source_.rgba16.view(), source_.width, source_.height, kind_)
                                      : decodeNormals(source_.rgba.view(), source_.width, source_.height, kind_);
            // The vectors are all the heights need from here on.
            source_ = {};
        });
        return normals_;
    }

    const IntegratedHeight& height(bool seamless) const override {
        Height& slot = seamless ? wrapped_ : free_;
        std::call_once(slot.once, [&] {
            slot.height = scaledHeight(heightsFromNormals(normals(), seamless ? IntegrationEdges::wrap : IntegrationEdges::free));
        });
        return slot.height;
    }

private:
    struct Height {
        std::once_flag once;
        IntegratedHeight height;
    };

    // Written once each, under their once flags, and read only after them.
    mutable SourcePixels source_;
    SourceKind kind_;
    mutable std::once_flag normalsOnce_;
    mutable SurfaceNormals normals_;
    mutable Height wrapped_;
    mutable Height free_;
};

}  // namespace

std::shared_ptr<const NormalSurface> makeNormalSurface(const SourcePixels& source, SourceKind kind) {
    return std::make_shared<IntegratedSurface>(source, kind);
}

SourcePixels readAs(SourcePixels source, SourceKind kind) {
    source.surface = isNormalMap(kind) ? makeNormalSurface(source, kind) : nullptr;
    return source;
}

}  // namespace corvane
