#pragma once

// Running work off the interface thread and handing the result back as a
// QFuture. Exceptions keep their type, so a continuation's failure handler
// sees the pipeline's or codec's own error.

#include <QFuture>
#include <QPromise>
#include <QString>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace corvane {

/// Runs `work` on `pool` and returns its future result.
template <class Work>
auto runInBackground(QThreadPool* pool, Work work) -> QFuture<std::invoke_result_t<Work>> {
    using Result = std::invoke_result_t<Work>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    pool->start([promise, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
            } else {
                promise->addResult(work());
            }
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

/// Drops the last references to large values on a pool thread, so that
/// freeing hundreds of megabytes never stalls the interface.
template <class... Values>
void releaseInBackground(QThreadPool* pool, Values&&... values) {
    auto held = std::make_shared<std::tuple<std::decay_t<Values>...>>(std::forward<Values>(values)...);
    pool->start([held = std::move(held)]() mutable { held.reset(); });
}

/// A finished future, for actions that had nothing to wait for.
inline QFuture<void> finishedFuture() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

/// The text of the exception being handled: what() of a standard exception.
/// Call it only inside a catch block or a failure continuation.
QString currentExceptionText();

}  // namespace corvane
