#pragma once

// Cooperative cancellation of a bake. A bake that runs under a CancelScope
// stops at the next band boundary of its parallel work once its token is
// cancelled: parallelFor runs no further bands, waits for the ones already
// running and raises BakeCancelled, so nothing of the bake is left running
// when it returns. A bake whose token is never cancelled computes exactly
// what it would without one.

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace corvane {

/// Raised inside a cancelled bake; bakeMap with a token turns it into "no result".
class BakeCancelled : public std::runtime_error {
public:
    BakeCancelled() : std::runtime_error("bake cancelled") {}
};

/// One bake's ticket: cancelled once a later generation has started (or all
/// were cancelled). A default token is never cancelled.
class CancelToken {
public:
    CancelToken() = default;

    bool cancelled() const { return latest_ && latest_->load(std::memory_order_relaxed) != mine_; }

private:
    friend class BakeGenerations;
    CancelToken(std::shared_ptr<const std::atomic<std::uint64_t>> latest, std::uint64_t mine)
        : latest_(std::move(latest)), mine_(mine) {}

    std::shared_ptr<const std::atomic<std::uint64_t>> latest_;
    std::uint64_t mine_ = 0;
};

/// Numbers a series of bakes of which only the latest matters: each new
/// token cancels every earlier one. Any thread may ask for tokens or cancel.
class BakeGenerations {
public:
    /// A token for a new bake; all earlier tokens are cancelled from now on.
    CancelToken next() {
        const std::uint64_t mine = latest_->fetch_add(1, std::memory_order_relaxed) + 1;
        return CancelToken(latest_, mine);
    }
    /// Cancels every token handed out so far.
    void cancelAll() { latest_->fetch_add(1, std::memory_order_relaxed); }

private:
    std::shared_ptr<std::atomic<std::uint64_t>> latest_ = std::make_shared<std::atomic<std::uint64_t>>(0);
};

/// While alive, the pipeline work this thread starts obeys `token`. The
/// token is read through the scope rather than passed to every step, so the
/// steps keep their plain signatures. Scopes nest; the innermost one counts.
class CancelScope {
public:
    explicit CancelScope(const CancelToken& token);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

private:
    const CancelToken* outer_;
};

/// The token of the innermost scope on this thread, or nullptr.
const CancelToken* currentCancelToken();

/// Raises BakeCancelled when this thread's scope has been cancelled.
void throwIfCancelled();

}  // namespace corvane
