#include "codec/stb_decoder.h"

#include "codec/codec_error.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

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

namespace {

constexpr char kTgaFooter[] = "TRUEVISION-XFILE.";  // then a NUL: the last 18 bytes of a TGA 2.0 file
constexpr qint64 kTgaFooterSize = 18;

enum class Samples { eight, sixteen, floating };

bool startsWith(const QByteArray& head, const char* signature) { return head.startsWith(signature); }

bool hasStbSignature(const QByteArray& head) {
    if (startsWith(head, "8BPS")) return true;                                      // PSD
    if (startsWith(head, "#?RADIANCE\n") || startsWith(head, "#?RGBE\n")) return true;  // Radiance HDR
    // Softimage PIC: a magic number, then "PICT" at byte 88.
    return head.size() >= 92 && std::memcmp(head.constData(), "\x53\x80\xF6\x34", 4) == 0 && head.mid(88, 4) == "PICT";
}

bool hasTgaFooter(const QByteArray& bytes) {
    return bytes.size() >= kTgaFooterSize + 18 && bytes.endsWith(QByteArray(kTgaFooter, kTgaFooterSize));
}

bool namedTga(const QString& fileName) { return fileName.endsWith(QLatin1String(".tga"), Qt::CaseInsensitive); }

std::uint32_t bigEndian(const QByteArray& bytes, qsizetype at, int size) {
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// stb_image reads a compressed composite as if it held 8-bit samples, so a
// 16-bit PSD saved with PackBits (Photoshop's usual choice) would decode to
// noise. True when the file is such a PSD.
bool isPackedDeepPsd(const QByteArray& bytes) {
    if (!bytes.startsWith("8BPS") || bytes.size() < 26 || bigEndian(bytes, 22, 2) != 16) return false;
    qsizetype at = 26;
    for (int section = 0; section < 3; ++section) {  // colour mode data, image resources, layers
        if (at + 4 > bytes.size()) return false;
        at += 4 + static_cast<qsizetype>(bigEndian(bytes, at, 4));
    }
    return at + 2 <= bytes.size() && bigEndian(bytes, at, 2) == 1;
}

const stbi_uc* data(const QByteArray& bytes) { return reinterpret_cast<const stbi_uc*>(bytes.constData()); }

QString stbReason() {
    const char* reason = stbi_failure_reason();
    return QString::fromUtf8(reason ? reason : "unknown error");
}

Samples samplesOf(const QByteArray& bytes) {
    const auto length = static_cast<int>(bytes.size());
    if (stbi_is_hdr_from_memory(data(bytes), length)) return Samples::floating;
    if (stbi_is_16_bit_from_memory(data(bytes), length)) return Samples::sixteen;
    return Samples::eight;
}

// stb_image's own buffer, plus its conversion to four channels (a second
// buffer of the same kind while both exist) or, for floats, the RGBA8 image.
int decoderBytesPerPixel(Samples samples) {
    switch (samples) {
        case Samples::eight: return 2 * 4;
        case Samples::sixteen: return 2 * 8;
        case Samples::floating: return 16 + 4;
    }
    return 20;
}

void freeStbBuffer(void* pixels) { stbi_image_free(pixels); }

// Round half away from zero of a value already in [0, 255]; NaN is 0.
std::uint8_t channelFromFloat(float value) {
    const double v = value > 0 ? (value < 1 ? static_cast<double>(value) : 1.0) : 0.0;
    return static_cast<std::uint8_t>(std::floor(v * 255 + 0.5));
}

// Reads the file for stb_image and notices when stb_image wants bytes beyond
// its end: stb_image reads zeros there and would hand back a picture with
// invented rows, where a cut-off file must be refused.
class TruncationWatch {
public:
    explicit TruncationWatch(const QByteArray& bytes) : bytes_(bytes) {}

    stbi_io_callbacks callbacks() const { return {&TruncationWatch::read, &TruncationWatch::skip, &TruncationWatch::eof}; }
    bool overran() const { return overran_; }

private:
    // stb_image refills one small buffer of its own, and may come up short
    // there at the end of a file; a read into any other place must be whole.
    static int read(void* user, char* out, int size) {
        auto& self = *static_cast<TruncationWatch*>(user);
        if (!self.refillBuffer_) self.refillBuffer_ = out;  // the first read fills that buffer
        const qsizetype left = self.bytes_.size() - self.position_;
        const int count = static_cast<int>(std::min<qsizetype>(size, std::max<qsizetype>(left, 0)));
        if (count == 0 || (count < size && out != self.refillBuffer_)) self.overran_ = true;
        if (count > 0) std::memcpy(out, self.bytes_.constData() + self.position_, static_cast<std::size_t>(count));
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
    bool overran_ = false;
};

// stb_image probes each format's header in its first 128 bytes before it
// decodes; a file shorter than that makes those probes read past its end,
// so such files are decoded from memory, without the truncation watch.
constexpr qsizetype kSmallestWatchedFile = 128;

// Runs one stb_image load either through the watch or straight from memory.
template <class Load, class LoadFromMemory>
auto* loadWatched(const QByteArray& bytes, bool& truncated, Load load, LoadFromMemory loadFromMemory) {
    truncated = false;
    if (bytes.size() < kSmallestWatchedFile) return loadFromMemory(data(bytes), static_cast<int>(bytes.size()));
    TruncationWatch watch(bytes);
    const stbi_io_callbacks callbacks = watch.callbacks();
    auto* pixels = load(&callbacks, &watch);
    truncated = watch.overran();
    return pixels;
}

QImage floatImageAsData(const float* pixels, int width, int height) {
    QImage image(width, height, QImage::Format_RGBA8888);
    if (image.isNull()) throw CodecError(QString(), QStringLiteral("out of memory converting the image to RGBA8"));
    for (int y = 0; y < height; ++y) {
        const float* in = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
        std::uint8_t* out = image.scanLine(y);
        for (int i = 0; i < width * 4; ++i) out[i] = channelFromFloat(in[i]);
    }
    return image;
}

// An image that adopts stb_image's buffer, copying nothing; the buffer is freed with the image.
QImage adopt(void* pixels, int width, int height, int bytesPerPixel, QImage::Format format) {
    QImage image(static_cast<uchar*>(pixels), width, height, static_cast<qsizetype>(width) * bytesPerPixel, format,
                 &freeStbBuffer, pixels);
    if (image.isNull()) stbi_image_free(pixels);
    return image;
}

}  // namespace

std::optional<StbSource> findStbSource(const QByteArray& bytes, const QString& fileName) {
    const bool bySignature = hasStbSignature(bytes) || hasTgaFooter(bytes);
    if (!bySignature && !namedTga(fileName)) return std::nullopt;
    if (bytes.size() > INT_MAX) throw CodecError(QString(), QStringLiteral("image file too large to read"));
    StbSource source{bytes, {}, 0};

    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(data(source.bytes), static_cast<int>(source.bytes.size()), &width, &height, &channels)) {
        // A file named ".tga" whose header is no TGA's may still be another format under the wrong name.
        if (!bySignature) return std::nullopt;
        throw CodecError(QString(), QStringLiteral("unsupported or corrupt image: ") + stbReason());
    }
    if (isPackedDeepPsd(source.bytes)) {
        throw CodecError(QString(), QStringLiteral("unsupported or corrupt image: a 16-bit PSD with a compressed composite"));
    }
    source.size = QSize(width, height);
    source.decoderBytesPerPixel = decoderBytesPerPixel(samplesOf(source.bytes));
    return source;
}

QImage decodeStbSource(const StbSource& source) {
    int width = 0;
    int height = 0;
    int channels = 0;
    bool truncated = false;
    QImage image;
    switch (samplesOf(source.bytes)) {
        case Samples::floating:
            if (float* pixels = loadWatched(
                    source.bytes, truncated,
                    [&](const stbi_io_callbacks* io, void* user) { return stbi_loadf_from_callbacks(io, user, &width, &height, &channels, 4); },
                    [&](const stbi_uc* bytes, int length) { return stbi_loadf_from_memory(bytes, length, &width, &height, &channels, 4); })) {
                const std::unique_ptr<float, void (*)(void*)> owned(pixels, &freeStbBuffer);
                if (!truncated) image = floatImageAsData(pixels, width, height);
            }
            break;
        case Samples::sixteen:
            if (stbi_us* pixels = loadWatched(
                    source.bytes, truncated,
                    [&](const stbi_io_callbacks* io, void* user) { return stbi_load_16_from_callbacks(io, user, &width, &height, &channels, 4); },
                    [&](const stbi_uc* bytes, int length) { return stbi_load_16_from_memory(bytes, length, &width, &height, &channels, 4); })) {
                image = adopt(pixels, width, height, 8, QImage::Format_RGBA64);
            }
            break;
        case Samples::eight:
            if (stbi_uc* pixels = loadWatched(
                    source.bytes, truncated,
                    [&](const stbi_io_callbacks* io, void* user) { return stbi_load_from_callbacks(io, user, &width, &height, &channels, 4); },
                    [&](const stbi_uc* bytes, int length) { return stbi_load_from_memory(bytes, length, &width, &height, &channels, 4); })) {
                image = adopt(pixels, width, height, 4, QImage::Format_RGBA8888);
            }
            break;
    }
    if (truncated) throw CodecError(QString(), QStringLiteral("truncated or corrupt image"));
    if (image.isNull()) throw CodecError(QString(), QStringLiteral("unsupported or corrupt image: ") + stbReason());
    // The header's size was the one checked against the memory at hand.
    if (image.size() != source.size) {
        throw CodecError(QString(), QStringLiteral("unsupported or corrupt image: its size changed while decoding"));
    }
    return image;
}

}  // namespace corvane
