/*
 * Keeps one token pointer per thread; a scope saves the outer pointer and restores it on
 * destruction, so scopes must end in reverse order.
 */
#include "pipeline/cancel.h"

namespace corvane {

namespace {

thread_local const CancelToken* tToken = nullptr;

}  // namespace

CancelScope::CancelScope(const CancelToken& token) : outer_(tToken) { tToken = &token; }

CancelScope::~CancelScope() { tToken = outer_; }

const CancelToken* currentCancelToken() { return tToken; }

void throwIfCancelled() {
    if (tToken && tToken->cancelled()) throw BakeCancelled();
}

}  // namespace corvane
