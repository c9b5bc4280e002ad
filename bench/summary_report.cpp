/*
 * Turns the gathered runs into a text report: the machine, a table of times per size, peak memory
 * per kind, then the targets marked met or MISSED. Nothing is measured here; the printing steps
 * look figures up by the name that caseName gives a BakeCase, so a case built here finds its run
 * only under the name it was recorded with. A figure without a run travels as an empty optional
 * and ends as a dash or as a line or table left out.
 */
#include "bench/summary_report.h"

#include "bench/bake_benchmarks.h"
#include "bench/bake_cases.h"

#include <cstdarg>
#include <cstdio>
#include <optional>
#include <vector>

namespace corvane::bench {

namespace {

constexpr double kMB = 1024.0 * 1024.0;

// Declared apart from its body because GCC takes the attribute in this place only on a
// declaration; with it the compiler checks patterns against their arguments.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
    // Longer text is cut to 511 bytes plus the terminator, so a pattern with long names in it may
    // lose its end.
    char buffer[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

// The dash is padded to ten columns like the default pattern, so a missing figure keeps the table
// aligned. A pattern passed in must take exactly one double.
std::string cell(std::optional<double> value, const char* pattern = "%10.1f") {
    return value ? format(pattern, *value) : format("%10s", "-");
}

std::string sizeLabel(int size) { return format("%d × %d", size, size); }

std::string verdict(bool met) { return met ? "met" : "MISSED"; }

// Keeps references to its three arguments, so it must not outlive them; printSummary uses it as a
// temporary.
class Report {
public:
    Report(std::ostream& out, const MachineInfo& machine, const Results& results)
        : out_(out), machine_(machine), results_(results) {}

    void print() {
        printMachine();
        for (int size : kTimedSizes) printTimes(size);
        for (int size : {kPeakSize, kHugeSize}) {
            if (anyPeakOf(size)) printPeaks(size);
        }
        printTargets();
    }

private:
    std::optional<double> ms(const BakeCase& c) const {
        const auto m = results_.find(caseName(c));
        return m ? std::optional(m->milliseconds) : std::nullopt;
    }

    // An empty kind asks for all six together.
    std::optional<double> scalarMs(int size, std::optional<MapKind> kind) const {
        if (kind) return ms({Engine::scalar, size, kind});
        // The six scalar bakes take seconds each, so their sum stands for the chain.
        double sum = 0;
        for (MapKind k : kAllMapKinds) {
            const auto t = ms({Engine::scalar, size, k});
            // One missing kind empties the whole sum, since a partial one would look like a faster
            // chain.
            if (!t) return std::nullopt;
            sum += *t;
        }
        return sum;
    }

    // Both sides are one-thread times, the fast one with the first variant: 1200 ms scalar over
    // 300 ms fast gives 4.0.
    std::optional<double> speedup(int size, std::optional<MapKind> kind) const {
        const auto fast = ms({Engine::fast, size, kind, false, 0});
        const auto scalar = scalarMs(size, kind);
        if (!fast || !scalar) return std::nullopt;
        return *scalar / *fast;
    }

    struct Peak {
        double milliseconds;
        double sourceBytes;
        double growthBytes;
        // For example, a growth of 160 MB over a 64 MB source is 2.5 fields.
        double fields() const { return growthBytes / sourceBytes; }  // a field weighs as much as the source
    };

    std::optional<Peak> peakOf(int size, MapKind kind) const {
        const auto m = results_.find(caseName({Engine::peak, size, kind}));
        // The growth counter marks a usable peak run. Such a run must carry the source size too,
        // because at() throws on a missing key.
        if (!m || !m->counters.count(kPeakOverBaseline)) return std::nullopt;
        return Peak{m->milliseconds, m->counters.at(kSourceBytes), m->counters.at(kPeakOverBaseline)};
    }

    void printMachine() {
        std::string variants;
        for (const auto& v : machine_.variants) variants += (variants.empty() ? "" : ", ") + v;
        out_ << "\nCorvane bake benchmarks: photo-like sources, default settings of each kind\n"
             << "machine: " << machine_.cpuModel << ", " << machine_.hardwareThreads << " hardware threads, "
             << machine_.usableCpus << " usable by this process (pool: " << machine_.poolThreads << " threads)"
             << "; kernel variants " << variants << "; load average at start " << machine_.loadAverage << "\n";
        if (!machine_.mallocTunables.empty()) out_ << "GLIBC_TUNABLES=" << machine_.mallocTunables << "\n";
    }

    // True when any time of this size ran; a filtered run leaves the rest out.
    bool anyTimeOf(int size) const {
        for (Engine engine : {Engine::fast, Engine::scalar}) {
            for (MapKind k : kAllMapKinds) {
                for (bool allCores : {false, true}) {
                    if (ms({engine, size, k, allCores, 0})) return true;
                }
            }
        }
        // Runs of all six kinds in one go have an empty kind and may exist for the other variants
        // too, so these are asked for separately.
        for (int v = 0; v < static_cast<int>(machine_.variants.size()); ++v) {
            if (ms({Engine::fast, size, std::nullopt, true, v}) || ms({Engine::fast, size, std::nullopt, false, v})) return true;
        }
        return false;
    }

    void printTimes(int size) {
        if (!anyTimeOf(size)) return;
        out_ << "\n" << sizeLabel(size) << ", ms per bake (median wall clock)\n" << format("  %-30s", "");
        for (MapKind k : kAllMapKinds) out_ << format("%10s", std::string(name(k)).c_str());
        out_ << format("%10s", "all six") << "\n";

        // Calls value with each kind in turn and then with an empty optional for the "all six"
        // column, so one lambda serves a whole row.
        const auto row = [&](const std::string& label, auto value, const char* pattern = "%10.1f") {
            out_ << format("  %-30s", label.c_str());
            for (MapKind k : kAllMapKinds) out_ << cell(value(std::optional(k)), pattern);
            out_ << cell(value(std::optional<MapKind>()), pattern) << "\n";
        };
        // The lookups with variant 0 below mean this first entry, so the order of
        // machine_.variants must agree with the variant numbers of the cases.
        const std::string widest = machine_.variants.empty() ? "?" : machine_.variants.front();
        const std::string all = format("all %d threads", machine_.poolThreads);
        row("fast " + widest + ", 1 thread", [&](auto k) { return ms({Engine::fast, size, k, false, 0}); });
        row("fast " + widest + ", " + all, [&](auto k) { return ms({Engine::fast, size, k, true, 0}); });
        // Starts at 1 because variant 0 has its rows above. Only the "all six" column is looked up
        // here; the single kinds show dashes.
        for (int v = 1; v < static_cast<int>(machine_.variants.size()); ++v) {
            row("fast " + machine_.variants[static_cast<std::size_t>(v)] + ", " + all,
                [&](auto k) { return k ? std::nullopt : ms({Engine::fast, size, k, true, v}); });
        }
        row("scalar, 1 thread (six: sum)", [&](auto k) { return scalarMs(size, k); });
        // Nine columns and the sign fill the same ten as the other cells.
        row("scalar ÷ fast, 1 thread", [&](auto k) { return speedup(size, k); }, "%9.1f×");
    }

    bool anyPeakOf(int size) const {
        for (MapKind k : kAllMapKinds) {
            if (peakOf(size, k)) return true;
        }
        return false;
    }

    void printPeaks(int size) {
        // Four bytes per pixel, for the source and for a float field alike: 4096² gives 64 MB.
        const double sourceMB = 4.0 * size * size / kMB;
        out_ << "\n" << sizeLabel(size) << ", peak allocated while baking one kind, all cores"
             << format(" (source %.1f MB, one float field %.1f MB; MB = 2^20 bytes)\n", sourceMB, sourceMB);
        double totalMs = 0;
        bool complete = true;
        for (MapKind k : kAllMapKinds) {
            const auto p = peakOf(size, k);
            if (!p) {
                // Without a time for each kind the closing sum is left out.
                complete = false;
                out_ << format("  %-10s -\n", std::string(name(k)).c_str());
                continue;
            }
            totalMs += p->milliseconds;
            // The growth is counted on top of the source, so the source is added back: 64 MB and
            // 160 MB make a peak of 224 MB, 3.50 × the source.
            const double peak = p->sourceBytes + p->growthBytes;
            out_ << format("  %-10s peak %8.1f MB = %.2f × source = source + %.2f fields   (bake %.1f ms)\n",
                           std::string(name(k)).c_str(), peak / kMB, peak / p->sourceBytes, p->fields(),
                           p->milliseconds);
        }
        if (complete) out_ << format("  all six in a row (sum of the bakes above): %.1f ms\n", totalMs);
    }

    void printTargets() {
        out_ << "\nTargets\n";
        const int size = 4096;
        if (const auto t = ms({Engine::fast, size, std::nullopt, true, 0})) {
            out_ << format("  all six kinds of %s on all cores: %.1f ms (target < %.0f ms): %s\n",
                           sizeLabel(size).c_str(), *t, kAllSixBudgetMs, verdict(*t < kAllSixBudgetMs).c_str());
        }
        for (int s : kTimedSizes) {
            if (const auto x = speedup(s, std::nullopt)) {
                out_ << format("  one thread fast vs scalar, all six kinds of %s: %.1f× (target ≥ %.0f×): %s\n",
                               sizeLabel(s).c_str(), *x, kMinSingleThreadSpeedup,
                               verdict(*x >= kMinSingleThreadSpeedup).c_str());
            }
        }
        for (int s : {kPeakSize, kHugeSize}) {
            std::optional<MapKind> worst;
            double worstFields = 0;
            for (MapKind k : kAllMapKinds) {
                const auto p = peakOf(s, k);
                // The first measured kind is taken whatever its figure, even zero; later ones must
                // exceed it, so a tie keeps the earlier kind.
                if (p && (!worst || p->fields() > worstFields)) {
                    worst = k;
                    worstFields = p->fields();
                }
            }
            // No peak run of this size, so there is no verdict to give.
            if (!worst) continue;
            out_ << format("  peak per kind ≤ source + %.0f fields at %s: worst %s, source + %.2f fields: %s\n",
                           kMaxPeakFields, sizeLabel(s).c_str(), std::string(name(*worst)).c_str(), worstFields,
                           verdict(worstFields <= kMaxPeakFields).c_str());
        }
    }

    std::ostream& out_;
    const MachineInfo& machine_;
    const Results& results_;
};

}  // namespace

void printSummary(std::ostream& out, const MachineInfo& machine, const Results& results) {
    Report(out, machine, results).print();
}

}  // namespace corvane::bench
