#pragma once

// What a drag or the clipboard hands the window as a new source: local files
// (by URL) or image data.

#include <QFuture>
#include <QStringList>

class QMimeData;

namespace corvane {

class StudioPageState;

/// The local files among the URLs of `data`, in their order.
QStringList localFilesIn(const QMimeData* data);

/// Whether the codec would read `path` as a source, told from its name and
/// its first bytes alone (a drag cannot wait for a decode): a regular file
/// of a format the codec reads and does not refuse.
bool looksLikeASource(const QString& path);

/// Whether `data` holds something to load: a local file, or image data.
bool offersSource(const QMimeData* data);

/// Loads what `data` holds: the first local file (a file's own name and
/// format beat any image data beside it), else the image data as "Pasted image".
QFuture<void> loadSourceFrom(const QMimeData* data, StudioPageState& state);

}  // namespace corvane
