#pragma once

// {source} in export names, one rule for the window and corvane-bake, so the
// command line the window copies writes the names the window does.

#include <QString>

namespace corvane {

/// The stem of a source shown as `name` and read from a file called
/// `fileName` (empty for none): the file's name without its last extension
/// when the source is shown under that name ("brick.v2.png" → "brick.v2"),
/// otherwise the shown name in lower case with every run of other
/// characters as one '-' ("Example · Brick colour" → "example-brick-colour",
/// ".png" → "png"); "source" when nothing is left.
QString sourceStemOf(const QString& name, const QString& fileName);

/// The stem of a source file called `fileName`, as the window names it when it opens that file.
inline QString fileSourceStem(const QString& fileName) { return sourceStemOf(fileName, fileName); }

}  // namespace corvane
