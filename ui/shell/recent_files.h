#pragma once

#include <QObject>
#include <QStringList>

class QSettings;

namespace corvane {

class StudioPageState;

/// How Open Recent names a file: its name first, then its folder with the
/// home folder as "~" and a long folder cut in the middle ("brick.png — ~/textures/walls").
QString recentEntryText(const QString& path);

/// The files loaded last, most recent first, kept between runs in the
/// settings. It follows the page's loads: a file that loads moves to the
/// front, one that no longer loads is dropped. Examples and pasted images
/// are no files and never listed.
class RecentFiles : public QObject {
    Q_OBJECT

public:
    static constexpr int kMostFiles = 10;

    RecentFiles(QSettings& settings, StudioPageState& state, QObject* parent = nullptr);

    QStringList paths() const;
    void add(const QString& path);
    void remove(const QString& path);
    void clear();

signals:
    void changed();

private:
    void store(const QStringList& paths);

    QSettings& settings_;
};

}  // namespace corvane
