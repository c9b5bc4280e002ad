#include "ui/stage/lit/lit_textures.h"

#include "studio/background.h"

#include <QOpenGLPixelTransferOptions>
#include <QThreadPool>

#include <algorithm>

namespace corvane::stage {

namespace {

bool isRgba8(const QImage& image) {
    return image.format() == QImage::Format_RGBA8888 || image.format() == QImage::Format_RGBA8888_Premultiplied;
}

// RGBA8 texels of at most `largest` per side. The state's images already hold
// RGBA8 bytes (premultiplied for a source, which for an opaque texture is the
// same colour), so a small one goes up as it is.
QImage texelsOf(QImage image, int largest) {
    // Scaled before it is converted: converting a large grey map first would copy all of it at 4 bytes a pixel.
    if (image.width() > largest || image.height() > largest) {
        image = image.scaled(std::min(image.width(), largest), std::min(image.height(), largest), Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    }
    if (!isRgba8(image)) image = image.convertToFormat(QImage::Format_RGBA8888);
    return image;
}

// The texels and, for smooth sampling, each half-size level down to 1 × 1.
// Smooth textures keep a grey map grey, one byte a texel (a red-only texture):
// a quarter of the bytes to prepare and upload.
std::vector<QImage> levelsOf(const QImage& image, int largest, bool mipmapped) {
    const bool grey = mipmapped && image.format() == QImage::Format_Grayscale8;
    std::vector<QImage> levels;
    if (!grey) levels.push_back(texelsOf(image, largest));
    else if (image.width() <= largest && image.height() <= largest) levels.push_back(image);
    else levels.push_back(image.scaled(std::min(image.width(), largest), std::min(image.height(), largest), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Smooth scaling answers in Qt's own 32-bit formats (B, G, R, A in memory):
    // every level goes back to the byte order of the first.
    const QImage::Format format = grey ? QImage::Format_Grayscale8 : levels.front().format();
    levels.front() = levels.front().convertToFormat(format);
    while (mipmapped && (levels.back().width() > 1 || levels.back().height() > 1)) {
        const QImage& above = levels.back();
        levels.push_back(above.scaled(std::max(1, above.width() / 2), std::max(1, above.height() / 2), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(format));
    }
    return levels;
}

// A texture whose allocation costs nothing worth spreading over frames (a stand-in).
bool isTiny(const std::vector<QImage>& levels) { return !levels.empty() && qint64(levels.front().width()) * levels.front().height() <= 64 * 64; }

}  // namespace

void LitTextures::want(std::span<const QImage> images) {
    std::vector<std::unique_ptr<Entry>> kept;
    for (const QImage& image : images) {
        const qint64 key = image.cacheKey();
        const auto held = [key](const std::unique_ptr<Entry>& entry) { return entry->key == key; };
        if (std::any_of(kept.begin(), kept.end(), held)) continue;
        if (auto old = std::find_if(textures_.begin(), textures_.end(), held); old != textures_.end()) {
            kept.push_back(std::move(*old));
            textures_.erase(old);
        } else {
            kept.push_back(create(image));
        }
    }
    // The rest belonged to images no drawing uses any more.
    for (auto& old : textures_) {
        if (old->texture) retired_.push_back(std::move(old));
    }
    textures_ = std::move(kept);
}

void LitTextures::limitSide(int largest) {
    if (largest > 0) largest_ = std::min(largest, kLargestTexture);
}

std::unique_ptr<LitTextures::Entry> LitTextures::create(const QImage& image) {
    ++uploads_;
    auto entry = std::make_unique<Entry>();
    entry->key = image.cacheKey();
    const int largest = largest_;
    const bool mipmapped = sampling_ == Sampling::smooth;
    if (image.width() <= largest && image.height() <= largest && (!mipmapped || image.width() * image.height() == 1)) {
        // A grey map is widened here: at this size that is a few milliseconds, and the texture is there at the first frame.
        entry->levels = {isRgba8(image) ? image : image.convertToFormat(QImage::Format_RGBA8888)};
    } else {
        entry->preparing = std::make_unique<QFutureWatcher<std::vector<QImage>>>();
        connect(entry->preparing.get(), &QFutureWatcherBase::finished, this, &LitTextures::prepared);
        entry->preparing->setFuture(
            runInBackground(QThreadPool::globalInstance(), [image, largest, mipmapped] { return levelsOf(image, largest, mipmapped); }));
    }
    return entry;
}

const LitTextures::Entry* LitTextures::find(qint64 key) const {
    for (const auto& entry : textures_) {
        if (entry->key == key) return entry.get();
    }
    return nullptr;
}

QOpenGLTexture* LitTextures::completeTexture(const QImage& image) const {
    const Entry* entry = find(image.cacheKey());
    return entry && entry->complete() ? entry->texture.get() : nullptr;
}

GLuint LitTextures::textureId(const QImage& image) const {
    const Entry* entry = find(image.cacheKey());
    return entry && entry->texture ? entry->texture->textureId() : 0;
}

bool LitTextures::canUploadMore() const {
    return std::any_of(textures_.begin(), textures_.end(), [](const auto& entry) { return !entry->complete() && entry->ready(); });
}

bool LitTextures::uploadSome(qint64 byteBudget) {
    retired_.clear();
    bool allocatedOne = false;
    for (auto& held : textures_) {
        Entry& entry = *held;
        if (entry.complete()) continue;
        if (!entry.allocated) {
            // One large allocation per frame: on a software renderer it is the slow part.
            if (!entry.ready()) continue;
            if (entry.preparing) {
                entry.levels = entry.preparing->result();
                entry.preparing.reset();
            }
            if (allocatedOne && !isTiny(entry.levels)) continue;
            entry.levelCount = static_cast<int>(entry.levels.size());
            entry.texture = std::make_unique<QOpenGLTexture>(QOpenGLTexture::Target2D);
            QOpenGLTexture& texture = *entry.texture;
            const bool grey = entry.levels.front().format() == QImage::Format_Grayscale8;
            texture.setFormat(grey ? QOpenGLTexture::R8_UNorm : QOpenGLTexture::RGBA8_UNorm);
            texture.setSize(entry.levels.front().width(), entry.levels.front().height());
            texture.setMipLevels(entry.levelCount);
            texture.allocateStorage(grey ? QOpenGLTexture::Red : QOpenGLTexture::RGBA, QOpenGLTexture::UInt8);
            if (sampling_ == Sampling::smooth) {
                texture.setMinMagFilters(QOpenGLTexture::LinearMipMapNearest, QOpenGLTexture::Linear);
            } else {
                // Texels are shown as they are, one per preview pixel; the shader tiles them.
                texture.setMinMagFilters(QOpenGLTexture::Nearest, QOpenGLTexture::Nearest);
            }
            texture.setWrapMode(QOpenGLTexture::Repeat);
            entry.allocated = true;
            allocatedOne = allocatedOne || !isTiny(entry.levels);
        }
        // Level by level, each in bands of rows, until the budget is spent.
        while (byteBudget > 0 && !entry.levels.empty()) {
            const QImage& pixels = entry.levels.front();
            const qint64 rowBytes = pixels.bytesPerLine();
            const int height = pixels.height();
            const int rows = static_cast<int>(std::clamp<qint64>(byteBudget / std::max<qint64>(rowBytes, 1), 1, height - entry.rowsDone));
            const bool grey = pixels.format() == QImage::Format_Grayscale8;
            QOpenGLPixelTransferOptions options;
            options.setAlignment(4);
            options.setRowLength(static_cast<int>(rowBytes / (grey ? 1 : 4)));
            entry.texture->setData(0, entry.rowsDone, 0, pixels.width(), rows, 1, entry.level, 0, grey ? QOpenGLTexture::Red : QOpenGLTexture::RGBA,
                                   QOpenGLTexture::UInt8, pixels.constScanLine(entry.rowsDone), &options);
            entry.rowsDone += rows;
            byteBudget -= rows * rowBytes;
            if (entry.rowsDone == height) {
                entry.levels.erase(entry.levels.begin());
                ++entry.level;
                entry.rowsDone = 0;
            }
        }
    }
    return std::all_of(textures_.begin(), textures_.end(), [](const auto& entry) { return entry->complete(); });
}

}  // namespace corvane::stage
