#pragma once

class QMainWindow;
class QSettings;

namespace corvane {

class RecentFiles;
class StudioPage;

/// The window's menu bar: File, Edit, View, Map and Help, listing the page's
/// actions with their shortcuts. File ▸ Open Recent lists `recent`, when given;
/// File ▸ "Export options…" keeps its choices in `settings`, when given.
void buildMenuBar(QMainWindow& window, StudioPage& page, RecentFiles* recent = nullptr, QSettings* settings = nullptr);

}  // namespace corvane
