#include "ui/stage/lit_textures.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLPixelTransferOptions>

#include <algorithm>

namespace corvane::stage {

std::array<QOpenGLTexture*, 3> LitTextures::texturesFor(const std::array<QImage, 3>& images) {
    std::vector<Entry> kept;
    std::array<QOpenGLTexture*, 3> bound{};
    for (std::size_t unit = 0; unit < images.size(); ++unit) {
        const qint64 key = images[unit].cacheKey();
        auto held = [key](const Entry& entry) { return entry.key == key; };
        if (auto it = std::find_if(kept.begin(), kept.end(), held); it != kept.end()) {
            bound[unit] = it->texture.get();
        } else if (auto old = std::find_if(textures_.begin(), textures_.end(), held); old != textures_.end()) {
            bound[unit] = old->texture.get();
            kept.push_back(std::move(*old));
            textures_.erase(old);
        } else {
            kept.push_back(Entry{key, std::unique_ptr<QOpenGLTexture>(upload(images[unit]))});
            bound[unit] = kept.back().texture.get();
        }
    }
    textures_ = std::move(kept);  // the rest belonged to images no drawing uses any more
    return bound;
}

GLuint LitTextures::textureId(const QImage& image) const {
    for (const Entry& entry : textures_) {
        if (entry.key == image.cacheKey()) return entry.texture->textureId();
    }
    return 0;
}

QOpenGLTexture* LitTextures::upload(const QImage& image) {
    ++uploads_;
    // The state's images already hold RGBA8 bytes (premultiplied for a
    // source, which for an opaque texture is the same colour): they go to the
    // GPU as they are. Any other format is converted once, here.
    QImage pixels = image;
    if (pixels.format() != QImage::Format_RGBA8888 && pixels.format() != QImage::Format_RGBA8888_Premultiplied) {
        pixels = pixels.convertToFormat(QImage::Format_RGBA8888);
    }
    GLint maxSize = 0;
    QOpenGLContext::currentContext()->functions()->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (maxSize > 0 && (pixels.width() > maxSize || pixels.height() > maxSize)) {
        pixels = pixels.scaled(std::min(pixels.width(), maxSize), std::min(pixels.height(), maxSize), Qt::KeepAspectRatio,
                               Qt::SmoothTransformation);
    }

    auto* texture = new QOpenGLTexture(QOpenGLTexture::Target2D);
    texture->setFormat(QOpenGLTexture::RGBA8_UNorm);
    texture->setSize(pixels.width(), pixels.height());
    texture->setMipLevels(1);
    texture->allocateStorage(QOpenGLTexture::RGBA, QOpenGLTexture::UInt8);
    QOpenGLPixelTransferOptions options;
    options.setAlignment(4);
    options.setRowLength(static_cast<int>(pixels.bytesPerLine() / 4));
    texture->setData(QOpenGLTexture::RGBA, QOpenGLTexture::UInt8, pixels.constBits(), &options);
    // Texels are shown as they are, one per preview pixel; the shader tiles them.
    texture->setMinMagFilters(QOpenGLTexture::Nearest, QOpenGLTexture::Nearest);
    texture->setWrapMode(QOpenGLTexture::Repeat);
    return texture;
}

}  // namespace corvane::stage
