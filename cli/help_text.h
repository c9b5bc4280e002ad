#pragma once

#include <QString>

namespace corvane::cli {

/// Usage, the kinds with their labels and files, every field with its
/// default per kind, and the presets with the values they set.
QString helpText();

/// "corvane-bake 1.0.0".
QString versionText();

}  // namespace corvane::cli
