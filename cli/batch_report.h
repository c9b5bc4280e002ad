#pragma once

// What a batch tells about its inputs: one progress line each, a closing
// summary, and the machine-readable report (--report), one JSON line each.

#include "pipeline/source_settings.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::cli {

enum class InputStatus { baked, upToDate, failed };

/// How one input of a batch went.
struct InputOutcome {
    QString input;        ///< as the user gave it
    QStringList outputs;  ///< the files it wrote (baked) or has (up to date)
    InputStatus status = InputStatus::baked;
    std::string reason;   ///< one line, for a failure
    int mapCount = 0;
    double seconds = 0;
    std::uint64_t peakResidentBytes = 0;
    std::optional<SeamScores> seam;  ///< when it was made tileable
};

/// An input's name as the lines show it: escaped (printableText), and ''
/// for an empty name, which would otherwise leave its lines without one.
std::string shownInput(const QString& input);

/// "0.41 s", "3 min 05 s", "1 h 02 min".
std::string durationText(double seconds);

/// "[12/10000] brick.png: 6 maps in 0.41 s", "[3/10] brick.png: up to date";
/// made tileable, "… in 0.41 s · seam 4.8 → 1.1".
std::string progressLine(std::size_t number, std::size_t total, const InputOutcome& outcome);

/// "Baked 9,998 of 10,000 inputs in 1 h 02 min; 2 failed: a.png, b.png"; past
/// ten failures their count alone, and the inputs found up to date if any.
std::string summaryLine(const std::vector<InputOutcome>& outcomes, double seconds);

/// The --report file: created (or emptied) before any input is read, then one
/// JSON object per line, flushed as each input ends, so an interrupted batch
/// still tells what it finished.
class ReportFile {
public:
    /// Raises UsageError naming the file when it cannot be written.
    explicit ReportFile(const QString& path);
    void add(const InputOutcome& outcome);
    /// Why a line could not be written (a full disk, say), or empty: a
    /// report with lines missing must not pass for a whole one.
    const std::string& failure() const { return failure_; }

private:
    QFile file_;
    std::string failure_;
};

}  // namespace corvane::cli
