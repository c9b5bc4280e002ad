#pragma once

#include <QString>

#include <string>

namespace corvane {

/// `text` with every character that would break or disguise a line of
/// output written out: "\n", "\r", "\t", "\x1b" and the other control
/// characters as "\xHH", line and paragraph separators and text-direction
/// overrides as "\uHHHH". Everything else, backslashes included, stays. For
/// file names, setting values and any other text the user gave that ends up
/// in a message.
QString printableText(const QString& text);

/// Whether printableText would change `text`: it holds a control character,
/// a line separator or a direction override. Such text is refused as a file
/// or folder name.
bool holdsControlCharacter(const QString& text);

/// The same for UTF-8 text.
std::string printableText(const std::string& utf8);

}  // namespace corvane
