#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QOpenGLTexture>

#include <array>
#include <memory>
#include <span>
#include <vector>

namespace corvane::stage {

/// The lit preview's textures, one per image object. The texels of an image
/// are prepared when the view is handed it (want), off the interface thread
/// where that costs anything, and `prepared` tells the view when they are
/// ready to go up. A texture stays on the GPU while drawings keep using it,
/// so a redraw with the same images uploads nothing. Images larger than
/// kLargestTexture are reduced for the preview, and each texture is
/// allocated in a frame of its own and filled in bands (uploadSome), so no
/// frame holds the interface thread for long. The 3D view shares it with
/// smooth sampling: there every texture carries its mipmaps, made off the
/// interface thread with the reduction.
class LitTextures : public QObject {
    Q_OBJECT

public:
    /// nearest: texels as they are, one level (the lit preview). smooth:
    /// linear filtering between mipmap levels, for textures seen at a slant.
    enum class Sampling { nearest, smooth };

    explicit LitTextures(Sampling sampling = Sampling::nearest) : sampling_(sampling) {}

    /// The largest texture side the preview uses: at one texel per preview
    /// pixel it already covers several canvases, and a software renderer
    /// allocates a 4096² texture more slowly than a frame lasts.
    static constexpr int kLargestTexture = 2048;
    /// Texture bytes a view sends per frame: on a software renderer a few
    /// milliseconds' worth, so the first frames of a large map set stay short.
    static constexpr qint64 kBytesPerFrame = 6 * 1024 * 1024;

    /// Starts preparing the textures for `images` (in sampler order) that
    /// are not held yet and drops the ones no longer used. Needs no GL.
    void want(std::span<const QImage> images);
    /// The context's own limit on texture sides, when it is smaller.
    void limitSide(int largest);

    /// Uploads up to `byteBudget` bytes of the images still pending; true
    /// once every texture is complete. Needs the view's GL context current.
    bool uploadSome(qint64 byteBudget);
    /// Whether uploadSome has work it can do now; otherwise an incomplete
    /// set waits for texels still being prepared, and `prepared` follows.
    bool canUploadMore() const;
    /// The complete textures for `images`, in sampler order.
    template <std::size_t N>
    std::array<QOpenGLTexture*, N> texturesFor(const std::array<QImage, N>& images) const {
        std::array<QOpenGLTexture*, N> bound{};
        for (std::size_t unit = 0; unit < N; ++unit) bound[unit] = completeTexture(images[unit]);
        return bound;
    }

    /// The GL name of the texture that shows `image`, 0 when none does yet.
    GLuint textureId(const QImage& image) const;
    /// How many textures were prepared.
    int uploadCount() const { return uploads_; }

    /// Releases every texture (the context is going away). Needs the context current.
    void clear() {
        textures_.clear();
        retired_.clear();
    }

signals:
    /// Texels finished in the background: the view draws again to upload them.
    void prepared();

private:
    struct Entry {
        qint64 key = 0;
        std::unique_ptr<QOpenGLTexture> texture;           ///< made when allocated
        std::unique_ptr<QFutureWatcher<std::vector<QImage>>> preparing;  ///< texels being converted or reduced
        std::vector<QImage> levels;  ///< what is still to go up, largest level first; empty before and after
        bool allocated = false;
        int levelCount = 1;
        int level = 0;  ///< the level going up now
        int rowsDone = 0;
        bool ready() const { return !preparing || preparing->isFinished(); }
        bool complete() const { return allocated && levels.empty(); }
    };

    std::unique_ptr<Entry> create(const QImage& image);
    const Entry* find(qint64 key) const;
    QOpenGLTexture* completeTexture(const QImage& image) const;

    std::vector<std::unique_ptr<Entry>> textures_;
    // Textures no drawing uses any more, kept until the context is current
    // again: a GL texture can only be deleted in its context.
    std::vector<std::unique_ptr<Entry>> retired_;
    Sampling sampling_;
    int largest_ = kLargestTexture;
    int uploads_ = 0;
};

}  // namespace corvane::stage
