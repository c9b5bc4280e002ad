#pragma once

// The bytes that tell the files of a format we both read and write, shared by
// its reader record (codec/formats/) and its writer record (codec/writers/).

#include <QByteArrayView>

namespace corvane {

/// The first eight bytes of every PNG.
inline constexpr QByteArrayView kPngSignature("\x89PNG\r\n\x1a\n", 8);

/// The last 18 bytes of a TGA 2.0 file, its footer's signature with the NUL after it.
inline constexpr QByteArrayView kTgaFooterSignature("TRUEVISION-XFILE.\0", 18);

/// The first four bytes of every OpenEXR file.
inline constexpr QByteArrayView kOpenExrMagic("\x76\x2f\x31\x01", 4);

}  // namespace corvane
