/*
 * Uses the file's own base name when the source is shown under its file name, otherwise reduces
 * the shown name to a lower-case slug.
 */
#include "recipe/source_stem.h"

#include <QFileInfo>

namespace corvane {

QString sourceStemOf(const QString& name, const QString& fileName) {
    if (!fileName.isEmpty() && name == fileName) {
        const QString stem = QFileInfo(fileName).completeBaseName();
        // ".png" has an empty base name, so it goes on to the slug.
        if (!stem.isEmpty()) return stem;
    }
    QString stem;
    for (const QChar c : name.toLower()) {
        if (c.isLetterOrNumber()) stem += c;
        else if (!stem.isEmpty() && !stem.endsWith(u'-')) stem += u'-';
    }
    while (stem.endsWith(u'-')) stem.chop(1);
    return stem.isEmpty() ? QStringLiteral("source") : stem;
}

}  // namespace corvane
