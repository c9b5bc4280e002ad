#pragma once

#include "cli/bake_options.h"

#include <QStringList>

#include <stdexcept>

namespace corvane::cli {

/// A command line that cannot be run as given (exit status 2). The text is
/// one line, without the program name.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Action { bake, recover, help, version };

struct ParsedArguments {
    Action action = Action::bake;
    BakeOptions options;
    QStringList recoverFolders;  ///< --recover: the folders whose unfinished commits to finish
};

/// Reads the arguments after the program name. Options and inputs may mix;
/// "--" ends the options. Values come as "--out DIR", "--out=DIR" or "-oDIR".
/// A repeated --out or --preset keeps the last one. Raises UsageError.
ParsedArguments parseArguments(const QStringList& arguments);

}  // namespace corvane::cli
