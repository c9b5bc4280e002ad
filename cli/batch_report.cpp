/*
 * Words the outcome of each input, for people and for programs. progressLine() and summaryLine()
 * return text without a line break and share shownInput() and durationText(), so names and times
 * look alike in both. ReportFile writes the same InputOutcome as JSON, and its add() does not
 * throw on a failed write but keeps the message for failure(), which the caller must ask for at
 * the end.
 */
#include "cli/batch_report.h"

#include "cli/argument_parser.h"
#include "codec/printable_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>

namespace corvane::cli {

namespace {

std::string printable(const QString& value) { return printableText(value).toStdString(); }

// "10,000": the summary is read by people.
std::string grouped(std::size_t count) {
    const std::string digits = std::to_string(count);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits left, itself included, are a multiple of
        // three: 10000 gets one at i = 2, with three left. Without i > 0, 100000 would start with
        // a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

std::string format(const char* pattern, auto... values) {
    // snprintf cuts anything past 63 characters, and each pattern's conversions must match the
    // types of the values passed.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, values...);
    return buffer;
}

const char* statusName(InputStatus status) {
    switch (status) {
        case InputStatus::baked:
            return "baked";
        case InputStatus::upToDate:
            return "up to date";
        case InputStatus::failed:
            return "failed";
    }
    return "failed";
}

// The most failed names the summary lists; past it, their count alone.
constexpr std::size_t kListedFailures = 10;

}  // namespace

std::string durationText(double seconds) {
    // Written as a negation so that NaN, which fails every comparison, becomes 0 just as negative
    // values do.
    if (!(seconds >= 0)) seconds = 0;
    // From 59.995 on, two decimals would round to "60.00 s"; such a value is rounded to 60 whole
    // seconds instead and reads "1 min 00 s".
    if (seconds < 59.995) return format("%.2f s", seconds);
    const auto whole = static_cast<long long>(std::llround(seconds));
    if (whole < 3600) return format("%lld min %02lld s", whole / 60, whole % 60);
    // Rounding to whole minutes comes before the split, so the minutes part stays below 60: 7170 s
    // gives 7200 / 60 = 120, shown as "2 h 00 min".
    const long long minutes = (whole + 30) / 60;
    return format("%lld h %02lld min", minutes / 60, minutes % 60);
}

std::string shownInput(const QString& input) { return input.isEmpty() ? std::string("''") : printable(input); }

std::string progressLine(std::size_t number, std::size_t total, const InputOutcome& outcome) {
    std::string line;
    line += '[';
    line += std::to_string(number);
    line += '/';
    line += std::to_string(total);
    line += "] ";
    line += shownInput(outcome.input);
    line += ": ";
    switch (outcome.status) {
        case InputStatus::baked:
            line += std::to_string(outcome.mapCount) + (outcome.mapCount == 1 ? " map in " : " maps in ") +
                    durationText(outcome.seconds);
            if (outcome.seam) line += " · seam " + seamText(*outcome.seam);
            break;
        case InputStatus::upToDate:
            line += "up to date";
            break;
        case InputStatus::failed:
            // Escaped only here, to keep the line whole if the reason quotes a name with line
            // breaks; the outcome keeps the raw text, which the report stores.
            line += "failed: " + printableText(outcome.reason);
            break;
    }
    return line;
}

std::string summaryLine(const std::vector<InputOutcome>& outcomes, double seconds) {
    std::size_t baked = 0;
    std::size_t upToDate = 0;
    std::vector<const InputOutcome*> failed;
    for (const InputOutcome& outcome : outcomes) {
        if (outcome.status == InputStatus::baked) ++baked;
        if (outcome.status == InputStatus::upToDate) ++upToDate;
        if (outcome.status == InputStatus::failed) failed.push_back(&outcome);
    }
    // The total counts every outcome, so 3 baked, 6 up to date and 1 failed begins "Baked 3 of 10
    // inputs".
    std::string line = "Baked " + grouped(baked) + " of " + grouped(outcomes.size()) +
                       (outcomes.size() == 1 ? " input in " : " inputs in ") + durationText(seconds);
    if (upToDate > 0) line += "; " + grouped(upToDate) + " up to date";
    if (!failed.empty()) {
        line += "; " + grouped(failed.size()) + " failed";
        if (failed.size() <= kListedFailures) {
            for (std::size_t i = 0; i < failed.size(); ++i) line += (i ? ", " : ": ") + shownInput(failed[i]->input);
        }
    }
    return line;
}

ReportFile::ReportFile(const QString& path) : file_(path) {
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        throw UsageError(QStringLiteral("cannot write the report %1: %2").arg(path, file_.errorString()).toStdString());
    }
}

void ReportFile::add(const InputOutcome& outcome) {
    // The reason key is present for every status, null unless the input failed. Seconds are
    // rounded to milliseconds, so 0.41237 is stored as 0.412.
    QJsonObject line{
        {QStringLiteral("input"), outcome.input},
        {QStringLiteral("outputs"), QJsonArray::fromStringList(outcome.outputs)},
        {QStringLiteral("status"), QLatin1String(statusName(outcome.status))},
        {QStringLiteral("reason"), outcome.status == InputStatus::failed ? QJsonValue(QString::fromStdString(outcome.reason))
                                                                       : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("seconds"), std::round(outcome.seconds * 1000) / 1000},
        {QStringLiteral("peakResidentBytes"), static_cast<double>(outcome.peakResidentBytes)},
    };
    // An input can have its seam scores and still fail while its maps are written, so the status
    // is checked too. Without scores the two keys are absent, not null.
    if (outcome.seam && outcome.status == InputStatus::baked) {
        line.insert(QStringLiteral("seamBefore"), outcome.seam->before);
        line.insert(QStringLiteral("seamAfter"), outcome.seam->after);
    }
    const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    // A write may only fill the buffer and a full disk show up at the flush, so both are checked.
    // The first failure is kept, while later calls still try to write their lines.
    if ((file_.write(bytes) != bytes.size() || !file_.flush()) && failure_.empty()) {
        failure_ = "cannot write the report " + file_.fileName().toStdString() + ": " + file_.errorString().toStdString();
    }
}

}  // namespace corvane::cli
