/*
 * Keeps a capped list of paths in the settings and announces its changes. Loads and failures
 * reported by the state drive add() and remove(), which write through store(); paths() reads the
 * settings anew each time, so there is no second copy in memory to fall out of step.
 */
#include "ui/shell/recent_files.h"

#include "studio/studio_page_state.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace corvane {

namespace {

const QString kKey = QStringLiteral("recentFiles");

// One spelling per file, so the same file is listed once however it was named.
QString canonical(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

// Characters of a folder shown whole; a longer one keeps its two ends.
constexpr qsizetype kFolderRoom = 48;

}  // namespace

QString recentEntryText(const QString& path) {
    const QFileInfo file(path);
    QString folder = file.absolutePath();
    const QString home = QDir::homePath();
    // The slash after the home path keeps /home/user2 from passing for a folder inside /home/user.
    if (home != QLatin1String("/") && (folder == home || folder.startsWith(home + u'/'))) {
        folder = u'~' + folder.mid(home.size());
    }
    folder = QDir::toNativeSeparators(folder);
    if (folder.size() > kFolderRoom) {
        // (48 - 1) / 2 gives 23 a side, so a cut folder shows 23 + 1 + 23 = 47 characters.
        const qsizetype side = (kFolderRoom - 1) / 2;
        folder = folder.left(side) + u'…' + folder.right(side);
    }
    return file.fileName() + QStringLiteral(" — ") + folder;
}

RecentFiles::RecentFiles(QSettings& settings, StudioPageState& state, QObject* parent) : QObject(parent), settings_(settings) {
    connect(&state, &StudioPageState::fileLoaded, this, &RecentFiles::add);
    connect(&state, &StudioPageState::fileFailed, this, &RecentFiles::remove);
}

QStringList RecentFiles::paths() const { return settings_.value(kKey).toStringList().mid(0, kMostFiles); }

void RecentFiles::add(const QString& path) {
    QStringList paths = this->paths();
    const QString file = canonical(path);
    // Removed first, so loading a listed file again moves it to the front instead of listing it
    // twice.
    paths.removeAll(file);
    paths.prepend(file);
    store(paths.mid(0, kMostFiles));
}

void RecentFiles::remove(const QString& path) {
    QStringList paths = this->paths();
    // A path that isn't listed causes no write and no signal.
    if (paths.removeAll(canonical(path)) > 0) store(paths);
}

void RecentFiles::clear() { store({}); }

void RecentFiles::store(const QStringList& paths) {
    if (paths.isEmpty()) settings_.remove(kKey);
    else settings_.setValue(kKey, paths);
    settings_.sync();
    emit changed();
}

}  // namespace corvane
