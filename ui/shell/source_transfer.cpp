#include "ui/shell/source_transfer.h"

#include "studio/background.h"
#include "studio/studio_page_state.h"

#include <QImage>
#include <QMimeData>
#include <QUrl>

namespace corvane {

QStringList localFilesIn(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) files << url.toLocalFile();
    }
    return files;
}

bool offersSource(const QMimeData* data) { return data && (!localFilesIn(data).isEmpty() || data->hasImage()); }

QFuture<void> loadSourceFrom(const QMimeData* data, StudioPageState& state) {
    const QStringList files = localFilesIn(data);
    if (!files.isEmpty()) return state.loadFiles(files);
    if (data && data->hasImage()) return state.loadImage(qvariant_cast<QImage>(data->imageData()), QStringLiteral("Pasted image"));
    return finishedFuture();
}

}  // namespace corvane
