#pragma once

// A TIFF in memory, read or written by libtiff through its client
// procedures: the one way the codec hands libtiff bytes.

#include <QByteArray>
#include <QString>

#include <tiffio.h>

namespace corvane {

/// The file's bytes (the source to read, or the file growing as libtiff
/// writes it), where libtiff is in them, and its first error message.
struct TiffInMemory {
    QByteArray bytes;
    toff_t position = 0;
    QString error;
};

/// Opens `file` in `mode` ("rm", "w", "w8", …) as TIFFClientOpenExt does, its
/// errors kept in file.error (the first one) instead of printed; `options`
/// may carry more (limits, a warning handler). `name` is what libtiff's
/// messages call the file. Null when libtiff refuses.
TIFF* openTiffInMemory(TiffInMemory& file, const char* name, const char* mode, TIFFOpenOptions* options);

}  // namespace corvane
