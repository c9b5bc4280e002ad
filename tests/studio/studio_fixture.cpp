/*
 * Gives studio tests dialogs, a worker and an event loop under their control. The StudioTest
 * constructor wraps the default worker in a recording one, and state() builds the page state from
 * those services on first use. Loads and bakes return futures, which waitFor sees through by
 * running the event loop on the calling thread.
 */
#include "tests/studio/studio_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

namespace corvane::test {

// The returned future is already finished, so a scripted dialog never keeps the test waiting. An
// empty queue fails the test, then answers like a cancelled dialog so that the caller can go on.
QFuture<std::optional<QString>> ScriptedDialogs::answer(std::deque<Answer>& queue) {
    QPromise<std::optional<QString>> promise;
    promise.start();
    if (queue.empty()) {
        ADD_FAILURE() << "a dialog was opened that the test did not expect";
        promise.addResult(std::nullopt);
    } else {
        const Answer next = queue.front();
        queue.pop_front();
        if (next.fails) promise.setException(std::make_exception_ptr(std::runtime_error("the dialog could not be shown")));
        else promise.addResult(next.path);
    }
    promise.finish();
    return promise.future();
}

QFuture<BakeResult> RecordingWorker::run(BakeJob job) {
    jobs.push_back(job);
    // Taken after the push, so the first job is 1 and held jobs use up numbers too. Failing and
    // malformed jobs are picked out before holdJobs is looked at, so they are never held.
    const int number = static_cast<int>(jobs.size());
    if (std::find(failingJobs.begin(), failingJobs.end(), number) != failingJobs.end()) {
        QPromise<BakeResult> promise;
        promise.start();
        promise.setException(std::make_exception_ptr(std::runtime_error("injected failure")));
        promise.finish();
        return promise.future();
    }
    if (std::find(malformedJobs.begin(), malformedJobs.end(), number) != malformedJobs.end()) {
        return real_->run(std::move(job)).then([](const BakeResult& result) {
            return BakeResult(result.width(), result.height(), Field(std::vector<float>{0.5f}));
        });
    }
    if (!holdJobs) return real_->run(std::move(job));
    // Shared because std::function needs a copyable callable and a QPromise can only be moved.
    auto promise = std::make_shared<QPromise<BakeResult>>();
    promise->start();
    held_.push_back([this, promise, job = std::move(job)]() mutable {
        real_->run(std::move(job)).then([promise](BakeResult result) {
            promise->addResult(std::move(result));
            promise->finish();
        });
    });
    return promise->future();
}

void RecordingWorker::release() {
    // Moved out first: a started job may lead to another run() while holdJobs is still set, and
    // that call appends to held_, which would invalidate this loop.
    auto held = std::move(held_);
    held_.clear();
    for (auto& start : held) start();
}

void waitFor(const QFuture<void>& future, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!future.isFinished()) {
        if (timer.elapsed() > timeoutMs) {
            ADD_FAILURE() << "timed out waiting for an action";
            return;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // One more pass delivers events posted as the future finished, before the test looks at the
    // outcome.
    QCoreApplication::processEvents();
}

void spin(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
}

bool spinUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

StudioTest::StudioTest() {
    dialogs = std::make_shared<ScriptedDialogs>();
    services = defaultStudioServices(dialogs);
    worker = std::make_shared<RecordingWorker>(services.worker);
    services.worker = worker;
}

StudioPageState& StudioTest::state() {
    if (!state_) {
        state_ = std::make_unique<StudioPageState>(services);
        QObject::connect(state_.get(), &StudioPageState::changed, [this] {
            ++announcements;
            // A repeat of the last status is counted but not listed: A, A, B gives three
            // announcements and two texts.
            if (statuses.isEmpty() || statuses.back() != state_->status()) statuses << state_->status();
        });
    }
    return *state_;
}

void StudioTest::loadBrick() {
    waitFor(state().loadAsset(QStringLiteral("assets/examples/2d/brick_colour.png"), QStringLiteral("Example · Brick colour")));
    ASSERT_TRUE(state().source().has_value());
}

void StudioTest::bake(bool all) {
    waitFor(state().generate(all));
    EXPECT_FALSE(state().busy());
}

QString StudioTest::writeImage(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

}  // namespace corvane::test
