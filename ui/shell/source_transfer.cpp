#include "ui/shell/source_transfer.h"

#include "codec/formats/image_format.h"
#include "studio/background.h"
#include "studio/studio_page_state.h"

#include <QFile>
#include <QFileInfo>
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

bool looksLikeASource(const QString& path) {
    const QFileInfo info(path);
    // Not a FIFO or a device either: reading one could wait forever.
    if (!info.isFile()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // Every signature and header a format is told by lies within its first bytes.
    constexpr qint64 kHeadBytes = 64 * 1024;
    const ImageFormat* format = findImageFormat({file.read(kHeadBytes), info.fileName()});
    return format && format->refusal.isEmpty();
}

bool offersSource(const QMimeData* data) { return data && (!localFilesIn(data).isEmpty() || data->hasImage()); }

QFuture<void> loadSourceFrom(const QMimeData* data, StudioPageState& state) {
    const QStringList files = localFilesIn(data);
    if (!files.isEmpty()) return state.loadFiles(files);
    if (data && data->hasImage()) return state.loadImage(qvariant_cast<QImage>(data->imageData()), QStringLiteral("Pasted image"));
    return finishedFuture();
}

}  // namespace corvane
