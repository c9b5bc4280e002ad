/*
 * Escapes text one code point at a time. A single predicate decides which characters count, both
 * for the escaping and for the yes-or-no question, so the two cannot disagree. The UTF-8 overload
 * goes through QString and back.
 */
#include "codec/printable_text.h"
#include "codec/qt_text.h"

#include <QList>

#include <algorithm>

namespace corvane {

namespace {

bool breaksOrDisguisesALine(char32_t c) {
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return true;  // C0, DEL and C1 controls
    if (c == 0x2028 || c == 0x2029) return true;             // line and paragraph separators
    return (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);  // direction embeddings and isolates
}

QString hex(char32_t c, int digits) { return QStringLiteral("%1").arg(static_cast<uint>(c), digits, 16, QLatin1Char('0')); }

}  // namespace

QString printableText(const QString& text) {
    QString out;
    out.reserve(text.size());
    // UCS-4 keeps a character beyond U+FFFF in one piece, where QString holds two surrogates.
    for (const uint code : text.toUcs4()) {
        const auto c = static_cast<char32_t>(code);
        if (!breaksOrDisguisesALine(c)) {
            out += QString::fromUcs4(&c, 1);
        } else if (c == '\n') {
            out += QStringLiteral("\\n");
        } else if (c == '\r') {
            out += QStringLiteral("\\r");
        } else if (c == '\t') {
            out += QStringLiteral("\\t");
        } else if (c <= 0xff) {
            // The short escapes had to be tried first, as they are below 0xff too; U+0085 becomes
            // \x85.
            out += QStringLiteral("\\x") + hex(c, 2);
        } else {
            // Four digits suffice, since the predicate's highest value is U+2069.
            out += QStringLiteral("\\u") + hex(c, 4);
        }
    }
    return out;
}

bool holdsControlCharacter(const QString& text) {
    const QList<uint> codes = text.toUcs4();
    return std::any_of(codes.begin(), codes.end(), [](uint c) { return breaksOrDisguisesALine(static_cast<char32_t>(c)); });
}

std::string printableText(const std::string& utf8) {
    return printableText(toQString(utf8)).toStdString();
}

}  // namespace corvane
