#include "codec/stb_decoder.h"

#include "codec/codec_error.h"
#include "codec/premultiply.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

// stb_image's allocations go through this file, so that a decode abandoned
// part-way (a cut-off file, see TruncationWatch) frees what it had taken.
namespace corvane::stb {
void* allocate(std::size_t size);
void* reallocate(void* pointer, std::size_t size);
void release(void* pointer);
}  // namespace corvane::stb

// Only the four formats Qt lacks are compiled in, so hostile bytes can never
// reach stb_image's PNG, JPEG, BMP or GIF code; everything stays private to
// this file. Sides beyond what a bake could ever hold are refused by stb
// itself as a second line behind the size check of the caller.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_ONLY_TGA
#define STBI_ONLY_PSD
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

constexpr char kTgaFooter[] = "TRUEVISION-XFILE.";  // then a NUL: the last 18 bytes of a TGA 2.0 file
constexpr qsizetype kTgaFooterSize = 18;

const QString kCorrupt = QStringLiteral("unsupported or corrupt image: ");

bool hasTgaFooter(const QByteArray& bytes) {
    return bytes.size() >= kTgaFooterSize + 18 && bytes.endsWith(QByteArray(kTgaFooter, kTgaFooterSize));
}

bool namedTga(const QString& fileName) { return fileName.endsWith(QLatin1String(".tga"), Qt::CaseInsensitive); }

std::optional<StbFormat> formatBySignature(const QByteArray& bytes) {
    if (bytes.startsWith("8BPS")) return StbFormat::psd;
    if (bytes.startsWith("#?RADIANCE\n") || bytes.startsWith("#?RGBE\n")) return StbFormat::hdr;
    // Softimage PIC: a magic number, then "PICT" at byte 88.
    if (bytes.size() >= 92 && bytes.startsWith(QByteArray("\x53\x80\xF6\x34", 4)) && bytes.mid(88, 4) == "PICT") {
        return StbFormat::pic;
    }
    if (hasTgaFooter(bytes)) return StbFormat::tga;
    return std::nullopt;
}

std::uint32_t bigEndian(const QByteArray& bytes, qsizetype at, int size) {
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// stb_image reads a compressed composite as if it held 8-bit samples, so a
// 16-bit PSD saved with PackBits (Photoshop's usual choice) would decode to
// noise. True when a PSD's composite is compressed.
bool hasPackedComposite(const QByteArray& bytes) {
    qsizetype at = 26;
    for (int section = 0; section < 3; ++section) {  // colour mode data, image resources, layers
        if (at + 4 > bytes.size()) return false;
        at += 4 + static_cast<qsizetype>(bigEndian(bytes, at, 4));
    }
    return at + 2 <= bytes.size() && bigEndian(bytes, at, 2) == 1;
}

QString stbReason() {
    const char* reason = stbi_failure_reason();
    return QString::fromUtf8(reason ? reason : "unknown error");
}

stbi__context memoryContext(const QByteArray& bytes) {
    stbi__context context;
    stbi__start_mem(&context, reinterpret_cast<const stbi_uc*>(bytes.constData()), static_cast<int>(bytes.size()));
    return context;
}

// The header's size, read by the format's own header reader.
bool readHeader(StbFormat format, const QByteArray& bytes, int& width, int& height) {
    stbi__context context = memoryContext(bytes);
    int channels = 0;
    switch (format) {
        case StbFormat::tga: return stbi__tga_info(&context, &width, &height, &channels) != 0;
        case StbFormat::psd: return stbi__psd_info(&context, &width, &height, &channels) != 0;
        case StbFormat::hdr: return stbi__hdr_info(&context, &width, &height, &channels) != 0;
        case StbFormat::pic: return stbi__pic_info(&context, &width, &height, &channels) != 0;
    }
    return false;
}

// Read here, not by stbi__psd_is16: in this stb_image its two skips sit
// inside STBI_NOTUSED, which never evaluates them, so it reads the height.
bool isDeepPsd(const QByteArray& bytes) { return bytes.size() >= 26 && bigEndian(bytes, 22, 2) == 16; }

// stb_image's buffer, plus its conversion to four channels (a second buffer
// of the same kind while both exist) or, for floats, the RGBA8 image.
int decoderBytesPerPixel(StbFormat format, bool deep) {
    if (format == StbFormat::hdr) return 16 + 4;
    return deep ? 2 * 8 + 8 : 2 * 4;  // a 16-bit source keeps its RGBA16 copy too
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

[[noreturn]] void truncated() { throw CodecError(QString(), QStringLiteral("truncated or corrupt image")); }
[[noreturn]] void corrupt(const QString& reason) { throw CodecError(QString(), kCorrupt + reason); }

// Unpacks one PackBits row of `size` bytes from bytes[at, end) into out.
qsizetype unpackRow(const QByteArray& bytes, qsizetype at, qsizetype end, std::uint8_t* out, qsizetype size) {
    qsizetype written = 0;
    while (written < size) {
        if (at >= end) truncated();
        const auto n = static_cast<std::int8_t>(bytes[at++]);
        if (n >= 0) {
            const qsizetype count = n + 1;
            if (at + count > end) truncated();
            if (written + count > size) corrupt(QStringLiteral("a PackBits row longer than the image"));
            std::memcpy(out + written, bytes.constData() + at, static_cast<std::size_t>(count));
            at += count;
            written += count;
        } else if (n != -128) {
            const qsizetype count = 1 - n;
            if (at >= end) truncated();
            if (written + count > size) corrupt(QStringLiteral("a PackBits row longer than the image"));
            std::memset(out + written, static_cast<std::uint8_t>(bytes[at++]), static_cast<std::size_t>(count));
            written += count;
        }
    }
    return at;
}

// The PackBits composite of a 16-bit RGB PSD, which stb_image misreads (it
// takes the samples for 8-bit ones), as straight RGBA64. A fourth channel is
// the alpha; without one the image is opaque.
QImage packedDeepPsd(const StbSource& source) {
    const QByteArray& bytes = source.bytes;
    const int channels = static_cast<int>(bigEndian(bytes, 12, 2));
    const int width = source.size.width();
    const int height = source.size.height();
    if (channels < 3) corrupt(QStringLiteral("a PSD with fewer than three channels"));
    qsizetype at = 26;
    for (int section = 0; section < 3; ++section) at += 4 + static_cast<qsizetype>(bigEndian(bytes, at, 4));
    at += 2;  // the compression, known to be PackBits
    // One byte count per row of every channel, then the rows, channel by channel.
    const qsizetype rows = static_cast<qsizetype>(height) * channels;
    if (at + 2 * rows > bytes.size()) truncated();
    std::vector<qsizetype> rowBytes(static_cast<std::size_t>(rows));
    for (qsizetype r = 0; r < rows; ++r) rowBytes[static_cast<std::size_t>(r)] = bigEndian(bytes, at + 2 * r, 2);
    at += 2 * rows;

    QImage image(width, height, QImage::Format_RGBA64);
    if (image.isNull()) throw CodecError(QString(), QStringLiteral("out of memory decoding the image"));
    if (channels < 4) image.fill(Qt::black);  // opaque: alpha 65535 wherever no channel writes it
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 2);
    for (int c = 0; c < channels; ++c) {
        for (int y = 0; y < height; ++y) {
            const qsizetype size = rowBytes[static_cast<std::size_t>(c) * height + y];
            if (at + size > bytes.size()) truncated();
            const qsizetype end = at + size;
            if (unpackRow(bytes, at, end, row.data(), static_cast<qsizetype>(row.size())) > end) truncated();
            at = end;
            if (c >= 4) continue;  // further channels (spot colours, masks) are not part of the picture
            auto* out = reinterpret_cast<std::uint16_t*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) out[4 * x + c] = static_cast<std::uint16_t>(row[2 * x] << 8 | row[2 * x + 1]);
        }
    }
    return image;
}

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
QImage load(const StbSource& source, int& width, int& height) {
    DecodeBuffers buffers;
    TruncationWatch watch(source.bytes);
    const stbi_io_callbacks callbacks = TruncationWatch::callbacks();
    stbi__context context;
    stbi__start_callbacks(&context, const_cast<stbi_io_callbacks*>(&callbacks), &watch);
    stbi__result_info info{8, 0, 0};
    int channels = 0;
    void* pixels = nullptr;
    switch (source.format) {
        case StbFormat::tga: pixels = stbi__tga_load(&context, &width, &height, &channels, 4, &info); break;
        case StbFormat::psd: pixels = stbi__psd_load(&context, &width, &height, &channels, 4, &info, source.deep ? 16 : 8); break;
        case StbFormat::pic: pixels = stbi__pic_load(&context, &width, &height, &channels, 4, &info); break;
        case StbFormat::hdr: {
            float* floats = stbi__hdr_load(&context, &width, &height, &channels, 4, &info);
            if (!floats) return {};
            QImage image = floatImageAsData(floats, width, height);
            return image;  // the float buffer goes with the other buffers
        }
    }
    if (!pixels) return {};
    buffers.keep(pixels);
    if (info.bits_per_channel == 16) return adopt(pixels, width, height, 8, QImage::Format_RGBA64);
    return adopt(pixels, width, height, 4, QImage::Format_RGBA8888);
}

}  // namespace

std::optional<StbSource> findStbSource(const QByteArray& bytes, const QString& fileName) {
    const std::optional<StbFormat> bySignature = formatBySignature(bytes);
    if (!bySignature && !namedTga(fileName)) return std::nullopt;
    if (bytes.size() > INT_MAX) throw CodecError(QString(), QStringLiteral("image file too large to read"));

    StbSource source;
    source.bytes = bytes;
    source.format = bySignature.value_or(StbFormat::tga);
    int width = 0;
    int height = 0;
    if (!readHeader(source.format, bytes, width, height)) {
        // A file named ".tga" whose header is no TGA's may still be another format under the wrong name.
        if (!bySignature) return std::nullopt;
        throw CodecError(QString(), kCorrupt + stbReason());
    }
    if (source.format == StbFormat::psd) {
        source.deep = isDeepPsd(bytes);
        source.packedDeep = source.deep && hasPackedComposite(bytes);
    }
    source.size = QSize(width, height);
    source.decoderBytesPerPixel = decoderBytesPerPixel(source.format, source.deep);
    return source;
}

QImage decodeStbSource(const StbSource& source) {
    int width = 0;
    int height = 0;
    QImage image;
    try {
        if (source.packedDeep) return packedDeepPsd(source);
        image = load(source, width, height);
    } catch (const Truncated&) {
        throw CodecError(QString(), QStringLiteral("truncated or corrupt image"));
    } catch (const std::bad_alloc&) {
        throw CodecError(QString(), QStringLiteral("out of memory decoding the image"));
    }
    if (image.isNull()) throw CodecError(QString(), kCorrupt + stbReason());
    // The header's size was the one checked against the memory at hand.
    if (image.size() != source.size) throw CodecError(QString(), kCorrupt + QStringLiteral("its size changed while decoding"));
    return image;
}

}  // namespace corvane
