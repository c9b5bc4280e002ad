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
    if (!isRgba8(image)) image = image.convertToFormat(QImage::Format_RGBA8888);
    if (image.width() > largest || image.height() > largest) {
        image = image.scaled(std::min(image.width(), largest), std::min(image.height(), largest), Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    }
    return image;
}

}  // namespace

void LitTextures::want(const std::array<QImage, 3>& images) {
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
    if (image.width() <= largest && image.height() <= largest && isRgba8(image)) {
        entry->pixels = image;
    } else {
        entry->preparing = std::make_unique<QFutureWatcher<QImage>>();
        connect(entry->preparing.get(), &QFutureWatcherBase::finished, this, &LitTextures::prepared);
        entry->preparing->setFuture(runInBackground(QThreadPool::globalInstance(), [image, largest] { return texelsOf(image, largest); }));
    }
    return entry;
}

const LitTextures::Entry* LitTextures::find(qint64 key) const {
    for (const auto& entry : textures_) {
        if (entry->key == key) return entry.get();
    }
    return nullptr;
}

std::array<QOpenGLTexture*, 3> LitTextures::texturesFor(const std::array<QImage, 3>& images) const {
    std::array<QOpenGLTexture*, 3> bound{};
    for (std::size_t unit = 0; unit < images.size(); ++unit) {
        const Entry* entry = find(images[unit].cacheKey());
        bound[unit] = entry && entry->complete() ? entry->texture.get() : nullptr;
    }
    return bound;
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
            // One allocation per frame: on a software renderer it is the slow part.
            if (allocatedOne || !entry.ready()) continue;
            if (entry.preparing) {
                entry.pixels = entry.preparing->result();
                entry.preparing.reset();
            }
            entry.texture = std::make_unique<QOpenGLTexture>(QOpenGLTexture::Target2D);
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
        if (byteBudget <= 0) continue;
        const qint64 rowBytes = entry.pixels.bytesPerLine();
        const int height = entry.pixels.height();
        const int rows = static_cast<int>(std::clamp<qint64>(byteBudget / std::max<qint64>(rowBytes, 1), 1, height - entry.rowsDone));
        QOpenGLPixelTransferOptions options;
        options.setAlignment(4);
        options.setRowLength(static_cast<int>(rowBytes / 4));
        entry.texture->setData(0, entry.rowsDone, 0, entry.pixels.width(), rows, 1, QOpenGLTexture::RGBA, QOpenGLTexture::UInt8,
                               entry.pixels.constScanLine(entry.rowsDone), &options);
        entry.rowsDone += rows;
        byteBudget -= rows * rowBytes;
        if (entry.rowsDone == height) entry.pixels = QImage();
    }
    return std::all_of(textures_.begin(), textures_.end(), [](const auto& entry) { return entry->complete(); });
}

}  // namespace corvane::stage
