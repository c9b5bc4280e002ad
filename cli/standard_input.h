#pragma once

// "-" as an input: the source is read from standard input, as from a pipe
// (`convert … png:- | corvane-bake -o maps -`). Its maps are named as a
// file called "stdin" would be.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace corvane::cli {

/// Whether `input` names standard input.
bool isStandardInput(const QString& input);

/// The stem standard input's maps are named by ("{source}", the folder).
inline constexpr const char* kStandardInputStem = "stdin";

/// Reads standard input to its end. Raises CodecError naming "-" when it
/// cannot be read or holds more than `limit` bytes (what memory allows).
QByteArray readStandardInput(std::uint64_t limit);

}  // namespace corvane::cli
