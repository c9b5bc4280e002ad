/*
 * Builds the window and services behind the page tests and waits for the page's asynchronous work.
 * The constructor puts scripted dialogs, an off-screen shader loader and a recording worker into
 * the services. page() then makes the page from them once, and the waiting and baking helpers go
 * through it, so a service has to be changed before the first such call.
 */
#include "tests/ui/app/page_fixture.h"

#include "ui/stage/lit/lit_shader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>

namespace corvane::test {

PageTest::PageTest() {
    dialogs = std::make_shared<ScriptedDialogs>();
    services = defaultStudioServices(dialogs);
    services.shaders = std::make_shared<stage::OffscreenShaderLoader>();
    // Wraps the default worker, so it must be made before services.worker is overwritten with it.
    worker = std::make_shared<RecordingWorker>(services.worker);
    services.worker = worker;
    window.resize(1280, 800);
    window.setMinimumSize(1024, 680);
}

PageTest::~PageTest() = default;

StudioPage& PageTest::page() {
    if (!page_) {
        // The window takes ownership as parent, so page_ is not deleted here.
        page_ = new StudioPage(services, &window);
        window.setCentralWidget(page_);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    return *page_;
}

void PageTest::waitForFirstSource() {
    QElapsedTimer timer;
    timer.start();
    while (!page().state().source() && timer.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(page().state().source().has_value());
    QCoreApplication::processEvents();
}

void PageTest::bake(bool all) {
    waitFor(state().generate(all));
    EXPECT_FALSE(state().busy());
}

QString PageTest::saveScreenshot(const QString& name) {
    QDir().mkpath(QStringLiteral(CORVANE_TEST_ARTIFACTS));
    const QString path = QStringLiteral(CORVANE_TEST_ARTIFACTS "/") + name;
    QCoreApplication::processEvents();
    window.grab().save(path);
    return path;
}

}  // namespace corvane::test
