/*
 * Takes a source from standard input when the input is "-", reading blocks of up to 64 KiB until
 * end of file and giving up as soon as the limit would be passed.
 */
#include "cli/standard_input.h"

#include "codec/codec_error.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace corvane::cli {

bool isStandardInput(const QString& input) { return input == QLatin1String("-"); }

QByteArray readStandardInput(std::uint64_t limit) {
    QByteArray bytes;
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            throw CodecError(QStringLiteral("-"),
                             QStringLiteral("cannot read standard input: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        // Tested before the append, so bytes never grows past limit; a stream of exactly limit
        // bytes passes.
        if (static_cast<std::uint64_t>(bytes.size()) + static_cast<std::uint64_t>(got) > limit) {
            throw CodecError(QStringLiteral("-"), QStringLiteral("standard input holds more than this computer's memory can bake"));
        }
        bytes.append(chunk, got);
    }
    return bytes;
}

}  // namespace corvane::cli
