#include "cli/batch_run.h"

#include "cli/batch_report.h"
#include "cli/output_layout.h"
#include "cli/output_paths.h"
#include "cli/peak_memory.h"
#include "cli/standard_input.h"
#include "cli/stderr_silencer.h"
#include "codec/codec_error.h"
#include "codec/file_set.h"
#include "codec/writers/file_text.h"
#include "codec/image_decoder.h"
#include "codec/map_export.h"
#include "codec/printable_text.h"
#include "codec/writers/map_writer.h"
#include "codec/writers/png_writer.h"
#include "codec/provenance.h"
#include "pipeline/map_pipeline.h"
#include "pipeline/parallel.h"
#include "prepare/prepare_source.h"
#include "spectral/integrated_surface.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <exception>
#include <functional>
#include <future>
#include <new>
#include <optional>
#include <mutex>
#include <sstream>
#include <system_error>
#include <vector>

namespace corvane::cli {

namespace {

constexpr const char* kProgram = "corvane-bake: ";

// A failure already worded for the user; it ends one input only.
class InputFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string text(const QString& value) { return value.toStdString(); }

// User text (file names above all) may hold line breaks and terminal
// controls; every line this tool prints shows them escaped.
std::string printable(const QString& value) { return printableText(value).toStdString(); }

using BakedMap = MapForExport;

// The source as its maps are baked from it: the source steps applied.
PreparedSource prepareInput(const QString& input, const DecodedImage& source, const BakeOptions& options, std::ostream& err) {
    if (!options.source.changesPixels()) return {source.pixels(), std::nullopt};
    const auto start = std::chrono::steady_clock::now();
    PreparedSource prepared;
    try {
        prepared = prepareSource(source.pixels(), options.source);
    } catch (const ThreadStartError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw InputFailure(text(input) + ": source: out of memory");
    } catch (const std::exception& e) {
        throw InputFailure(text(input) + ": source: " + e.what());
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (options.verbose && !options.quiet) {
        err << printable(input) << ": source prepared in " << elapsed.count() << " ms";
        if (prepared.seam) err << ", seam " << seamText(*prepared.seam);
        err << '\n';
    }
    return prepared;
}

// The prepared source read as the options ask (a picture, or a normal map),
// and for a normal map whose height is baked, the height's real range its files record.
std::optional<double> readAsAsked(PreparedSource& prepared, const BakeOptions& options) {
    prepared.pixels = readAs(std::move(prepared.pixels), options.source.kind);
    if (!prepared.pixels.surface || std::ranges::count(options.kinds, MapKind::height) == 0) return std::nullopt;
    return prepared.pixels.surface->height(settingsFor(MapKind::height, options).seamless).range;
}

std::vector<BakedMap> bakeAll(const QString& input, const SourcePixels& source, const BakeOptions& options,
                              std::ostream& err) {
    std::vector<BakedMap> maps;
    for (MapKind kind : options.kinds) {
        const auto start = std::chrono::steady_clock::now();
        try {
            // A 16-bit source bakes from its 16-bit pixels.
            const MapSettings settings = settingsFor(kind, options);
            const BakeResult result = bakeMap(kind, source, settings);
            const bool field = exportReadsField(kind, options.exportOptions, settings.directXGreen);
            maps.push_back({kind, mapBytes(kind, result), field ? result.field() : Field(), source.width, source.height,
                            settings.directXGreen, settings.slopeStrength});
        } catch (const ThreadStartError&) {
            throw;  // the machine's limit, not this input's fault
        } catch (const std::bad_alloc&) {
            throw InputFailure(text(input) + ": " + std::string(label(kind)) + ": out of memory");
        } catch (const std::exception& e) {
            throw InputFailure(text(input) + ": " + std::string(label(kind)) + ": " + e.what());
        }
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (options.verbose && !options.quiet) err << printable(input) << ": " << label(kind) << ' ' << elapsed.count() << " ms\n";
    }
    return maps;
}

// The folders create_directories would make for `folder`, deepest first.
std::vector<std::filesystem::path> missingFolders(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> missing;
    std::error_code error;
    for (std::filesystem::path p = folder; !p.empty() && !std::filesystem::exists(p, error); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    return missing;
}

// Every map of one input, or none: all are staged beside their final names
// and only then renamed into place, so a full disk or any other failure
// leaves the folder's files as they were. `atOnce` maps are encoded and
// staged side by side.
void writeAll(const InputTarget& target, const std::vector<BakedMap>& maps, const SourceForExport& source,
              const ExportOptions& exportOptions, const Provenance& provenance, int atOnce) {
    const std::filesystem::path folder = QFile::encodeName(target.folder).toStdString();
    const std::vector<std::filesystem::path> created = missingFolders(folder);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw InputFailure(text(target.input) + ": cannot create folder " + text(target.folder) + ": " + error.message());
    }
    std::vector<FileSetEntry> files;
    try {
        // The extra files (base colour, packed ORM) are entries of the same set, so they land with the maps or not at all.
        files = planExport(maps, source, exportOptions, sourceStem(target.input), provenance);
    } catch (const CodecError& e) {
        for (const std::filesystem::path& made : created) std::filesystem::remove(made, error);
        throw InputFailure(printable(target.input) + ": " + e.what());
    }
    try {
        writeFileSet(target.folder, files, atOnce);
    } catch (const CodecError& e) {
        // Folders made for this input go too; rmdir leaves any that are not empty.
        for (const std::filesystem::path& made : created) std::filesystem::remove(made, error);
        throw InputFailure(text(target.input) + ": cannot write " + e.what());
    }
}

DecodedImage decodeQuietly(const QString& input, const MemoryBudget& budget) {
    const StderrSilencer silence;
    // A decode beside a write is one of the threads asked for.
    const BusyThread busy;
    if (!isStandardInput(input)) return decodeImageFile(input, budget);
    const QByteArray bytes = readStandardInput(budget.availableBytes);
    try {
        return decodeImageBytes(bytes, budget);
    } catch (const CodecError& e) {
        throw CodecError(input, e.reason());
    }
}

void printHistogram(const QString& input, bool withName, std::ostream& out) {
    const DecodedImage source = decodeQuietly(input, MemoryBudget::ofSystem());
    if (withName) out << printable(input) << ": ";
    const std::array<int, 64> bins = histogram(source.rgba.view());
    for (std::size_t i = 0; i < bins.size(); ++i) out << (i ? " " : "") << bins[i];
    out << '\n';
}

enum class Outcome { succeeded, failed, stopped };

// How one input's work went, with the message of its line when it failed.
struct WorkResult {
    Outcome outcome = Outcome::succeeded;
    std::string message;
};

// Runs one input's work and words its failure. A thread that cannot start
// stops the batch (the later inputs would meet the same limit) and is said at
// once; another failure is said on its input's counted line (OutcomeLog).
WorkResult runWork(const std::function<void()>& work, const QString& input, std::ostream& err) {
    std::string message;
    try {
        work();
        return {};
    } catch (const ThreadStartError& e) {
        err << kProgram << e.what() << '\n';
        return {Outcome::stopped, e.what()};
    } catch (const CodecError& e) {
        // A file's error names it; an empty name is still named.
        message = e.path().isEmpty() && input.isEmpty() ? shownInput(input) + ": " + text(e.reason()) : e.what();
    } catch (const InputFailure& e) {
        message = e.what();
    } catch (const std::bad_alloc&) {
        message = text(input) + ": out of memory";
    } catch (const std::exception& e) {
        message = text(input) + ": " + e.what();
    }
    return {Outcome::failed, message};
}

// The same for work outside a batch's count, whose failure is a line of its own.
Outcome runInput(const std::function<void()>& work, const QString& input, std::ostream& err) {
    const WorkResult result = runWork(work, input, err);
    if (result.outcome == Outcome::failed) err << kProgram << printableText(result.message) << '\n';
    return result.outcome;
}

// The reason of a failure line, without the input's name it starts with.
std::string reasonOf(const std::string& message, const QString& input) {
    const std::string prefix = (input.isEmpty() ? shownInput(input) : text(input)) + ": ";
    return message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Whether every file the input would write exists and was made from this
// source, as it is now, with this recipe.
bool upToDate(const InputTarget& target, const std::vector<PlannedFile>& files, const std::string& recipe) {
    const std::optional<SourceIdentity> source = identifySource(target.input);
    if (!source) return false;
    const QByteArray expected = provenanceJson(Provenance{*source, recipe, std::nullopt, std::nullopt});
    for (const PlannedFile& file : files) {
        const auto stored = readFileText(QDir(target.folder).filePath(file.fileName), kProvenanceKeyword);
        // What the bake measured is no input of it.
        if (!stored || provenanceInputs(*stored) != expected) return false;
    }
    return true;
}

// What one encode in flight holds besides its map, per pixel: the most of
// the map format's writer and, when the set has them, of the extra files'.
std::uint64_t encodeBytesPerPixel(const ExportOptions& options) {
    const MapFileFormat format = fileFormatOf(options);
    int most = mapWriter(format).encodeBytesPerPixel;
    if (options.writesBaseColour() || options.orm) most = std::max(most, mapWriter(extraFileFormat(format)).encodeBytesPerPixel);
    return static_cast<std::uint64_t>(most);
}

// One input's maps on their way to disk, on a thread of their own.
struct PendingWrite {
    InputOutcome outcome;             ///< complete but for its time and memory
    std::chrono::steady_clock::time_point start;
    std::future<void> done;           ///< not valid: no write in progress
    std::uint64_t reservedBytes = 0;  ///< what its encodes may still allocate
};

// Tells how each input went as it ends: its progress line, its report line.
class OutcomeLog {
public:
    OutcomeLog(std::size_t total, const BakeOptions& options, ReportFile* report, std::ostream& err)
        : total_(total), options_(options), report_(report), err_(err) {}

    // A failed input's line is an error: it is said under -q too, counted
    // like the others so a runner that counts lines counts every input. A
    // thread that could not start, which ends the batch, was said already.
    void add(InputOutcome outcome, bool alreadySaid = false) {
        if (!alreadySaid && (!options_.quiet || outcome.status == InputStatus::failed)) {
            err_ << progressLine(outcomes_.size() + 1, total_, outcome) << '\n';
        }
        if (report_) report_->add(outcome);
        outcomes_.push_back(std::move(outcome));
    }

    void summarise(double seconds) const {
        if (!options_.quiet) err_ << summaryLine(outcomes_, seconds) << '\n';
    }

private:
    std::size_t total_;
    const BakeOptions& options_;
    ReportFile* report_;
    std::ostream& err_;
    std::vector<InputOutcome> outcomes_;
};

// Marks `outcome` failed when `result` is not a success; true for a success.
bool noteResult(const WorkResult& result, InputOutcome& outcome) {
    if (result.outcome == Outcome::succeeded) return true;
    outcome.status = InputStatus::failed;
    outcome.reason = reasonOf(result.message, outcome.input);
    outcome.outputs.clear();
    return false;
}

// Inputs of at most this many pixels are baked side by side, one per thread,
// instead of one after another over all threads: a small input's bake and
// write are too short to keep many cores busy, while its decode, its file
// writes and each kind's start hold a single core. At 512² on 5 cores one
// input at a time reached 8.8 files/s against 11.5 for five single-threaded
// processes side by side; at 2048² one input over all cores is as fast.
constexpr std::uint64_t kSideBySidePixels = 1024 * 1024;

// Where the run of inputs from `first` on that are small enough to bake side
// by side ends; by the size their headers claim (a file whose header does not
// tell is not small: it may be large).
std::size_t endOfSmallRun(const std::vector<InputTarget>& targets, std::size_t first) {
    std::size_t end = first;
    for (; end < targets.size(); ++end) {
        const std::optional<QSize> size = claimedImageSize(targets[end].input);
        if (!size || static_cast<std::uint64_t>(size->width()) * static_cast<std::uint64_t>(size->height()) > kSideBySidePixels) break;
    }
    return end;
}

// One input decoded, baked and written on the calling thread; its lines (a
// failure, the -v lines per map) go to `lines`.
struct InputResult {
    InputOutcome outcome;
    Outcome how = Outcome::succeeded;
    std::string lines;
};

// What every input of one batch shares.
struct BatchContext {
    const BakeOptions& options;
    std::string recipe;                  ///< every file records the recipe it was baked with
    std::uint64_t keptBytesPerPixel = 0; ///< what the finished maps of an input hold until written
    std::uint64_t encodeBytesPerPixel = 0; ///< what one encode in flight holds besides

    /// The memory at hand for one input's decode, bake and write, `reserved` bytes aside.
    MemoryBudget budget(std::uint64_t reserved = 0) const {
        MemoryBudget budget = MemoryBudget::ofSystem(keptBytesPerPixel);
        budget.writeBytesPerPixel = encodeBytesPerPixel;
        budget.availableBytes = budget.availableBytes > reserved ? budget.availableBytes - reserved : 0;
        return budget;
    }
};

InputResult bakeInputHere(const InputTarget& target, const BatchContext& batch) {
    const BakeOptions& options = batch.options;
    const auto start = std::chrono::steady_clock::now();
    const std::vector<PlannedFile> files = plannedFiles(options.kinds, options.exportOptions, sourceStem(target.input),
                                                        settingsFor(MapKind::normal, options).directXGreen);
    InputResult result{{target.input, {}, InputStatus::baked, {}, static_cast<int>(files.size()), 0, 0, std::nullopt},
                       Outcome::succeeded, {}};
    InputOutcome& outcome = result.outcome;
    for (const PlannedFile& file : files) outcome.outputs << QDir(target.folder).filePath(file.fileName);
    std::ostringstream lines;
    if (options.update && upToDate(target, files, batch.recipe)) {
        outcome.status = InputStatus::upToDate;
    } else {
        Provenance provenance{identifySource(target.input).value_or(SourceIdentity{QFileInfo(target.input).fileName()}),
                              batch.recipe, std::nullopt, std::nullopt};
        const WorkResult work = runWork(
            [&] {
                std::optional<DecodedImage> source = decodeQuietly(target.input, batch.budget());
                PreparedSource prepared = prepareInput(target.input, *source, options, lines);
                provenance.heightRange = readAsAsked(prepared, options);
                const std::vector<BakedMap> maps = bakeAll(target.input, prepared.pixels, options, lines);
                outcome.seam = prepared.seam;
                provenance.seam = prepared.seam;
                SourceForExport kept;
                if (options.exportOptions.writesBaseColour()) kept = {prepared.pixels.rgba, source->width, source->height};
                source.reset();
                prepared = {};
                writeAll(target, maps, kept, options.exportOptions, provenance, static_cast<int>(maps.size()));
            },
            target.input, lines);
        noteResult(work, outcome);
        result.how = work.outcome;
    }
    outcome.seconds = secondsSince(start);
    result.lines = lines.str();
    return result;
}

// Bakes targets [first, end) side by side on the pipeline's threads, one
// input per thread (an input's own parallel steps take the threads left
// idle), and reports each in input order as soon as those before it are
// done. A peak memory is that of the stretch until the input was reported,
// and so holds what the inputs beside it held. Returns how the run went:
// stopped when a thread could not start.
Outcome bakeSideBySide(const std::vector<InputTarget>& targets, std::size_t first, std::size_t end, const BatchContext& batch,
                       OutcomeLog& log, const PeakMemory& peaks, std::ostream& err) {
    std::vector<std::optional<InputResult>> results(end - first);
    std::mutex reportMutex;
    std::size_t nextToReport = 0;
    std::atomic<bool> stopped{false};
    Outcome worst = Outcome::succeeded;
    // After an input that stopped the batch nothing more is told, as one at a
    // time would not have baked the inputs after it (the others beside it may
    // have met the same limit).
    const auto reportReady = [&] {
        for (; nextToReport < results.size() && results[nextToReport] && worst != Outcome::stopped; ++nextToReport) {
            InputResult& result = *results[nextToReport];
            err << result.lines;
            result.outcome.peakResidentBytes = peaks.take();
            if (result.how != Outcome::succeeded) worst = result.how;
            log.add(std::move(result.outcome), result.how == Outcome::stopped);
        }
    };
    const WorkResult run = runWork(
        [&] {
            parallelFor(end - first, 1, [&](std::size_t begin, std::size_t stop) {
                for (std::size_t i = begin; i < stop; ++i) {
                    // A thread that could not start stops the batch: the inputs after it do not begin.
                    if (stopped) return;
                    InputResult result = bakeInputHere(targets[first + i], batch);
                    if (result.how == Outcome::stopped) stopped = true;
                    const std::lock_guard lock(reportMutex);
                    results[i] = std::move(result);
                    reportReady();
                }
            });
        },
        targets[first].input, err);
    if (run.outcome != Outcome::succeeded) return Outcome::stopped;  // no band ran: the pool could not start
    return stopped ? Outcome::stopped : worst;
}

// Bakes every input in turn. While one input's maps are encoded and written,
// the next input is decoded: the decoder's one core and the writer's idle
// moments (its last bands, each file's write and sync) overlap. Lines still
// come in input order, as a write's outcome is reported before the next
// input's first line. An input's peak memory spans its decode, bake and
// write, and so includes what the input beside it held meanwhile.
bool bakeInputs(const std::vector<InputTarget>& targets, const BakeOptions& options, OutcomeLog& log, std::ostream& err) {
    bool allSucceeded = true;
    bool stopped = false;
    const PeakMemory peaks(!options.reportPath.isEmpty());
    // Notes how a step of `outcome`'s input went; a failure ends the input.
    const auto note = [&](const WorkResult& result, InputOutcome& outcome) {
        allSucceeded &= result.outcome == Outcome::succeeded;
        stopped |= result.outcome == Outcome::stopped;
        return noteResult(result, outcome);
    };
    PendingWrite pending;
    const auto finishPending = [&](std::uint64_t segmentPeak) {
        if (!pending.done.valid()) return;
        InputOutcome& outcome = pending.outcome;
        const WorkResult result = runWork([&] { pending.done.get(); }, outcome.input, err);
        note(result, outcome);
        outcome.seconds = secondsSince(pending.start);
        outcome.peakResidentBytes = std::max(outcome.peakResidentBytes, std::max(segmentPeak, peaks.take()));
        pending.reservedBytes = 0;
        log.add(std::move(outcome), result.outcome == Outcome::stopped);
    };
    // With one thread asked for, each input's maps are written before the
    // next input is read, on the caller's thread.
    const int threads = pipelineThreadCount();
    // The finished maps stay in memory until all are baked: 4 bytes per pixel
    // each, and the float field of each map written at 16 bits.
    std::uint64_t keptBytesPerPixel = 4 * static_cast<std::uint64_t>(options.kinds.size());
    const bool bakedDirectX = settingsFor(MapKind::normal, options).directXGreen;
    for (MapKind kind : options.kinds) keptBytesPerPixel += exportReadsField(kind, options.exportOptions, bakedDirectX) ? 4 : 0;
    // The base colour file is written from the source, which then stays until its write.
    if (options.exportOptions.writesBaseColour()) keptBytesPerPixel += 4;
    // As the files record it: an option that changes none of their bytes is left at its default.
    Recipe made = recipeOf(options);
    made.exportOptions = optionsThatShapeBytes(made.exportOptions);
    const BatchContext batch{options, recipeJson(made), keptBytesPerPixel, encodeBytesPerPixel(options.exportOptions)};
    const std::string& recipe = batch.recipe;
    peaks.take();
    for (std::size_t index = 0; index < targets.size(); ++index) {
        if (stopped) break;
        // Two or more small inputs in a row go side by side.
        if (threads > 1) {
            const std::size_t end = endOfSmallRun(targets, index);
            if (end - index >= 2) {
                finishPending(0);
                if (stopped) break;
                const Outcome run = bakeSideBySide(targets, index, end, batch, log, peaks, err);
                allSucceeded &= run == Outcome::succeeded;
                stopped |= run == Outcome::stopped;
                index = end - 1;
                continue;
            }
        }
        const InputTarget& target = targets[index];
        const auto start = std::chrono::steady_clock::now();
        const std::vector<PlannedFile> files =
            plannedFiles(options.kinds, options.exportOptions, sourceStem(target.input), bakedDirectX);
        // The packed file counts as a map of its own.
        InputOutcome outcome{target.input, {}, InputStatus::baked, {}, static_cast<int>(files.size()), 0, 0, std::nullopt};
        for (const PlannedFile& file : files) outcome.outputs << QDir(target.folder).filePath(file.fileName);
        if (options.update && upToDate(target, files, recipe)) {
            finishPending(0);
            outcome.status = InputStatus::upToDate;
            outcome.seconds = secondsSince(start);
            log.add(std::move(outcome));
            continue;
        }
        // Taken before the read: a source changed meanwhile is baked again next time.
        Provenance provenance{identifySource(target.input).value_or(SourceIdentity{QFileInfo(target.input).fileName()}), recipe, std::nullopt, std::nullopt};
        std::optional<DecodedImage> source;
        std::exception_ptr decodeFailure;
        try {
            // The write in progress may still take what its encodes reserved.
            source = decodeQuietly(target.input, batch.budget(pending.reservedBytes));
        } catch (...) {
            decodeFailure = std::current_exception();
        }
        // The decode ran beside the write before it: that stretch counts for both.
        const std::uint64_t decodePeak = peaks.take();
        finishPending(decodePeak);
        if (stopped) break;
        outcome.peakResidentBytes = decodePeak;
        std::vector<BakedMap> maps;
        PreparedSource prepared;
        std::optional<double> heightRange;
        const bool baked = note(runWork(
                                    [&] {
                                        if (decodeFailure) std::rethrow_exception(decodeFailure);
                                        prepared = prepareInput(target.input, *source, options, err);
                                        heightRange = readAsAsked(prepared, options);
                                        // Everything is baked before anything is written, so a failing bake leaves no files.
                                        maps = bakeAll(target.input, prepared.pixels, options, err);
                                    },
                                    target.input, err),
                                outcome);
        outcome.peakResidentBytes = std::max(outcome.peakResidentBytes, peaks.take());
        outcome.seam = prepared.seam;
        if (!baked) {
            outcome.seconds = secondsSince(start);
            log.add(std::move(outcome), stopped);
            continue;
        }
        // As many encodes at once as memory holds their files and the threads
        // asked for allow, up to one per map.
        const std::uint64_t pixels = static_cast<std::uint64_t>(source->width) * static_cast<std::uint64_t>(source->height);
        const std::uint64_t perEncode = std::max<std::uint64_t>(1, pixels * batch.encodeBytesPerPixel);
        const std::uint64_t mostAtOnce = std::min<std::uint64_t>(maps.size(), static_cast<std::uint64_t>(threads));
        const auto atOnce = static_cast<int>(std::clamp<std::uint64_t>(availableMemoryBytes() / perEncode, 1, std::max<std::uint64_t>(mostAtOnce, 1)));
        // The maps are made: the source's pixels are needed while they are
        // written only for the base colour file.
        SourceForExport kept;
        if (options.exportOptions.writesBaseColour()) kept = {prepared.pixels.rgba, source->width, source->height};
        source.reset();
        prepared = {};
        provenance.seam = outcome.seam;
        provenance.heightRange = heightRange;
        auto write = [target, maps = std::move(maps), kept = std::move(kept), exportOptions = options.exportOptions, provenance,
                      atOnce] {
            // The writing thread is one of the threads asked for, between its encodes too.
            const BusyThread busy;
            writeAll(target, maps, kept, exportOptions, provenance, atOnce);
        };
        const auto finishHere = [&](const WorkResult& result) {
            note(result, outcome);
            outcome.seconds = secondsSince(start);
            outcome.peakResidentBytes = std::max(outcome.peakResidentBytes, peaks.take());
            log.add(std::move(outcome), result.outcome == Outcome::stopped);
        };
        if (threads <= 1) {
            finishHere(runWork(write, target.input, err));
            continue;
        }
        try {
            pending.done = std::async(std::launch::async, std::move(write));
        } catch (const std::system_error& e) {
            finishHere(runWork([&] { throw ThreadStartError(1, e); }, target.input, err));
            continue;
        }
        pending.outcome = std::move(outcome);
        pending.start = start;
        pending.reservedBytes = perEncode * static_cast<std::uint64_t>(atOnce);
    }
    finishPending(0);
    return allSucceeded;
}

std::vector<InputTarget> targetsOf(const BakeOptions& options) {
    std::vector<InputTarget> mine;
    for (InputTarget& target : allTargets(options)) {
        if (inShard(target.input, options.shard)) mine.push_back(std::move(target));
    }
    return mine;
}

}  // namespace

int runBatch(const BakeOptions& options, std::ostream& out, std::ostream& err) {
    setPipelineThreadCount(options.threads);
    if (!options.quiet) {
        // One write per line: the notice comes from the writing thread, between progress lines.
        setFolderNotice([&err](const QString& line) { err << std::string(kProgram) + printable(line) + '\n' << std::flush; });
    }
    bool allSucceeded = true;
    if (options.histogramOnly) {
        const bool withNames = options.inputs.size() > 1;
        for (const QString& input : options.inputs) {
            if (!inShard(input, options.shard)) continue;
            const Outcome outcome = runInput([&] { printHistogram(input, withNames, out); }, input, err);
            allSucceeded &= outcome == Outcome::succeeded;
            if (outcome == Outcome::stopped) break;
        }
    } else {
        const auto start = std::chrono::steady_clock::now();
        const std::vector<InputTarget> targets = targetsOf(options);
        std::optional<ReportFile> report;
        if (!options.reportPath.isEmpty()) report.emplace(options.reportPath);
        OutcomeLog log(targets.size(), options, report ? &*report : nullptr, err);
        allSucceeded = bakeInputs(targets, options, log, err);
        log.summarise(secondsSince(start));
        if (report && !report->failure().empty()) {
            err << kProgram << printableText(report->failure()) << '\n';
            allSucceeded = false;
        }
    }
    setFolderNotice({});
    out.flush();
    return allSucceeded ? 0 : 1;
}

}  // namespace corvane::cli
