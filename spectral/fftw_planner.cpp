/*
 * Holds the one mutex that all callers of plannerLock share.
 */
#include "spectral/fftw_planner.h"

namespace corvane::spectral_detail {

std::mutex& plannerLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace corvane::spectral_detail
