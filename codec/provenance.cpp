/*
 * Describes an exported file's origin as compact JSON, and strips a stored description down to the
 * part that can be compared again. QJsonObject keeps its keys sorted, so the bytes depend on the
 * values and not on the order of the inserts.
 */
#include "codec/provenance.h"

#include "product/product_info.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include <sys/stat.h>

namespace corvane {


std::optional<SourceIdentity> identifySource(const QString& path) {
    struct stat status {};
    // stat follows symbolic links, so size and time are the target's while the name below is the
    // link's.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    // Seconds are widened before scaling: 1700000000 s gives 1.7 × 10^18 ns, within the 9.2 ×
    // 10^18 of a signed 64-bit integer.
    return SourceIdentity{QFileInfo(path).fileName(), static_cast<std::int64_t>(status.st_size),
                          static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

QByteArray softwareText() { return QByteArray(product::kName) + ' ' + product::kVersion; }

QByteArray provenanceJson(const Provenance& provenance) {
    QJsonObject source{{QStringLiteral("name"), provenance.source.name}};
    // An empty file, with 0 bytes, still gets its size and time; -1 leaves the name alone.
    if (provenance.source.bytes >= 0) {
        source.insert(QStringLiteral("bytes"), static_cast<double>(provenance.source.bytes));
        // As text: a double holds only 53 bits, and nanoseconds since 1970 need 61.
        source.insert(QStringLiteral("modifiedNs"), QString::number(provenance.source.modifiedNs));
    }
    // A recipe that does not parse as a JSON object is stored as {}.
    const QByteArray recipe = QByteArray::fromStdString(provenance.recipe);
    QJsonObject whole{
        {QStringLiteral("software"), QString::fromLatin1(softwareText())},
        {QStringLiteral("source"), source},
        {QStringLiteral("recipe"), QJsonDocument::fromJson(recipe).object()},
    };
    if (provenance.seam) {
        whole.insert(QStringLiteral("seam"),
                     QJsonObject{{QStringLiteral("before"), provenance.seam->before}, {QStringLiteral("after"), provenance.seam->after}});
    }
    if (provenance.heightRange) whole.insert(QStringLiteral("heightRange"), *provenance.heightRange);
    return QJsonDocument(whole).toJson(QJsonDocument::Compact);
}

QByteArray provenanceInputs(const QByteArray& stored) {
    const QJsonDocument document = QJsonDocument::fromJson(stored);
    const auto measured = {QStringLiteral("seam"), QStringLiteral("heightRange")};
    if (!document.isObject() ||
        std::none_of(measured.begin(), measured.end(), [&](const QString& key) { return document.object().contains(key); })) {
        // With nothing to remove, the stored bytes are returned untouched, not rewritten.
        return stored;
    }
    QJsonObject inputs = document.object();
    // Only top-level keys go, so a recipe setting of the same name would stay.
    for (const QString& key : measured) inputs.remove(key);
    return QJsonDocument(inputs).toJson(QJsonDocument::Compact);
}

std::vector<FileText> provenanceTexts(const Provenance& provenance) {
    return {
        FileText{"Software", softwareText(), false},
        FileText{kProvenanceKeyword, provenanceJson(provenance), true},
    };
}

}  // namespace corvane
