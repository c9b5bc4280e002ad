#pragma once

// Running work off the interface thread and handing the result back as a
// QFuture. Exceptions keep their type, so a continuation's failure handler
// sees the pipeline's or codec's own error.

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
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

namespace detail {

// Continuations run on the application object, which outlives every owner,
// and each checks that its owner is still there: Qt 6.4 asserts (in debug
// builds) when a continuation's context object is gone before its future
// finishes, as it is when a page closes during a bake.
inline QObject* interfaceContext() { return QCoreApplication::instance(); }

template <class Step, class... Args>
QFuture<void> runStep(Step& step, Args&&... args) {
    if constexpr (std::is_void_v<std::invoke_result_t<Step&, Args...>>) {
        step(std::forward<Args>(args)...);
        return finishedFuture();
    } else {
        return step(std::forward<Args>(args)...);
    }
}

}  // namespace detail

/// Continues `future` with `step` on the interface thread, unless `owner` is
/// gone by then. `step` takes the future's value (nothing for a void future)
/// and may return a QFuture<void>, which the returned future then waits for.
/// A failure skips `step` and stays on the returned future.
template <class T, class Owner, class Step>
QFuture<void> whenDone(Owner* owner, QFuture<T> future, Step step) {
    QPointer<Owner> alive(owner);
    if constexpr (std::is_void_v<T>) {
        return future
            .then(detail::interfaceContext(),
                  [alive, step = std::move(step)]() mutable { return alive ? detail::runStep(step) : finishedFuture(); })
            .unwrap();
    } else {
        return future
            .then(detail::interfaceContext(),
                  [alive, step = std::move(step)](T value) mutable {
                      return alive ? detail::runStep(step, std::move(value)) : finishedFuture();
                  })
            .unwrap();
    }
}

/// Handles a failure of `future` on the interface thread, unless `owner` is
/// gone by then; call currentExceptionText() inside `handler` for its reason.
template <class Owner, class Handler>
QFuture<void> whenFailed(Owner* owner, QFuture<void> future, Handler handler) {
    QPointer<Owner> alive(owner);
    return future.onFailed(detail::interfaceContext(), [alive, handler = std::move(handler)]() mutable {
        if (alive) handler();
    });
}

/// The text of the exception being handled: what() of a standard exception,
/// its control characters escaped.
/// Call it only inside a catch block or a failure continuation.
QString currentExceptionText();

}  // namespace corvane
