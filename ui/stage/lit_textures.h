#pragma once

#include <QImage>
#include <QOpenGLTexture>

#include <array>
#include <memory>
#include <vector>

namespace corvane::stage {

/// The lit preview's textures, one per image object. An image is uploaded
/// the first time a drawing needs it and stays on the GPU while drawings
/// keep using it, so a redraw with the same images uploads nothing.
/// Needs the view's GL context to be current.
class LitTextures {
public:
    /// The textures for `images` in sampler order, uploading those not held
    /// yet and dropping the ones no longer used.
    std::array<QOpenGLTexture*, 3> texturesFor(const std::array<QImage, 3>& images);

    /// The GL name of the texture that shows `image`, 0 when none does.
    GLuint textureId(const QImage& image) const;
    /// How many uploads were made.
    int uploadCount() const { return uploads_; }

    /// Releases every texture (the context is going away).
    void clear() { textures_.clear(); }

private:
    struct Entry {
        qint64 key;
        std::unique_ptr<QOpenGLTexture> texture;
    };

    QOpenGLTexture* upload(const QImage& image);

    std::vector<Entry> textures_;
    int uploads_ = 0;
};

}  // namespace corvane::stage
