#include "pipeline/clipped_text.h"

namespace corvane {

std::string clippedText(std::string_view text, std::size_t most) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // A byte that starts a code point (not a continuation byte 10xxxxxx).
        if ((static_cast<unsigned char>(text[at]) & 0xc0) != 0x80 && characters++ == most) {
            return std::string(text.substr(0, at)) + "…";
        }
    }
    return std::string(text);
}

}  // namespace corvane
