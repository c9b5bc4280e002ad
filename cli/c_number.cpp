#include "cli/c_number.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

#ifdef __APPLE__
#include <xlocale.h>
#endif

namespace corvane::cli {

namespace {

// QCoreApplication adopts the user's locale, where plain strtod may expect "3,5".
double strtodInCLocale(const char* text, char** end) {
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    return strtod_l(text, end, cLocale);
}

}  // namespace

std::optional<double> parseCNumber(std::string_view text) {
    // strtod would skip leading white space; it is not part of a number.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    const std::string copy(text);  // strtod needs a terminated string
    char* end = nullptr;
    const double value = strtodInCLocale(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace corvane::cli
