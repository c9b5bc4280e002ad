#pragma once

// What the benchmarks that drive the real window share: a process set up as
// the window's own, dialogs that answer nothing, and event-loop waits.

#include "studio/services.h"

#include <functional>

namespace corvane::bench {

/// Before the QApplication: the window's core OpenGL profile, and pipeline
/// threads for the CPUs this process may use, as the window sets them.
void prepareWindowProcess();

/// Every dialog answers as if cancelled.
class NoDialogs : public DialogService {
public:
    QFuture<std::optional<QString>> openImage() override;
    QFuture<std::optional<QString>> saveImage(const QString&, const QString&) override;
    QFuture<std::optional<QString>> chooseFolder() override;
    QFuture<std::optional<QString>> openSettings() override;
    QFuture<std::optional<QString>> saveSettings(const QString&) override;
};

/// Runs events in slices of `sliceMs` until `done`; false after `timeoutMs`.
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 600000, int sliceMs = 5);

/// Runs the event loop for `ms` without polling, so the thread sleeps between events.
void spinFor(int ms);

}  // namespace corvane::bench
