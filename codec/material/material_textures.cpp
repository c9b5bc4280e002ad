/*
 * Recognises material files and reads back the text stored in them under a keyword. The opening
 * bytes choose the route: a USD text layer is searched as plain bytes and unescaped, anything else
 * goes through the JSON parser.
 */
#include "codec/material/material_textures.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace corvane {

namespace {

// The customLayerData string `keyword` of a usda layer, unescaped.
std::optional<QByteArray> usdLayerString(const QByteArray& bytes, const std::string& keyword) {
    // Must match the line usdMaterial writes to the byte, spaces included; the same entry laid out
    // differently is not found.
    const QByteArray key = "string \"" + QByteArray::fromStdString(keyword) + "\" = \"";
    const qsizetype start = bytes.indexOf(key);
    if (start < 0) return std::nullopt;
    QByteArray text;
    for (qsizetype i = start + key.size(); i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '"') return text;
        if (c != '\\') {
            text += c;
        } else if (i + 1 < bytes.size() && bytes[i + 1] == 'x') {
            if (i + 3 >= bytes.size()) return std::nullopt;
            bool ok = false;
            // Undoes usdString's two-digit form: \x0a becomes a newline. The index then moves on
            // by three, and the loop's own step passes the last digit.
            text += static_cast<char>(bytes.mid(i + 2, 2).toInt(&ok, 16));
            if (!ok) return std::nullopt;
            i += 3;
        } else if (++i < bytes.size()) {
            text += bytes[i];
        }
    }
    return std::nullopt;  // no closing quote
}

}  // namespace

bool looksLikeMaterialFile(const QByteArray& head) { return head.startsWith("#usda ") || head.startsWith('{'); }

std::optional<QByteArray> materialFileText(const QByteArray& bytes, const std::string& keyword) {
    if (bytes.startsWith("#usda ")) return usdLayerString(bytes, keyword);
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    // A missing object or key yields an undefined value at each step, so unparsable bytes and an
    // absent entry both end at the string test.
    const QJsonValue text = document.object()[QStringLiteral("asset")][QStringLiteral("extras")][QString::fromStdString(keyword)];
    if (!text.isString()) return std::nullopt;
    return text.toString().toUtf8();
}

}  // namespace corvane
