#pragma once

class QMainWindow;

namespace corvane {

class StudioPage;

/// The window's menu bar: File, View and Map, listing the page's actions
/// with their shortcuts. Help goes at the end.
void buildMenuBar(QMainWindow& window, StudioPage& page);

}  // namespace corvane
