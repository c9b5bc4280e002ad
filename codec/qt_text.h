#pragma once

// The pipeline's tables hold their texts as UTF-8 string views; everything
// that shows or parses them with Qt turns them into QStrings here.

#include <QString>

#include <string_view>

namespace corvane {

inline QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace corvane
