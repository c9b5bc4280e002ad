#pragma once

// Sources that Qt cannot read, or reads badly, decoded with stb_image:
// TGA (every variant), PSD (the flattened composite), Radiance HDR and
// Softimage PIC. stb_image is not hardened against hostile files, so it is
// only ever run after its header has been read and the size accepted.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace corvane {

enum class StbFormat { tga, psd, hdr, pic };

/// A source stb_image will decode, known from its header alone.
struct StbSource {
    QByteArray bytes;  ///< the whole file
    StbFormat format = StbFormat::tga;
    bool deep = false;             ///< 16 bits per channel (a PSD)
    bool packedDeep = false;       ///< a 16-bit PSD whose composite is PackBits: decoded here, not by stb_image
    QSize size;                    ///< as its header claims
    int decoderBytesPerPixel = 0;  ///< the most stb_image and the conversion hold per pixel
};

/// The source in `bytes` if stb_image is the decoder for it: by signature
/// (PSD, Radiance HDR, Softimage PIC, the TGA 2.0 footer), or, for an older
/// TGA, which has no signature, by a `fileName` ending in ".tga" and a header
/// that reads as a TGA's. Qt is not asked first for those: its ICO reader
/// takes the first bytes of a true-colour TGA for a cursor's and then fails.
/// Nothing when the bytes are for another decoder. Raises CodecError
/// (without a path) when the bytes carry a signature but their header is
/// unreadable.
std::optional<StbSource> findStbSource(const QByteArray& bytes, const QString& fileName);

/// Decodes the source: RGBA8888 for 8-bit data, RGBA64 for 16-bit data (a
/// PSD of 16 bits per channel). Float data (HDR) is taken as data, not as
/// light: each channel is clamped to [0, 1], × 255 and rounded half away from
/// zero. Raises CodecError (without a path) with stb_image's reason.
QImage decodeStbSource(const StbSource& source);

}  // namespace corvane
