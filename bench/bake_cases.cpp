/*
 * Turns a case into its slash-separated name from engine, size and kind; only the fast engine
 * appends thread count and kernel variant, so those two fields cannot tell scalar or peak cases
 * apart.
 */
#include "bench/bake_cases.h"

#include "pipeline/kernels.h"

namespace corvane::bench {

std::string caseName(const BakeCase& c) {
    const std::string size = std::to_string(c.size);
    const std::string kind = c.kind ? std::string(name(*c.kind)) : "all-six";
    switch (c.engine) {
        case Engine::fast:
            return "fast/" + size + "/" + kind + (c.allCores ? "/all-cores/" : "/1-thread/") +
                   kernels::available(c.variant).name;
        case Engine::scalar:
            return "scalar/" + size + "/" + kind;
        case Engine::peak:
            return "peak/" + size + "/" + kind;
    }
    return {};
}

}  // namespace corvane::bench
