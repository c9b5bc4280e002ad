/*
 * Finds entries of kSourceKinds by enum value or by exact, case-sensitive name.
 */
#include "pipeline/source_kind.h"

namespace corvane {

const SourceKindTexts& texts(SourceKind kind) {
    for (const SourceKindTexts& entry : kSourceKinds) {
        if (entry.kind == kind) return entry;
    }
    // A value outside the table reads as its first entry, the image kind.
    return kSourceKinds.front();
}

std::optional<SourceKind> sourceKindFromName(std::string_view text) {
    for (const SourceKindTexts& entry : kSourceKinds) {
        if (entry.name == text) return entry.kind;
    }
    return std::nullopt;
}

}  // namespace corvane
