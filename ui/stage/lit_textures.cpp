/*
 * Keeps GL textures matched to images by cache key and fills them over several frames. A drawing
 * first calls texturesFor, which reuses or creates entries, then uploadSome, which moves each
 * entry from prepared texels to allocated storage to uploaded rows. The textures handed out can be
 * drawn with once uploadSome answers true. Both calls work on the same entry list, on the thread
 * that owns the context; only the texel conversion runs elsewhere.
 */
#include "ui/stage/lit_textures.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLPixelTransferOptions>

#include "studio/background.h"

#include <QThreadPool>

#include <algorithm>

namespace corvane::stage {

std::array<QOpenGLTexture*, 3> LitTextures::texturesFor(const std::array<QImage, 3>& images) {
    std::vector<Entry> kept;
    std::array<QOpenGLTexture*, 3> bound{};
    for (std::size_t unit = 0; unit < images.size(); ++unit) {
        const qint64 key = images[unit].cacheKey();
        auto held = [key](const Entry& entry) { return entry.key == key; };
        // The entries already kept are searched first: an image used in two slots has left
        // textures_ by the second one, and would otherwise get a second texture.
        if (auto it = std::find_if(kept.begin(), kept.end(), held); it != kept.end()) {
            bound[unit] = it->texture.get();
        } else if (auto old = std::find_if(textures_.begin(), textures_.end(), held); old != textures_.end()) {
            // The pointer stays good when the entry moves, since the texture itself lives on the
            // heap. It ends when a later call no longer asks for the image.
            bound[unit] = old->texture.get();
            kept.push_back(std::move(*old));
            textures_.erase(old);
        } else {
            kept.push_back(create(images[unit]));
            bound[unit] = kept.back().texture.get();
        }
    }
    textures_ = std::move(kept);  // the rest belonged to images no drawing uses any more
    return bound;
}

GLuint LitTextures::textureId(const QImage& image) const {
    for (const Entry& entry : textures_) {
        // An altered image has a new cache key, so it is not found under its old one.
        if (entry.key == image.cacheKey()) return entry.texture->textureId();
    }
    return 0;
}

namespace {

// RGBA8 texels of at most `largest` per side. The state's images already hold
// RGBA8 bytes (premultiplied for a source, which for an opaque texture is the
// same colour), so a small one goes up as it is.
QImage texelsOf(QImage image, int largest) {
    if (image.format() != QImage::Format_RGBA8888 && image.format() != QImage::Format_RGBA8888_Premultiplied) {
        image = image.convertToFormat(QImage::Format_RGBA8888);
    }
    if (image.width() > largest || image.height() > largest) {
        image = image.scaled(std::min(image.width(), largest), std::min(image.height(), largest), Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    }
    return image;
}

}  // namespace

LitTextures::Entry LitTextures::create(const QImage& image) {
    // Counted when the entry is made, so an image dropped before its texels went up counts too.
    ++uploads_;
    GLint maxSize = 0;
    QOpenGLContext::currentContext()->functions()->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // A context limit of 16384 still gives 2048, one of 1024 gives 1024, and a query that leaves 0
    // falls back to the constant.
    const int largest = maxSize > 0 ? std::min<int>(maxSize, kLargestTexture) : kLargestTexture;
    const bool ready = image.width() <= largest && image.height() <= largest &&
                       (image.format() == QImage::Format_RGBA8888 || image.format() == QImage::Format_RGBA8888_Premultiplied);
    Entry entry{image.cacheKey(), std::make_unique<QOpenGLTexture>(QOpenGLTexture::Target2D), {}, {}, false, 0};
    // An image that needs no work gets a finished future, so uploadSome treats both kinds alike.
    if (ready) entry.preparing = QtFuture::makeReadyFuture(image);
    else entry.preparing = runInBackground(QThreadPool::globalInstance(), [image, largest] { return texelsOf(image, largest); });
    return entry;
}

bool LitTextures::uploadSome(qint64 byteBudget) {
    bool allocatedOne = false;
    for (Entry& entry : textures_) {
        if (entry.complete()) continue;
        if (!entry.allocated) {
            // One allocation per frame: on a software renderer it is the slow part.
            if (allocatedOne || !entry.preparing.isFinished()) continue;
            // Does not block, because unfinished futures were skipped above.
            entry.pixels = entry.preparing.result();
            entry.preparing = {};
            QOpenGLTexture& texture = *entry.texture;
            texture.setFormat(QOpenGLTexture::RGBA8_UNorm);
            texture.setSize(entry.pixels.width(), entry.pixels.height());
            texture.setMipLevels(1);
            texture.allocateStorage(QOpenGLTexture::RGBA, QOpenGLTexture::UInt8);
            // Texels are shown as they are, one per preview pixel; the shader tiles them.
            texture.setMinMagFilters(QOpenGLTexture::Nearest, QOpenGLTexture::Nearest);
            texture.setWrapMode(QOpenGLTexture::Repeat);
            entry.allocated = true;
            allocatedOne = true;
        }
        // Tested after the allocation, so a texture can get its storage in a call whose budget is
        // already spent and start filling in the next.
        if (byteBudget <= 0) continue;
        const qint64 rowBytes = entry.pixels.bytesPerLine();
        const int height = entry.pixels.height();
        // With rows of 8192 bytes, 1 MiB pays for 128 rows, or fewer if fewer are left. At least
        // one row goes up even when the budget is smaller than a row, so every upload advances.
        const int rows = static_cast<int>(std::clamp<qint64>(byteBudget / std::max<qint64>(rowBytes, 1), 1, height - entry.rowsDone));
        QOpenGLPixelTransferOptions options;
        options.setAlignment(4);
        // Counted in pixels of 4 bytes, not in bytes.
        options.setRowLength(static_cast<int>(rowBytes / 4));
        entry.texture->setData(0, entry.rowsDone, 0, entry.pixels.width(), rows, 1, QOpenGLTexture::RGBA, QOpenGLTexture::UInt8,
                               entry.pixels.constScanLine(entry.rowsDone), &options);
        entry.rowsDone += rows;
        // May fall below zero after a forced single row, which is why the test above is not for
        // zero alone.
        byteBudget -= rows * rowBytes;
        // The null image is what marks the entry complete, and it lets go of the texels.
        if (entry.rowsDone == height) entry.pixels = QImage();
    }
    return std::all_of(textures_.begin(), textures_.end(), [](const Entry& entry) { return entry.complete(); });
}

}  // namespace corvane::stage
