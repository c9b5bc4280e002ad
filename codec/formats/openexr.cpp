// OpenEXR, read by the OpenEXR library: the first part of the file, its data
// window as the image, the channels R, G, B and A, or Y and A, at half or
// float precision, scanline or tiled. Its colour is premultiplied by alpha,
// as the format holds it; the float rule makes 8 bits of it.

#include "codec/codec_error.h"
#include "codec/formats/image_format.h"
#include "codec/formats/openexr_claims.h"
#include "codec/formats/openexr_library.h"
#include "codec/writers/png_writer.h"
#include "pipeline/parallel.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfInputPart.h>
#include <ImfMultiPartInputFile.h>
#include <ImfPartType.h>
#include <ImfThreading.h>
#include <Iex.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

namespace corvane {

namespace {

[[noreturn]] void corrupt(const QString& reason) {
    throw CodecError(QString(), QStringLiteral("unsupported or corrupt image: ") + reason);
}

// The file in memory as the library reads it; a read past its end is a cut
// file. Not memory-mapped: a mapped stream hands the library pointers into the
// file, which its scanline reader then copies whole chunks from however
// little the chunk holds; reads copy into the library's own buffers instead.
class MemoryStream : public Imf::IStream {
public:
    explicit MemoryStream(const QByteArray& bytes) : Imf::IStream("source"), bytes_(bytes) {}

    bool isMemoryMapped() const override { return false; }
    bool read(char c[], int n) override {
        if (n < 0 || position_ > static_cast<std::uint64_t>(bytes_.size()) ||
            static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(bytes_.size()) - position_) {
            throw Iex::InputExc("Early end of file");
        }
        std::memcpy(c, bytes_.constData() + position_, static_cast<std::size_t>(n));
        position_ += static_cast<std::uint64_t>(n);
        return position_ < static_cast<std::uint64_t>(bytes_.size());
    }
    std::uint64_t tellg() override { return position_; }
    void seekg(std::uint64_t position) override { position_ = position; }

private:
    const QByteArray& bytes_;
    std::uint64_t position_ = 0;
};

bool probe(const EncodedImage& image) { return image.bytes.startsWith(QByteArray("\x76\x2f\x31\x01", 4)); }

struct Channels {
    bool colour = false;    ///< two or more of R, G and B
    const char* grey = "Y";  ///< else the one channel read as grey: Y, or a lone R, G or B
    bool alpha = false;
};

Channels channelsOf(const Imf::Header& header) {
    const Imf::ChannelList& list = header.channels();
    Channels channels;
    std::vector<const char*> colours;
    for (const char* name : {"R", "G", "B", "Y", "A"}) {
        const Imf::Channel* channel = list.findChannel(name);
        if (!channel) continue;
        if (channel->xSampling != 1 || channel->ySampling != 1) corrupt(QStringLiteral("OpenEXR channels stored at reduced resolution"));
        if (name[0] == 'A') {
            channels.alpha = true;
        } else if (name[0] != 'Y') {
            colours.push_back(name);
        }
    }
    const bool luminance = list.findChannel("Y") != nullptr;
    if (colours.empty() && !luminance) corrupt(QStringLiteral("an OpenEXR file without R, G, B or Y channels"));
    // Terrain and compositing tools write one-channel data as a lone R (or
    // G, or B): grey, as most readers show it, not a colour.
    if (colours.size() == 1 && !luminance) channels.grey = colours.front();
    else channels.colour = !colours.empty();
    return channels;
}

// The first part's header and what the decode needs of it, once the
// headers' claims are known to fit the file.
template <class Use>
auto withFirstPart(const QByteArray& bytes, Use use) {
    const OpenExrClaims claims = checkedOpenExrClaims(bytes);
    prepareOpenExrLibrary();
    try {
        MemoryStream stream(bytes);
        Imf::MultiPartInputFile file(stream, claims.libraryThreads(pipelineThreadCount()));
        const Imf::Header& header = file.header(0);
        if (header.hasType() && Imf::isDeepData(header.type())) corrupt(QStringLiteral("deep OpenEXR data"));
        return use(file, header, claims);
    } catch (const CodecError&) {
        throw;
    } catch (const Iex::InputExc& e) {
        throw CodecError(QString(), QStringLiteral("truncated or corrupt image (%1)").arg(QString::fromUtf8(e.what())));
    } catch (const std::bad_alloc&) {
        throw CodecError(QString(), QStringLiteral("out of memory decoding the image"));
    } catch (const std::exception& e) {
        corrupt(QString::fromUtf8(e.what()));
    }
}

// Four floats a pixel, the frame the library's slices fill, and the
// library's own chunk buffers spread over the pixels.
ImageHeader header(const EncodedImage& image) {
    return withFirstPart(image.bytes, [](Imf::MultiPartInputFile&, const Imf::Header& header, const OpenExrClaims& claims) {
        channelsOf(header);
        ImageHeader result;
        result.width = claims.width;
        result.height = claims.height;
        const auto pixels = static_cast<std::uint64_t>(claims.width) * static_cast<std::uint64_t>(claims.height);
        const std::uint64_t library = claims.libraryBytes(claims.libraryThreads(pipelineThreadCount()));
        const std::uint64_t perPixel = 16 + library / pixels + (library % pixels != 0);
        result.decoderBytesPerPixel = static_cast<int>(std::min<std::uint64_t>(perPixel, std::numeric_limits<int>::max()));
        return result;
    });
}

QImage decode(const EncodedImage& image, const ImageHeader& size, std::uint64_t) {
    return withFirstPart(image.bytes, [&](Imf::MultiPartInputFile& file, const Imf::Header& header, const OpenExrClaims&) {
        const Channels channels = channelsOf(header);
        QImage frame(size.size(), channels.alpha ? QImage::Format_RGBA32FPx4_Premultiplied : QImage::Format_RGBA32FPx4);
        if (frame.isNull()) throw CodecError(QString(), QStringLiteral("out of memory decoding the image"));
        const Imath::Box2i window = header.dataWindow();
        auto* pixels = reinterpret_cast<float*>(frame.bits());
        const std::size_t xStride = 4 * sizeof(float);
        const auto yStride = static_cast<std::size_t>(frame.bytesPerLine());
        const auto slice = [&](int offset, double fill) {
            return Imf::Slice::Make(Imf::FLOAT, pixels + offset, window, xStride, yStride, 1, 1, fill);
        };
        Imf::FrameBuffer buffer;
        if (channels.colour) {
            buffer.insert("R", slice(0, 0.0));
            buffer.insert("G", slice(1, 0.0));
            buffer.insert("B", slice(2, 0.0));
        } else {
            buffer.insert(channels.grey, slice(0, 0.0));
        }
        buffer.insert("A", slice(3, 1.0));
        Imf::InputPart part(file, 0);
        part.setFrameBuffer(buffer);
        part.readPixels(window.min.y, window.max.y);
        if (!channels.colour) {  // grey: in red, copied to green and blue
            for (int y = 0; y < frame.height(); ++y) {
                auto* row = reinterpret_cast<float*>(frame.scanLine(y));
                for (int x = 0; x < frame.width(); ++x) row[4 * x + 1] = row[4 * x + 2] = row[4 * x];
            }
        }
        return frame;
    });
}

}  // namespace

ImageFormat openExrFormat() {
    ImageFormat format;
    format.name = QStringLiteral("OpenEXR");
    format.extensions = {QStringLiteral("exr")};
    format.decoder = ImageDecoderKind::own;
    format.probe = &probe;
    format.readHeader = &header;
    format.decode = &decode;
    return format;
}

// Once per process, the library's sanity checks bound what a header may
// claim before any table is made for it. At every use its thread pool
// follows the pipeline's thread count (-j), started under the same check as
// the pipeline's own threads; with one thread there is no pool, and the
// library's tasks run on the caller: one thread in all.
void prepareOpenExrLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        Imf::Header::setMaxImageSize(kMaxPngSide, kMaxPngSide);
        Imf::Header::setMaxTileSize(65536, 65536);
    });
    static std::mutex mutex;
    static int started = 0;
    const std::lock_guard lock(mutex);
    const int wanted = pipelineThreadCount() > 1 ? pipelineThreadCount() : 0;
    if (wanted == started) return;
    try {
        Imf::setGlobalThreadCount(wanted);
        started = wanted;
    } catch (const std::system_error& e) {
        try {
            Imf::setGlobalThreadCount(0);  // the threads that did start stop; a later use tries again
        } catch (const std::exception&) {
        }
        started = 0;
        throw ThreadStartError(wanted, e);
    }
}

}  // namespace corvane
