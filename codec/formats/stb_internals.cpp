#include "codec/formats/stb_internals.h"

#include "codec/codec_error.h"
#include "codec/premultiply.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

// stb_image's allocations go through this file, so that a decode abandoned
// part-way (a cut-off file, see TruncationWatch) frees what it had taken.
namespace corvane::stb {
void* allocate(std::size_t size);
void* reallocate(void* pointer, std::size_t size);
void release(void* pointer);
}  // namespace corvane::stb

// Only the three formats Qt lacks are compiled in, so hostile bytes can never
// reach stb_image's PNG, JPEG, BMP or GIF code; everything stays private to
// this file. Sides beyond what a bake could ever hold are refused by stb
// itself as a second line behind the size check of the caller.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_ONLY_TGA
#define STBI_ONLY_HDR
#define STBI_ONLY_PIC
#define STBI_MAX_DIMENSIONS (1 << 20)
#define STBI_MALLOC(size) corvane::stb::allocate(size)
#define STBI_REALLOC(pointer, size) corvane::stb::reallocate(pointer, size)
#define STBI_FREE(pointer) corvane::stb::release(pointer)
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// This file calls stb_image's private loaders and its context directly, as
// they are in stb_image 2.27 (Debian 12's libstb-dev): a version whose
// internals differ must fail to build here, not misread files.
#if !defined(STBI_VERSION) || STBI_VERSION != 1
#error "stb_image internals changed: check codec/formats/stb_internals.cpp against this stb_image"
#endif
static_assert(std::is_same_v<decltype(&stbi__tga_load), void* (*)(stbi__context*, int*, int*, int*, int, stbi__result_info*)>);
static_assert(std::is_same_v<decltype(&stbi__hdr_load), float* (*)(stbi__context*, int*, int*, int*, int, stbi__result_info*)>);
static_assert(std::is_same_v<decltype(&stbi__pic_load), void* (*)(stbi__context*, int*, int*, int*, int, stbi__result_info*)>);
static_assert(std::is_same_v<decltype(&stbi__tga_info), int (*)(stbi__context*, int*, int*, int*)>);
static_assert(std::is_same_v<decltype(&stbi__start_callbacks), void (*)(stbi__context*, stbi_io_callbacks*, void*)>);
static_assert(std::is_same_v<decltype(stbi__result_info::bits_per_channel), int>);

namespace corvane {

namespace stb {

// The buffers of the decode running on this thread; none outside a decode.
thread_local std::vector<void*>* liveBuffers = nullptr;

void* allocate(std::size_t size) {
    void* pointer = std::malloc(size);
    if (pointer && liveBuffers) liveBuffers->push_back(pointer);
    return pointer;
}

void* reallocate(void* pointer, std::size_t size) {
    void* moved = std::realloc(pointer, size);
    if (moved && liveBuffers) std::replace(liveBuffers->begin(), liveBuffers->end(), pointer, moved);
    if (moved && liveBuffers && !pointer) liveBuffers->push_back(moved);
    return moved;
}

void release(void* pointer) {
    if (pointer && liveBuffers) std::erase(*liveBuffers, pointer);
    std::free(pointer);
}

}  // namespace stb

namespace {

const QString kCorrupt = QStringLiteral("unsupported or corrupt image: ");

stbi__context memoryContext(const QByteArray& bytes) {
    stbi__context context;
    stbi__start_mem(&context, reinterpret_cast<const stbi_uc*>(bytes.constData()), static_cast<int>(bytes.size()));
    return context;
}

struct Truncated {};

// Hands the file to stb_image and stops the decode when it wants bytes
// beyond the end: stb_image would read zeros there and hand back a picture
// with invented rows (or, for a cut Radiance file, never finish), where a
// cut-off file must be refused.
class TruncationWatch {
public:
    explicit TruncationWatch(const QByteArray& bytes) : bytes_(bytes) {}

    static stbi_io_callbacks callbacks() { return {&TruncationWatch::read, &TruncationWatch::skip, &TruncationWatch::eof}; }

private:
    // stb_image refills one small buffer of its own and may come up short
    // there at the end of a file; a read into any other place must be whole.
    static int read(void* user, char* out, int size) {
        auto& self = *static_cast<TruncationWatch*>(user);
        if (!self.refillBuffer_) self.refillBuffer_ = out;  // the first read fills that buffer
        const qsizetype left = self.bytes_.size() - self.position_;
        const int count = static_cast<int>(std::min<qsizetype>(size, std::max<qsizetype>(left, 0)));
        if (count == 0 || (count < size && out != self.refillBuffer_)) throw Truncated{};
        std::memcpy(out, self.bytes_.constData() + self.position_, static_cast<std::size_t>(count));
        self.position_ += count;
        return count;
    }
    static void skip(void* user, int count) {
        auto& self = *static_cast<TruncationWatch*>(user);
        self.position_ = std::clamp<qsizetype>(self.position_ + count, 0, self.bytes_.size());
    }
    static int eof(void* user) {
        const auto& self = *static_cast<const TruncationWatch*>(user);
        return self.position_ >= self.bytes_.size() ? 1 : 0;
    }

    const QByteArray& bytes_;
    qsizetype position_ = 0;
    const char* refillBuffer_ = nullptr;
};

// Collects stb_image's buffers while it decodes and frees them if it does not finish.
class DecodeBuffers {
public:
    DecodeBuffers() { stb::liveBuffers = &buffers_; }
    ~DecodeBuffers() {
        stb::liveBuffers = nullptr;
        for (void* pointer : buffers_) std::free(pointer);
    }
    DecodeBuffers(const DecodeBuffers&) = delete;
    DecodeBuffers& operator=(const DecodeBuffers&) = delete;

    /// The finished picture is the caller's now.
    void keep(void* pointer) { std::erase(buffers_, pointer); }

private:
    std::vector<void*> buffers_;
};

void freeStbBuffer(void* pixels) { std::free(pixels); }

// An image that adopts stb_image's buffer, copying nothing; the buffer is freed with the image.
QImage adopt(void* pixels, int width, int height, int bytesPerPixel, QImage::Format format) {
    QImage image(static_cast<uchar*>(pixels), width, height, static_cast<qsizetype>(width) * bytesPerPixel, format,
                 &freeStbBuffer, pixels);
    if (image.isNull()) std::free(pixels);
    return image;
}

QImage floatImageAsData(const float* pixels, int width, int height) {
    QImage image(width, height, QImage::Format_RGBA8888);
    if (image.isNull()) throw CodecError(QString(), QStringLiteral("out of memory converting the image to RGBA8"));
    for (int y = 0; y < height; ++y) {
        const float* in = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
        std::uint8_t* out = image.scanLine(y);
        for (int i = 0; i < width * 4; ++i) out[i] = eightBitsOfFloat(in[i]);
    }
    return image;
}

// One decode by the format's own loader: stb_image's format probes are
// skipped, since the format is known, and they would read past the end of
// a very small file.
QImage load(StbFormat format, const QByteArray& bytes, int& width, int& height) {
    DecodeBuffers buffers;
    TruncationWatch watch(bytes);
    const stbi_io_callbacks callbacks = TruncationWatch::callbacks();
    stbi__context context;
    stbi__start_callbacks(&context, const_cast<stbi_io_callbacks*>(&callbacks), &watch);
    stbi__result_info info{8, 0, 0};  // these loaders give 8 bits per channel
    int channels = 0;
    void* pixels = nullptr;
    switch (format) {
        case StbFormat::tga: pixels = stbi__tga_load(&context, &width, &height, &channels, 4, &info); break;
        case StbFormat::pic: pixels = stbi__pic_load(&context, &width, &height, &channels, 4, &info); break;
        case StbFormat::hdr: {
            float* floats = stbi__hdr_load(&context, &width, &height, &channels, 4, &info);
            if (!floats) return {};
            return floatImageAsData(floats, width, height);  // the float buffer goes with the other buffers
        }
    }
    if (!pixels) return {};
    buffers.keep(pixels);
    return adopt(pixels, width, height, 4, QImage::Format_RGBA8888);
}

}  // namespace

QString stbFailureReason() {
    const char* reason = stbi_failure_reason();
    return QString::fromUtf8(reason ? reason : "unknown error");
}

ImageHeader stbHeader(StbFormat format, const QByteArray& bytes, int decoderBytesPerPixel) {
    if (bytes.size() > INT_MAX) throw CodecError(QString(), QStringLiteral("image file too large to read"));
    int width = 0;
    int height = 0;
    if (!stbHeaderSize(format, bytes, width, height)) throw CodecError(QString(), kCorrupt + stbFailureReason());
    ImageHeader header;
    header.width = width;
    header.height = height;
    header.decoderBytesPerPixel = decoderBytesPerPixel;
    return header;
}

bool stbHeaderSize(StbFormat format, const QByteArray& bytes, int& width, int& height) {
    if (bytes.size() > INT_MAX) return false;
    stbi__context context = memoryContext(bytes);
    int channels = 0;
    switch (format) {
        case StbFormat::tga: return stbi__tga_info(&context, &width, &height, &channels) != 0;
        case StbFormat::hdr: return stbi__hdr_info(&context, &width, &height, &channels) != 0;
        case StbFormat::pic: return stbi__pic_info(&context, &width, &height, &channels) != 0;
    }
    return false;
}

QImage stbDecode(StbFormat format, const QByteArray& bytes, QSize size) {
    int width = 0;
    int height = 0;
    QImage image;
    try {
        image = load(format, bytes, width, height);
    } catch (const Truncated&) {
        throw CodecError(QString(), QStringLiteral("truncated or corrupt image"));
    } catch (const std::bad_alloc&) {
        throw CodecError(QString(), QStringLiteral("out of memory decoding the image"));
    }
    if (image.isNull()) throw CodecError(QString(), kCorrupt + stbFailureReason());
    // The header's size was the one checked against the memory at hand.
    if (image.size() != size) throw CodecError(QString(), kCorrupt + QStringLiteral("its size changed while decoding"));
    return image;
}

ImageFormat stbImageFormat(QString name, QStringList extensions, bool (*probe)(const EncodedImage&),
                           ImageHeader (*readHeader)(const EncodedImage&),
                           QImage (*decode)(const EncodedImage&, const ImageHeader&, std::uint64_t)) {
    ImageFormat format;
    format.name = std::move(name);
    format.extensions = std::move(extensions);
    format.decoder = ImageDecoderKind::stb;
    format.probe = probe;
    format.readHeader = readHeader;
    format.decode = decode;
    return format;
}

}  // namespace corvane
