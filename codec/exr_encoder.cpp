/*
 * Encodes grey and RGB maps as OpenEXR bytes held in memory. Both public functions check the
 * sample count against the map's size, then describe their samples as strided channels for
 * encode(), which has the library write into a growing byte stream and returns its bytes. The
 * channels only point at the samples, so those must stay alive until encode() returns.
 */
#include "codec/exr_encoder.h"

#include "codec/codec_error.h"
#include "codec/formats/openexr_library.h"
#include "pipeline/parallel.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfOutputFile.h>
#include <ImfStringAttribute.h>

#include <cstring>
#include <vector>

namespace corvane {

namespace {

// The file grows in memory as the library writes it.
class MemoryStream : public Imf::OStream {
public:
    MemoryStream() : Imf::OStream("map") {}

    void write(const char c[], int n) override {
        const auto end = static_cast<qsizetype>(position_) + n;
        // Grows only past the end: after a seek back, a write replaces bytes in place and keeps
        // those that follow.
        if (end > bytes_.size()) bytes_.resize(end);
        std::memcpy(bytes_.data() + position_, c, static_cast<std::size_t>(n));
        position_ = static_cast<std::uint64_t>(end);
    }
    std::uint64_t tellp() override { return position_; }
    void seekp(std::uint64_t position) override { position_ = position; }

    QByteArray take() { return std::move(bytes_); }

private:
    QByteArray bytes_;
    std::uint64_t position_ = 0;
};

struct Channel {
    const char* name;
    const float* first;  ///< the top-left sample
    // In bytes, not floats: 4 for grey, 12 for interleaved RGB.
    std::size_t xStride;
};

QByteArray encode(const std::vector<Channel>& channels, int width, int height, const std::vector<PngText>& texts) {
    prepareOpenExrLibrary();
    try {
        Imf::Header header(width, height);
        header.compression() = Imf::ZIP_COMPRESSION;
        // A repeated keyword keeps its last text.
        for (const PngText& text : texts) header.insert(text.keyword, Imf::StringAttribute(text.text.toStdString()));
        Imf::FrameBuffer buffer;
        for (const Channel& channel : channels) {
            header.channels().insert(channel.name, Imf::Channel(Imf::FLOAT));
            // Slice wants a mutable pointer, but writing only reads through it. Rows are packed
            // without padding: 100 RGB pixels take 1200 bytes.
            buffer.insert(channel.name, Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(const_cast<float*>(channel.first)),
                                                   channel.xStride, channel.xStride * static_cast<std::size_t>(width)));
        }
        // Declared outside the block below, so it outlives the file that writes to it while
        // closing.
        MemoryStream stream;
        {
            Imf::OutputFile file(stream, header, pipelineThreadCount());
            file.setFrameBuffer(buffer);
            file.writePixels(height);
        }  // the file's offsets are written as it closes
        return stream.take();
    } catch (const std::bad_alloc&) {
        // Caught first, or the handler below would turn it into a CodecError.
        throw;
    } catch (const std::exception& e) {
        throw CodecError(QString(), QStringLiteral("cannot write OpenEXR: ") + QString::fromUtf8(e.what()));
    }
}

void requireSize(std::size_t values, int width, int height, int perPixel) {
    // Signs are checked before the casts, which would wrap a negative size to a huge one. A 4 × 2
    // map of 4 values per pixel needs 32.
    if (width <= 0 || height <= 0 ||
        values != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(perPixel)) {
        throw CodecError(QString(), QStringLiteral("the pixels do not match a %1 × %2 px map").arg(width).arg(height));
    }
}

}  // namespace

QByteArray encodeExrGrey(const Field& field, int width, int height, const std::vector<PngText>& texts) {
    requireSize(field.size(), width, height, 1);
    return encode({{"Y", field.data(), sizeof(float)}}, width, height, texts);
}

QByteArray encodeExrRgb(ByteView rgba, int width, int height, const std::vector<PngText>& texts) {
    requireSize(rgba.size(), width, height, 4);
    std::vector<float> rgb(rgba.size() / 4 * 3);
    parallelFor(rgba.size() / 4, 1 << 16, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            // Alpha is dropped and 0..255 becomes 0..1, so 51 gives 0.2. Pixel 2 reads values 8 to
            // 10 and writes 6 to 8; no two pixels share an output, so ranges need no lock.
            for (int c = 0; c < 3; ++c) rgb[3 * i + c] = static_cast<float>(rgba[4 * i + c]) / 255.0f;
        }
    });
    const std::size_t stride = 3 * sizeof(float);
    return encode({{"B", rgb.data() + 2, stride}, {"G", rgb.data() + 1, stride}, {"R", rgb.data(), stride}}, width, height, texts);
}

}  // namespace corvane
