#pragma once

// Drives a StudioPageState as a user would: real assets, the real codec and
// worker, real files in a temporary folder; scripted dialogs, and a worker
// wrapper that records, holds or fails jobs on request.

#include "studio/services.h"
#include "studio/studio_page_state.h"

#include <QFuture>
#include <QPromise>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <ostream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* out) { *out << list.join(" | ").toStdString(); }

namespace corvane::test {

/// Answers dialogs from queues the test fills, and records what was asked.
class ScriptedDialogs : public DialogService {
public:
    /// An answer: a path, nothing (cancelled), or a failure of the dialog itself.
    struct Answer {
        std::optional<QString> path;
        bool fails = false;
    };
    static Answer chosen(const QString& path) { return {path, false}; }
    static Answer cancelled() { return {std::nullopt, false}; }
    static Answer failing() { return {std::nullopt, true}; }

    std::deque<Answer> openAnswers;
    std::deque<Answer> saveAnswers;
    std::deque<Answer> folderAnswers;
    QStringList saveTitles;
    QStringList saveSuggestions;

    QFuture<std::optional<QString>> openImage() override { return answer(openAnswers); }
    QFuture<std::optional<QString>> saveImage(const QString& title, const QString& suggestedName) override {
        saveTitles << title;
        saveSuggestions << suggestedName;
        return answer(saveAnswers);
    }
    QFuture<std::optional<QString>> chooseFolder() override { return answer(folderAnswers); }
    /// Settings files are opened and saved through the same queues as images.
    QFuture<std::optional<QString>> openSettings() override { return answer(openAnswers); }
    QFuture<std::optional<QString>> saveSettings(const QString& suggestedName) override {
        saveTitles << QStringLiteral("Save settings");
        saveSuggestions << suggestedName;
        return answer(saveAnswers);
    }

private:
    static QFuture<std::optional<QString>> answer(std::deque<Answer>& queue);
};

/// The real worker, with a record of every job and optional holds and failures.
class RecordingWorker : public BakeWorker {
public:
    explicit RecordingWorker(std::shared_ptr<BakeWorker> real) : real_(std::move(real)) {}

    QFuture<BakeResult> run(BakeJob job) override;

    std::vector<BakeJob> jobs;
    /// Jobs (counted from 1) that fail instead of baking.
    std::vector<int> failingJobs;
    /// Jobs whose result holds one value whatever its size, so no image can be made of it.
    std::vector<int> malformedJobs;
    /// While set, jobs wait until release() is called.
    bool holdJobs = false;
    void release();
    int heldCount() const { return static_cast<int>(held_.size()); }

private:
    std::shared_ptr<BakeWorker> real_;
    std::vector<std::function<void()>> held_;
};

/// Keeps the timers it is asked for until the test fires them, so tests of
/// what a timer does when it fires do not depend on how fast the machine is.
class ManualScheduler : public Scheduler {
public:
    struct Timer {
        std::chrono::milliseconds delay;
        std::function<void()> action;
    };
    std::vector<Timer> timers;

    void singleShot(std::chrono::milliseconds delay, QObject*, std::function<void()> action) override {
        timers.push_back({delay, std::move(action)});
    }
    /// Fires the oldest waiting timer.
    void fireNext() {
        ASSERT_FALSE(timers.empty());
        auto timer = std::move(timers.front());
        timers.erase(timers.begin());
        timer.action();
    }
};

/// Waits for a future while the event loop runs; fails the test on time-out.
void waitFor(const QFuture<void>& future, int timeoutMs = 20000);
/// Runs the event loop for a while.
void spin(int ms);
/// Runs the event loop until `done` holds; false on time-out. For things that
/// must happen, so that a late timer on a busy machine is not a failure.
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 10000);

/// A state with scripted dialogs and a recording worker, and a temporary folder.
class StudioTest : public ::testing::Test {
protected:
    StudioTest();

    /// A state built from the services as they are now (so a test can replace one first).
    StudioPageState& state();
    /// Loads the first example and waits for it.
    void loadBrick();
    /// Bakes and waits; expects the bake to end with `busy` false.
    void bake(bool all);
    /// Writes an image file into the temporary folder and returns its path.
    QString writeImage(const QString& name, const QByteArray& bytes);
    QString tempPath(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    std::shared_ptr<ScriptedDialogs> dialogs;
    std::shared_ptr<RecordingWorker> worker;
    StudioServices services;
    /// Every status text, in order, as announced.
    QStringList statuses;
    int announcements = 0;

private:
    std::unique_ptr<StudioPageState> state_;
};

}  // namespace corvane::test
