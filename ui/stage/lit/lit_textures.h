#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QOpenGLTexture>

#include <array>
#include <memory>
#include <vector>

namespace corvane::stage {

/// The lit preview's textures, one per image object. The texels of an image
/// are prepared when the view is handed it (want), off the interface thread
/// where that costs anything, and `prepared` tells the view when they are
/// ready to go up. A texture stays on the GPU while drawings keep using it,
/// so a redraw with the same images uploads nothing. Images larger than
/// kLargestTexture are reduced for the preview, and each texture is
/// allocated in a frame of its own and filled in bands (uploadSome), so no
/// frame holds the interface thread for long.
class LitTextures : public QObject {
    Q_OBJECT

public:
    /// The largest texture side the preview uses: at one texel per preview
    /// pixel it already covers several canvases, and a software renderer
    /// allocates a 4096² texture more slowly than a frame lasts.
    static constexpr int kLargestTexture = 2048;

    /// Starts preparing the textures for `images` (in sampler order) that
    /// are not held yet and drops the ones no longer used. Needs no GL.
    void want(const std::array<QImage, 3>& images);
    /// The context's own limit on texture sides, when it is smaller.
    void limitSide(int largest);

    /// Uploads up to `byteBudget` bytes of the images still pending; true
    /// once every texture is complete. Needs the view's GL context current.
    bool uploadSome(qint64 byteBudget);
    /// Whether uploadSome has work it can do now; otherwise an incomplete
    /// set waits for texels still being prepared, and `prepared` follows.
    bool canUploadMore() const;
    /// The complete textures for `images`, in sampler order.
    std::array<QOpenGLTexture*, 3> texturesFor(const std::array<QImage, 3>& images) const;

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
        std::unique_ptr<QFutureWatcher<QImage>> preparing;  ///< texels being converted or reduced
        QImage pixels;                                      ///< what is still to go up; null before and after
        bool allocated = false;
        int rowsDone = 0;
        bool ready() const { return !preparing || preparing->isFinished(); }
        bool complete() const { return allocated && pixels.isNull(); }
    };

    std::unique_ptr<Entry> create(const QImage& image);
    const Entry* find(qint64 key) const;

    std::vector<std::unique_ptr<Entry>> textures_;
    // Textures no drawing uses any more, kept until the context is current
    // again: a GL texture can only be deleted in its context.
    std::vector<std::unique_ptr<Entry>> retired_;
    int largest_ = kLargestTexture;
    int uploads_ = 0;
};

}  // namespace corvane::stage
