#pragma once

// The application library's entry, the only part of it the host sees.

#include "studio/services.h"

#include <QStringList>
#include <QtGlobal>

#include <memory>

#if defined(CORVANE_APP_LIBRARY)
#define CORVANE_APP_EXPORT Q_DECL_EXPORT
#else
#define CORVANE_APP_EXPORT Q_DECL_IMPORT
#endif

class QMainWindow;
class QSettings;

namespace corvane {

class RecentFiles;
class StudioPage;

/// The root of the interface: the title, the dark theme and the one page.
class CORVANE_APP_EXPORT CorvaneApp {
public:
    /// The application's title, also the window's.
    static const char* title();

    /// Themes the application and puts the studio page and its menu bar into `window`.
    /// `dialogs` are the host's native file dialogs; `settings` keeps the
    /// recent files and the export options between runs; the page starts with the first of
    /// `startFiles`, when there are any, instead of the first example.
    CorvaneApp(QMainWindow& window, std::shared_ptr<DialogService> dialogs, std::shared_ptr<QSettings> settings,
               const QStringList& startFiles = {});
    ~CorvaneApp();

    StudioPage& page() const { return *page_; }

private:
    std::shared_ptr<QSettings> settings_;
    StudioPage* page_;
    RecentFiles* recent_;
};

}  // namespace corvane
