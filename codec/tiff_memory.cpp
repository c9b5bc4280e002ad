/*
 * Lets libtiff read and write a byte array as if it were a file. openTiffInMemory hands libtiff
 * the address of a TiffInMemory, and each procedure that moves data casts it back and works on the
 * same bytes and position. The error handler gets the same address, so the struct must stay in
 * place until the TIFF is closed.
 */
#include "codec/tiff_memory.h"

#include <algorithm>
#include <cstring>

namespace corvane {

namespace {

TiffInMemory& fileOf(thandle_t handle) { return *static_cast<TiffInMemory*>(handle); }

tmsize_t readProc(thandle_t handle, void* out, tmsize_t size) {
    auto& file = fileOf(handle);
    const auto total = static_cast<toff_t>(file.bytes.size());
    // Zero at or past the end, where the unsigned subtraction would otherwise wrap.
    const toff_t count = file.position >= total ? 0 : std::min<toff_t>(static_cast<toff_t>(size), total - file.position);
    std::memcpy(out, file.bytes.constData() + file.position, static_cast<std::size_t>(count));
    file.position += count;
    return static_cast<tmsize_t>(count);
}
// Only a file opened for writing is written to: the bytes grow as needed.
tmsize_t writeProc(thandle_t handle, void* data, tmsize_t size) {
    auto& file = fileOf(handle);
    const auto end = static_cast<qsizetype>(file.position) + static_cast<qsizetype>(size);
    if (end > file.bytes.size()) file.bytes.resize(end);
    std::memcpy(file.bytes.data() + file.position, data, static_cast<std::size_t>(size));
    file.position = static_cast<toff_t>(end);
    return size;
}
toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
    auto& file = fileOf(handle);
    const auto total = static_cast<toff_t>(file.bytes.size());
    const toff_t base = whence == SEEK_CUR ? file.position : whence == SEEK_END ? total : 0;
    // Not clamped: reading past the end yields nothing, and writing there grows the bytes.
    file.position = base + offset;
    return file.position;
}
// The caller owns the bytes, which stay usable after TIFFClose.
int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t handle) { return static_cast<toff_t>(fileOf(handle).bytes.size()); }
// No mapping: readers open with "m", and libtiff maps no file it writes.
int mapProc(thandle_t, void**, toff_t*) { return 0; }
void unmapProc(thandle_t, void*, toff_t) {}

int errorHandler(TIFF*, void* user, const char*, const char* format, va_list args) {
    auto& file = *static_cast<TiffInMemory*>(user);
    // A caller reusing the struct must clear the error first, or the old message stays.
    if (file.error.isEmpty()) file.error = QString::vasprintf(format, args);
    return 1;
}

}  // namespace

TIFF* openTiffInMemory(TiffInMemory& file, const char* name, const char* mode, TIFFOpenOptions* options) {
    TIFFOpenOptionsSetErrorHandlerExtR(options, &errorHandler, &file);
    return TIFFClientOpenExt(name, mode, &file, &readProc, &writeProc, &seekProc, &closeProc, &sizeProc, &mapProc, &unmapProc,
                             options);
}

}  // namespace corvane
