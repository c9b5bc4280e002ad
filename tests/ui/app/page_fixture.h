#pragma once

// A real studio page in a real window, with scripted dialogs and the
// recording worker of the studio tests.

#include "tests/studio/studio_fixture.h"

#include "studio/studio_page_state.h"
#include "ui/shell/studio_page.h"

#include <QMainWindow>
#include <QTemporaryDir>

#include <memory>

namespace corvane::test {

class PageTest : public ::testing::Test {
protected:
    PageTest();
    ~PageTest() override;

    /// The page, created on first use (so a test can change the services first) and shown.
    StudioPage& page();
    StudioPageState& state() { return page().state(); }
    /// Waits until the first example has loaded.
    void waitForFirstSource();
    void bake(bool all);
    /// Saves a picture of the whole window under the test-artefact folder.
    QString saveScreenshot(const QString& name);

    std::shared_ptr<ScriptedDialogs> dialogs;
    std::shared_ptr<RecordingWorker> worker;
    StudioServices services;
    QMainWindow window;
    QTemporaryDir tempDir;

private:
    StudioPage* page_ = nullptr;
};

}  // namespace corvane::test
