#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace corvane {

/// Which decoder reads a format.
enum class ImageDecoderKind {
    qt,   ///< Qt's own readers and its image format plugins
    stb,  ///< stb_image, for formats Qt cannot read or reads badly
};

/// A kind of image file the codec reads as a source.
struct ImageFormat {
    QString name;            ///< as artists know it: "PNG", "TGA", "Radiance HDR"
    QStringList extensions;  ///< lower case, without the dot, the usual one first
    ImageDecoderKind decoder;
    QByteArray qtFormat;     ///< Qt's reader key, for a format Qt reads; empty otherwise
};

/// Every format a source may have on this system, in the order help texts
/// list them: the common texture formats first. A Qt format whose plugin is
/// not installed is left out; vector and animation formats that the codec
/// refuses (SVG, MNG) are never listed.
const std::vector<ImageFormat>& readableImageFormats();

/// The extensions of readableImageFormats(), in the same order, each once.
QStringList readableImageExtensions();

/// "PNG, JPEG, TGA, …": the format names for a help text, in list order.
QString readableImageFormatNames();

}  // namespace corvane
