#pragma once

#include <QFuture>
#include <QImage>
#include <QOpenGLTexture>

#include <array>
#include <memory>
#include <vector>

namespace corvane::stage {

/// The lit preview's textures, one per image object. An image is uploaded
/// the first time a drawing needs it and stays on the GPU while drawings
/// keep using it, so a redraw with the same images uploads nothing. Images
/// larger than kLargestTexture are reduced for the preview in the background,
/// and each texture is allocated in a frame of its own and filled in bands
/// (uploadSome), so no frame holds the interface thread for long.
/// Needs the view's GL context to be current.
class LitTextures {
public:
    /// The largest texture side the preview uses: at one texel per preview
    /// pixel it already covers several canvases, and a software renderer
    /// allocates a 4096² texture more slowly than a frame lasts.
    static constexpr int kLargestTexture = 2048;

    /// The textures for `images` in sampler order, uploading those not held
    /// yet and dropping the ones no longer used.
    std::array<QOpenGLTexture*, 3> texturesFor(const std::array<QImage, 3>& images);

    /// Uploads up to `byteBudget` bytes of the images still pending; true
    /// once every texture is complete.
    bool uploadSome(qint64 byteBudget);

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
        QFuture<QImage> preparing;  ///< the texels, converted or reduced off the interface thread
        QImage pixels;              ///< what is still to go up; null before and after
        bool allocated = false;
        int rowsDone = 0;
        bool complete() const { return allocated && pixels.isNull(); }
    };

    Entry create(const QImage& image);

    std::vector<Entry> textures_;
    int uploads_ = 0;
};

}  // namespace corvane::stage
