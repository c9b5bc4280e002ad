#include "codec/writers/openexr_writer.h"

#include "codec/codec_error.h"
#include "codec/file_signatures.h"
#include "codec/formats/openexr_claims.h"
#include "codec/formats/openexr_library.h"
#include "codec/writers/openexr_memory.h"
#include "pipeline/parallel.h"

#include <QFile>

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>
#include <ImfStringAttribute.h>

#include <cstring>
#include <vector>

namespace corvane {

namespace {

struct Channel {
    const char* name;
    const float* first;  ///< the top-left sample
    std::size_t xStride;
};

QByteArray writeChannels(const std::vector<Channel>& channels, int width, int height, const std::vector<FileText>& texts) {
    prepareOpenExrLibrary();
    try {
        Imf::Header header(width, height);
        header.compression() = Imf::ZIP_COMPRESSION;
        for (const FileText& text : texts) header.insert(text.keyword, Imf::StringAttribute(text.text.toStdString()));
        Imf::FrameBuffer buffer;
        for (const Channel& channel : channels) {
            header.channels().insert(channel.name, Imf::Channel(Imf::FLOAT));
            buffer.insert(channel.name, Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(const_cast<float*>(channel.first)),
                                                   channel.xStride, channel.xStride * static_cast<std::size_t>(width)));
        }
        OpenExrMemoryOutput stream;
        {
            Imf::OutputFile file(stream, header, pipelineThreadCount());
            file.setFrameBuffer(buffer);
            file.writePixels(height);
        }  // the file's offsets are written as it closes
        return stream.take();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw CodecError(QString(), QStringLiteral("cannot write OpenEXR: ") + QString::fromUtf8(e.what()));
    }
}

void requireSize(std::size_t values, int width, int height, int perPixel) {
    if (width <= 0 || height <= 0 ||
        values != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(perPixel)) {
        throw CodecError(QString(), QStringLiteral("the pixels do not match a %1 × %2 px map").arg(width).arg(height));
    }
}

// A header of ours holds a few KiB of texts; one beyond this is no file of ours.
constexpr qint64 kMostHeaderBytes = 8 << 20;

// The header is walked by hand, as the reader's checks do, not by the
// library, which would size its tables by what the header claims.
std::optional<QByteArray> readText(QFile& file, const std::string& keyword) {
    return openExrString(file.read(kMostHeaderBytes), keyword);
}

// The normal map as its encoded values; the others as their fields.
QByteArray encode(const MapImage& image, const WriteOptions& options) {
    if (image.field) return encodeExrGrey(*image.field, image.width, image.height, options.texts);
    return encodeExrRgb(image.pixels, image.width, image.height, options.texts);
}

}  // namespace

MapWriter openExrWriter() {
    MapWriter writer;
    writer.format = MapFileFormat::exr;
    writer.signatures = {kOpenExrMagic.toByteArray()};
    writer.layouts = {PixelLayout::rgba8};
    writer.floatFields = true;
    writer.sixteenBitRefusal =
        "16-bit height and bump are for PNG and TIFF; OpenEXR height and bump hold the float heights already";
    writer.encodeBytesPerPixel = 25;  // the normal map as floats, and the file (25.0; a grey map 4.8)
    writer.encode = &encode;
    writer.readText = &readText;
    return writer;
}

QByteArray encodeExrGrey(const Field& field, int width, int height, const std::vector<FileText>& texts) {
    requireSize(field.size(), width, height, 1);
    return writeChannels({{"Y", field.data(), sizeof(float)}}, width, height, texts);
}

QByteArray encodeExrRgb(ByteView rgba, int width, int height, const std::vector<FileText>& texts) {
    requireSize(rgba.size(), width, height, 4);
    std::vector<float> rgb(rgba.size() / 4 * 3);
    parallelFor(rgba.size() / 4, 1 << 16, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            for (int c = 0; c < 3; ++c) rgb[3 * i + c] = static_cast<float>(rgba[4 * i + c]) / 255.0f;
        }
    });
    const std::size_t stride = 3 * sizeof(float);
    return writeChannels({{"B", rgb.data() + 2, stride}, {"G", rgb.data() + 1, stride}, {"R", rgb.data(), stride}}, width, height, texts);
}

}  // namespace corvane
