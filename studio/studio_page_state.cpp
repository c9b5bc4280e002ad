#include "studio/studio_page_state.h"
#include "codec/qt_text.h"

#include "codec/map_export.h"
#include "codec/source_file.h"
#include "pipeline/map_pipeline.h"
#include "pipeline/normal_map_guess.h"
#include "pipeline/style_presets.h"
#include "recipe/command_line.h"
#include "recipe/recipe_file.h"
#include "recipe/source_stem.h"
#include "spectral/integrated_surface.h"
#include "studio/background.h"
#include "studio/example_assets.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThreadPool>

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcStudio, "corvane.studio")

constexpr auto kLiveDelay = std::chrono::milliseconds(350);

}  // namespace

// One call of generate: the kinds still to bake and the source they all read.
struct StudioPageState::BakeRun {
    std::vector<MapKind> kinds;
    bool keepsView = false;
    std::uint64_t sourceSerial = 0;  ///< the count of source() the bake reads
    SourceKind kind = SourceKind::image;  ///< how it reads it
    Bytes origin;                    ///< the source as read, of which `source` is made
    bool all = false;
    bool superseded = false;  ///< a new source came in before the bake ended
    std::size_t next = 0;
    std::uint64_t sentEdit = 0;  ///< the settings edit the job in flight was sent with
    DisplayImage source;
    QPromise<void> done;
};

StudioPageState::StudioPageState(StudioServices services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      sourceName_(QStringLiteral("No file loaded")),
      status_(QStringLiteral("Ready.")) {
    for (MapKind kind : kAllMapKinds) settings_[index(kind)] = MapSettings::defaults(kind);
    committed_ = settings_;
    preview_ = new LivePreview(this);
    connect(preview_, &LivePreview::shownChanged, this, &StudioPageState::announce);
}

StudioPageState::~StudioPageState() = default;

StudioPageState::ShownMap StudioPageState::shownMap(MapKind kind) const {
    if (const auto& preview = preview_->shown(); preview && preview->kind == kind) {
        return {&preview->image, preview->fullSize, true, preview->settings};
    }
    const KindOutput& exact = output(kind);
    if (!exact.image) return {};
    return {&*exact.image, QSize(exact.image->width(), exact.image->height()), false, exact.bakedWith};
}

bool StudioPageState::hasAnyMapPixels() const {
    for (const KindOutput& output : outputs_) {
        if (output.pixels) return true;
    }
    return false;
}

QThreadPool* StudioPageState::pool() const { return ioPool(services_.pool); }

void StudioPageState::announce() { emit changed(); }

void StudioPageState::setStatus(const QString& status) {
    status_ = status;
    announce();
}

// ---- Source loading -------------------------------------------------------

QFuture<void> StudioPageState::boot(const QStringList& startFiles) {
    // A preview without its shader is still a working program: any failure leaves it absent.
    try {
        if (services_.shaders) litProgram_ = services_.shaders->load(*services_.assets, QStringLiteral("shaders/lit_preview.frag"));
    } catch (...) {
        qCWarning(lcStudio).noquote() << "The lit preview shader is unavailable:" << currentExceptionText();
        litProgram_.reset();
    }
    const auto firstExample = [this] { return loadAsset(QString::fromUtf8(exampleAssets()[0].path), QStringLiteral("Example · brick colour")); };
    if (startFiles.isEmpty()) return firstExample();
    return whenDone(this, loadFiles(startFiles), [this, firstExample] {
        if (source_) return finishedFuture();
        // The file did not load: the window still opens on something to work
        // with, and still says why the file is not it.
        const QString failure = status_;
        return whenDone(this, firstExample(), [this, failure] {
            if (source_) setStatus(failure);
        });
    });
}

QFuture<void> StudioPageState::loadAsset(const QString& path, const QString& name) {
    std::shared_ptr<AssetStore> assets = services_.assets;
    return loadWith([assets, path] { return assets->read(path); }, name, QFileInfo(path).fileName());
}

QFuture<void> StudioPageState::pickFile() {
    QFuture<void> loaded = whenDone(this, services_.dialogs->openImage(), [this](const std::optional<QString>& chosen) {
        // Cancelled: nothing changes, not even the status.
        if (!chosen) return finishedFuture();
        return loadFile(*chosen);
    });
    return whenFailed(this, loaded, [] { qCWarning(lcStudio) << "Open dialog failed:" << currentExceptionText(); });
}

QFuture<void> StudioPageState::loadFile(const QString& path) { return loadFiles({path}); }

QFuture<void> StudioPageState::loadFiles(const QStringList& paths) {
    if (paths.isEmpty()) return finishedFuture();
    const QString path = paths.front();
    const QString fileName = QFileInfo(path).fileName();
    const qsizetype ignored = paths.size() - 1;
    QString note;
    if (ignored == 1) note = QStringLiteral("1 more file was ignored: one texture opens at a time.");
    else if (ignored > 1) note = QStringLiteral("%1 more files were ignored: one texture opens at a time.").arg(ignored);
    return loadWith([path] { return readSourceFile(path); }, fileName, fileName, path, note);
}

QFuture<void> StudioPageState::loadImage(const QImage& image, const QString& name) {
    // Through the codec like a file, so the same memory check, formats and
    // premultiplication apply: losslessly encoded, without compression.
    return loadWith(
        [image] {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            if (image.isNull() || !image.save(&buffer, "PNG", 100)) throw std::runtime_error("no image to paste");
            return png;
        },
        name, QString());
}

QFuture<void> StudioPageState::loadWith(std::function<QByteArray()> readBytes, const QString& name, const QString& fileName,
                                        const QString& path, const QString& note) {
    setStatus(QStringLiteral("Loading ") + name + QStringLiteral("…"));
    // Loads finish in any order; the one asked for last wins and the others
    // end unseen, failures included.
    const std::uint64_t serial = ++loadSerial_;
    const auto latest = [this, serial] { return serial == loadSerial_; };
    // Reading, decoding and the histogram all run in the background; only the
    // adoption of the finished image touches the state. The check before
    // decoding counts the maps the studio keeps for every kind.
    QFuture<LoadedSource> decoded =
        runInBackground(pool(), [readBytes = std::move(readBytes), budget = services_.memoryBudget, fileName] {
            return decodeSource(readBytes(), budget(kStudioKeptBytesPerPixel), fileName);
        });
    QFuture<void> adopted = whenDone(this, decoded, [this, latest, name, fileName, path, note](LoadedSource source) {
        if (!latest()) {
            releaseInBackground(pool(), std::move(source));
            return finishedFuture();
        }
        // What exported files record as their source: the file as it was read.
        sourceIdentity_ = SourceIdentity{name};
        if (!path.isEmpty()) sourceIdentity_ = identifySource(path).value_or(sourceIdentity_);
        adopt(std::move(source), name, fileName, path, note);
        if (!path.isEmpty()) emit fileLoaded(path);
        return bakeOnOpen_ ? generate(true) : finishedFuture();
    });
    return whenFailed(this, adopted, [this, latest, name, path, note] {
        if (!latest()) return;
        loadFailed(name, currentExceptionText(), note);
        if (!path.isEmpty()) emit fileFailed(path);
    });
}

// The note of a load (files it ignored) follows its status text as a sentence of its own.
static QString withNote(QString status, const QString& note) {
    if (note.isEmpty()) return status;
    if (!status.endsWith(u'.')) status += u'.';
    return status + u' ' + note;
}

void StudioPageState::adopt(LoadedSource loaded, const QString& name, const QString& fileName, const QString& path,
                            const QString& note) {
    std::optional<DisplayImage> previous = std::exchange(source_, std::move(loaded.picture));
    sourceLooksNormal_ = nameSaysNormalMap(fileName.toStdString()) &&
                         pixelsLookLikeNormalMap(source_->rgba.view(), source_->width(), source_->height());
    offeredKind_ = nameSaysDirectX(fileName.toStdString()) ? SourceKind::normalDx : SourceKind::normalGl;
    // The old source's preparation goes with it; this one's starts below.
    releaseInBackground(pool(), std::exchange(prepared_, std::nullopt), std::exchange(preparedFrom_, {}));
    preparedSeam_.reset();
    preparationCache_->clear();
    ++sourceSerial_;
    sourceName_ = name;
    sourcePath_ = path;
    sourceStem_ = sourceStemOf(name, fileName);
    sourceInfo_ = QStringLiteral("%1 × %2 px").arg(source_->width()).arg(source_->height());
    histogram_ = loaded.histogram;
    status_ = withNote(QStringLiteral("Texture loaded. Ready to generate."), note);
    // The maps belong to the old source; every kind's record goes at once.
    releaseInBackground(pool(), std::move(previous), std::exchange(outputs_, {}));
    preview_->forgetSource();
    recycling_.sourceAdopted(static_cast<std::size_t>(source_->width()) * static_cast<std::size_t>(source_->height()));
    view_ = StageView::source;
    // The history belongs to the old source's maps.
    undoSteps_.clear();
    redoSteps_.clear();
    committed_ = settings_;
    committedSource_ = sourceSettings_;
    announce();
    if (sourceSettings_.changesPixels()) ensurePrepared();
}

void StudioPageState::loadFailed(const QString& name, const QString& reason, const QString& note) {
    qCWarning(lcStudio).noquote() << "Could not load" << name << "-" << reason;
    setStatus(withNote(QStringLiteral("Could not load ") + name + QStringLiteral(": ") + reason, note));
}

// ---- Baking ---------------------------------------------------------------

QFuture<void> StudioPageState::generate(bool all) {
    if (all) return startBake(std::vector<MapKind>(kAllMapKinds.begin(), kAllMapKinds.end()), true);
    return startBake({kind_}, false);
}

QFuture<void> StudioPageState::startBake(std::vector<MapKind> kinds, bool all, bool keepsView) {
    if (!source_ || busy_ || kinds.empty()) return finishedFuture();
    // Maps are made from the source as its steps leave it: those come first.
    if (!preparedIsCurrent()) {
        return whenDone(this, ensurePrepared(), [this, kinds = std::move(kinds), all, keepsView]() mutable {
            return startBake(std::move(kinds), all, keepsView);
        });
    }

    auto run = std::make_shared<BakeRun>();
    run->kinds = std::move(kinds);
    run->all = all;
    run->keepsView = keepsView;
    // The whole bake reads this image, even if another source is adopted meanwhile.
    run->source = *bakedSource();
    run->sourceSerial = sourceSerial_;
    run->kind = sourceSettings_.kind;
    run->origin = source_->rgba;
    run->done.start();
    QFuture<void> done = run->done.future();

    busy_ = true;
    recycling_.bakeStarted(all);
    setStatus(all ? QStringLiteral("Generating all maps…")
                  : QStringLiteral("Generating ") + toQString(label(run->kinds.front())) + QStringLiteral("…"));

    if (!run->source.rgba.hasValue()) finishBake(run, QStringLiteral("Exception: Could not read source pixels."));
    else bakeNext(run);
    return done;
}

void StudioPageState::bakeNext(const std::shared_ptr<BakeRun>& run) {
    if (run->next == run->kinds.size()) {
        finishBake(run, std::nullopt);
        return;
    }
    const MapKind kind = run->kinds[run->next++];
    // The job takes the settings as they are now; later edits do not reach it.
    const MapSettings settings = settings_[index(kind)];
    run->sentEdit = edit_;
    // A 16-bit source bakes from its 16-bit pixels, as the command-line baker does.
    const DisplayImage& source = run->source;
    BakeJob job = makeBakeJob(kind, source.pixels(), settings);
    // The bytes and the image are made on the thread that ran the bake, so the
    // interface thread only stores the finished record.
    QFuture<PreparedOutput> prepared =
        services_.worker->run(std::move(job)).then([kind, settings](BakeResult result) {
            return prepareOutput(kind, std::move(result), settings);
        });
    QFuture<void> stored =
        whenDone(this, prepared, [this, run, kind](PreparedOutput output) { store(run, kind, std::move(output)); });
    whenFailed(this, stored, [this, run] { finishBake(run, currentExceptionText()); });
}

void StudioPageState::store(const std::shared_ptr<BakeRun>& run, MapKind kind, PreparedOutput prepared) {
    if (!source_ || !source_->rgba.isSameArray(run->origin)) {
        // A source adopted during the bake cleared the maps; these belong to
        // the old one, so they and the rest of the bake are dropped.
        releaseInBackground(pool(), std::move(prepared));
        run->superseded = true;
        finishBake(run, std::nullopt);
        return;
    }
    KindOutput& output = outputs_[index(kind)];
    if (prepared.imageFailure) {
        // The new bytes are kept beside the previous result and image.
        releaseInBackground(pool(), std::exchange(output.pixels, std::move(prepared.output.pixels)));
        finishBake(run, prepared.imageFailure);
        return;
    }
    releaseInBackground(pool(), std::exchange(output, std::move(prepared.output)));
    bakedSerial_[index(kind)] = run->sourceSerial;
    bakedKind_[index(kind)] = run->kind;
    preview_->exactShown(kind, run->sentEdit);
    if (!run->all) {
        status_ = toQString(label(kind)) + QStringLiteral(" complete. Preview or export PNG.");
        if (view_ == StageView::source && !run->keepsView) view_ = StageView::map;
    }
    announce();
    bakeNext(run);
}

void StudioPageState::finishBake(const std::shared_ptr<BakeRun>& run, std::optional<QString> failure) {
    if (failure) {
        qCWarning(lcStudio).noquote() << "Bake failed:" << *failure;
        setStatus(QStringLiteral("Bake failed: ") + *failure);
    } else if (run->all && !run->superseded) {
        status_ = QStringLiteral("All maps complete. Use the strip above to compare, or export.");
        // The 3D view stays: the material filling in on the shape is what it is open for.
        if (view_ != StageView::view3d) view_ = StageView::map;
        announce();
    }
    releaseInBackground(pool(), std::exchange(run->source, {}), std::exchange(run->origin, {}));
    recycling_.bakeEnded(run->all);
    busy_ = false;
    announce();
    run->done.finish();
    runAskedRebake();
}

void StudioPageState::askRebake(AskedRebake asked) { askedRebake_ = std::max(askedRebake_, asked); }

void StudioPageState::runAskedRebake() {
    std::vector<MapKind> changed;
    for (MapKind kind : kAllMapKinds) {
        if (std::exchange(changedDuringBake_[index(kind)], false)) changed.push_back(kind);
    }
    if (!changed.empty()) rebakeChanged(changed);
    if (busy_) return;  // the asked re-bake follows the one just started
    const AskedRebake asked = std::exchange(askedRebake_, AskedRebake::none);
    if (asked == AskedRebake::none) return;
    // Only a map that differs from the panel is baked again: a request whose
    // values reached the bake that just ended needs nothing more.
    const KindOutput& output = outputs_[index(kind_)];
    const bool stale = output.result ? isStale(kind_) : asked == AskedRebake::preset;
    if (stale) generate(false);
    else if (output.result) preview_->exactShown(kind_, edit_);
}

void StudioPageState::regenerateLive() {
    commitStep();
    scheduleLiveRebake();
}

void StudioPageState::scheduleLiveRebake() {
    if (busy_) {
        askRebake(AskedRebake::live);
        return;
    }
    if (!hasResult(kind_)) return;
    // Every call starts its own timer: a drag released twice bakes at most twice.
    services_.scheduler->singleShot(kLiveDelay, this, [this] {
        if (busy_) askRebake(AskedRebake::live);
        else if (hasResult(kind_)) generate(false);
    });
}

// ---- Presets and reset ----------------------------------------------------

QFuture<void> StudioPageState::applyPreset(int presetIndex) {
    const auto& presets = stylePresets();
    if (presetIndex < 1 || presetIndex > static_cast<int>(presets.size())) return finishedFuture();
    const StylePreset& preset = presets[static_cast<std::size_t>(presetIndex - 1)];
    corvane::applyPreset(preset, settings_[index(kind_)]);
    commitStep();
    // The preset's own bake follows at once; a preview of earlier values would only mislead.
    ++edit_;
    preview_->clear();
    setStatus(toQString(preset.name) + QStringLiteral(" preset applied to ") + toQString(label(kind_)) + QStringLiteral(". Regenerating…"));
    if (!source_) return finishedFuture();
    if (busy_) {
        askRebake(AskedRebake::preset);
        return finishedFuture();
    }
    return generate(false);
}

void StudioPageState::resetKind() {
    settings_[index(kind_)] = MapSettings::defaults(kind_);
    commitStep();
    // No bake follows a reset: the kind's exact map stays on show, as before it.
    ++edit_;
    preview_->clear();
    setStatus(QStringLiteral("Defaults restored for ") + toQString(label(kind_)) + QStringLiteral("."));
}

std::optional<QString> StudioPageState::setExportOptions(const ExportOptions& options) {
    if (const auto problem = namingProblem(options, sourceStem_.toStdString())) {
        return QString::fromStdString(*problem);
    }
    if (const auto problem = exportOptionsProblem(options)) return QString::fromStdString(*problem);
    const bool differs = exportOptions_ != options;
    exportOptions_ = options;
    announce();
    if (differs) emit exportOptionsChanged(exportOptions_);
    return std::nullopt;
}

// ---- Export ---------------------------------------------------------------

QFuture<void> StudioPageState::exportMap() { return exports_.exportMap(); }
QFuture<void> StudioPageState::exportAll() { return exports_.exportAll(); }
QFuture<void> StudioPageState::savePicture(const QImage& picture, const QString& what, const QString& suffix) {
    return exports_.savePicture(picture, what, suffix);
}

// ---- Settings files -------------------------------------------------------

Provenance StudioPageState::exportProvenance(const ExportOptions& options) const {
    // The baked maps' own settings, which may differ from the panel's by now.
    Recipe baked = recipe();
    for (MapKind kind : kAllMapKinds) {
        if (outputs_[index(kind)].pixels) baked[kind] = outputs_[index(kind)].bakedWith;
    }
    baked.exportOptions = optionsThatShapeBytes(options);
    // The source steps as the source the maps read was made with.
    baked.source = prepared_ ? preparedFrom_.settings : SourceSettings{};
    baked.source.kind = sourceSettings_.kind;
    Provenance provenance{sourceIdentity_, recipeJson(baked), prepared_ ? preparedSeam_ : std::nullopt, std::nullopt};
    // As corvane-bake records it: the height map's range, when it was baked from a normal map.
    const KindOutput& height = outputs_[index(MapKind::height)];
    if (height.pixels && isNormalMap(bakedKind_[index(MapKind::height)])) {
        if (const std::optional<DisplayImage> read = bakedSource(); read && read->surface) {
            provenance.heightRange = read->surface->height(height.bakedWith.seamless).range;
        }
    }
    return provenance;
}

Recipe StudioPageState::recipe() const {
    Recipe recipe;
    recipe.settings = settings_;
    recipe.exportOptions = exportOptions_;
    recipe.source = sourceSettings_;
    return recipe;
}

QString StudioPageState::bakeCommandLine() const {
    std::vector<std::string> words{"corvane-bake"};
    for (std::string& word : recipeArguments(recipe())) words.push_back(std::move(word));
    if (!sourcePath_.isEmpty()) words.push_back(sourcePath_.toStdString());
    return QString::fromStdString(shellCommand(words));
}

void StudioPageState::copyCommandLine() {
    QGuiApplication::clipboard()->setText(bakeCommandLine());
    setStatus(sourcePath_.isEmpty() ? QStringLiteral("Command line copied; add the texture to bake at its end.")
                                    : QStringLiteral("Command line copied."));
}

QFuture<void> StudioPageState::saveSettings() {
    const Recipe recipe = this->recipe();
    QFuture<std::optional<QString>> chosen = services_.dialogs->saveSettings(sourceStem_ + toQString(kRecipeSuffix));
    QFuture<void> saved = whenDone(this, chosen, [this, recipe](const std::optional<QString>& path) {
        if (!path) return finishedFuture();
        QFuture<void> written = runInBackground(pool(), [recipe, path = *path] { writeRecipeFile(path, recipe); });
        QFuture<void> shown = whenDone(this, written, [this, path = *path] { setStatus(QStringLiteral("Settings saved to ") + path); });
        return whenFailed(this, shown, [this] { setStatus(QStringLiteral("Could not save settings: ") + currentExceptionText()); });
    });
    return whenFailed(this, saved, [this] { setStatus(QStringLiteral("Could not save settings: ") + currentExceptionText()); });
}

QFuture<void> StudioPageState::openSettings() {
    QFuture<void> opened = whenDone(this, services_.dialogs->openSettings(), [this](const std::optional<QString>& path) {
        if (!path) return finishedFuture();
        const QString name = QFileInfo(*path).fileName();
        QFuture<Recipe> read = runInBackground(pool(), [path = *path] { return readRecipeFile(path); });
        QFuture<void> applied = whenDone(this, read, [this, name](const Recipe& recipe) {
            if (const auto refusal = applyRecipe(recipe, name)) {
                setStatus(QStringLiteral("Could not open settings ") + name + QStringLiteral(": ") + *refusal);
            }
        });
        return whenFailed(this, applied, [this, name] {
            setStatus(QStringLiteral("Could not open settings ") + name + QStringLiteral(": ") + currentExceptionText());
        });
    });
    return whenFailed(this, opened, [this] { setStatus(QStringLiteral("Could not open settings: ") + currentExceptionText()); });
}

std::optional<QString> StudioPageState::applyRecipe(const Recipe& recipe, const QString& name) {
    if (const auto refusal = setExportOptions(recipe.exportOptions)) return refusal;
    commitStep();
    settings_ = recipe.settings;
    const bool sourceChanged = recipe.source != sourceSettings_;
    sourceSettings_ = recipe.source;
    // Its own re-bakes follow; a preview of the values before would only mislead.
    ++edit_;
    preview_->clear();
    commitStep();
    std::vector<MapKind> stale;
    for (MapKind kind : kAllMapKinds) {
        if (hasResult(kind) && (sourceChanged || outputs_[index(kind)].bakedWith != settings_[index(kind)])) stale.push_back(kind);
    }
    setStatus(QStringLiteral("Settings opened from ") + name + (stale.empty() ? QStringLiteral(".") : QStringLiteral(". Regenerating…")));
    if (sourceChanged) rebakeFromNewSource();
    else rebakeChanged(stale);
    return std::nullopt;
}

void StudioPageState::rebakeChanged(const std::vector<MapKind>& kinds, bool keepsView) {
    std::vector<MapKind> stale;
    for (MapKind kind : kinds) {
        if (busy_) changedDuringBake_[index(kind)] = true;
        else if (hasResult(kind) && isStale(kind)) stale.push_back(kind);
    }
    startBake(std::move(stale), false, keepsView);
}

// ---- Undo -----------------------------------------------------------------

void StudioPageState::commitStep() {
    if (settings_ == committed_ && sourceSettings_ == committedSource_) return;
    undoSteps_.push_back({committed_, settings_, committedSource_, sourceSettings_});
    redoSteps_.clear();
    committed_ = settings_;
    committedSource_ = sourceSettings_;
    announce();
}

void StudioPageState::undo() {
    commitStep();
    if (undoSteps_.empty()) return;
    const SettingsStep step = undoSteps_.back();
    undoSteps_.pop_back();
    redoSteps_.push_back(step);
    restoreSettings(step.before, step.sourceBefore, QStringLiteral("Undone"));
}

void StudioPageState::redo() {
    if (!canRedo()) return;
    const SettingsStep step = redoSteps_.back();
    redoSteps_.pop_back();
    undoSteps_.push_back(step);
    restoreSettings(step.after, step.sourceAfter, QStringLiteral("Redone"));
}

void StudioPageState::restoreSettings(const KindSettings& settings, const SourceSettings& source, const QString& verb) {
    std::vector<MapKind> changed;
    for (MapKind kind : kAllMapKinds) {
        if (settings[index(kind)] != settings_[index(kind)]) changed.push_back(kind);
    }
    settings_ = settings;
    committed_ = settings;
    ++edit_;
    preview_->clear();
    if (source != sourceSettings_) {
        // The source changes every map: all re-bake from it.
        sourceSettings_ = source;
        committedSource_ = source;
        setStatus(verb + QStringLiteral(": source settings."));
        rebakeFromNewSource();
        return;
    }
    if (changed.size() == 1) {
        // One kind's change: the panel shows that kind, and its map follows as after a release.
        const MapKind kind = changed.front();
        kind_ = kind;
        if (hasResult(kind)) view_ = StageView::map;
        settingsEdited();  // shown at once, as a slider step is
        setStatus(verb + QStringLiteral(": ") + toQString(label(kind)) + QStringLiteral(" settings."));
        scheduleLiveRebake();
    } else {
        setStatus(verb + QStringLiteral(": settings of every map."));
        rebakeChanged(changed);
    }
}

// ---- Edits from the views -------------------------------------------------

void StudioPageState::selectKind(MapKind kind) {
    // The re-bake that follows a drag bakes the kind selected when it fires,
    // so another kind's preview would never be replaced by its exact map.
    if (kind != kind_) preview_->clear();
    kind_ = kind;
    if (hasResult(kind)) view_ = StageView::map;
    announce();
}

void StudioPageState::setView(StageView view) {
    view_ = view;
    announce();
}

void StudioPageState::toggleView(StageView view) { setView(view_ == view ? StageView::map : view); }

void StudioPageState::setLightPos(QPointF position) {
    lightPos_ = position;
    announce();
}

void StudioPageState::setNumber(double MapSettings::*field, double value) {
    settings_[index(kind_)].*field = value;
    settingsEdited();
    announce();
}

void StudioPageState::setTruth(bool MapSettings::*field, bool value) {
    settings_[index(kind_)].*field = value;
    settingsEdited();
    announce();
}

void StudioPageState::settingsEdited() {
    ++edit_;
    if (!livePreview_ || !source_ || !hasResult(kind_)) return;
    const MapSettings& settings = settings_[index(kind_)];
    // Back at the values of the map on show: that map is the exact picture.
    if (settings == outputs_[index(kind_)].bakedWith) {
        preview_->exactShown(kind_, edit_);
        return;
    }
    std::optional<ExactOcclusion> exactOcclusion;
    const KindOutput& exact = outputs_[index(kind_)];
    if (kind_ == MapKind::ao && exact.pixels && exact.pixels->grey) {
        exactOcclusion = ExactOcclusion{exact.pixels->bytes, exact.pixels->width, exact.pixels->height, exact.bakedWith};
    }
    preview_->request(*bakedSource(), kind_, settings, edit_, std::move(exactOcclusion));
}

// ---- The source's steps ---------------------------------------------------

bool StudioPageState::preparedIsCurrent() const {
    if (preparing_) return false;
    if (!source_ || !sourceSettings_.changesPixels()) return !prepared_;
    return prepared_ && preparedFrom_.origin.isSameArray(source_->rgba) && preparedFrom_.settings == sourceSettings_;
}

bool StudioPageState::isStale(MapKind kind) const {
    return outputs_[index(kind)].bakedWith != settings_[index(kind)] || bakedSerial_[index(kind)] != sourceSerial_ ||
           bakedKind_[index(kind)] != sourceSettings_.kind;
}

QFuture<void> StudioPageState::ensurePrepared() {
    if (!source_) return finishedFuture();
    if (!preparing_ && !sourceSettings_.changesPixels()) {
        // Both steps off: the source itself, and nothing computed.
        if (prepared_) {
            releaseInBackground(pool(), std::exchange(prepared_, std::nullopt), std::exchange(preparedFrom_, {}));
            preparedSeam_.reset();
            ++sourceSerial_;
            announce();
        }
        return finishedFuture();
    }
    if (preparedIsCurrent()) return finishedFuture();
    auto waiter = std::make_shared<QPromise<void>>();
    waiter->start();
    preparedWaiters_.push_back(waiter);
    if (!preparing_) startPreparation();
    return waiter->future();
}

void StudioPageState::startPreparation() {
    struct Made {
        DisplayImage picture;
        std::optional<SeamScores> seam;
    };
    preparing_ = Preparation{source_->rgba, sourceSettings_};
    QFuture<Made> made = runInBackground(pool(), [pixels = source_->pixels(), settings = sourceSettings_, cache = preparationCache_] {
        PreparedSource prepared = prepareSource(pixels, settings, cache.get());
        Made result{imageFromRgba(prepared.pixels.rgba, prepared.pixels.width, prepared.pixels.height, true), prepared.seam};
        result.picture.rgba16 = prepared.pixels.rgba16;
        return result;
    });
    // Whoever waits is answered once the prepared source is current, or when a preparation fails.
    const auto answerWaiters = [this](std::exception_ptr failure) {
        for (const std::shared_ptr<QPromise<void>>& waiter : std::exchange(preparedWaiters_, {})) {
            if (failure) waiter->setException(failure);
            waiter->finish();
        }
    };
    QFuture<void> adopted = whenDone(this, made, [this, answerWaiters](Made result) {
        const Preparation job = *std::exchange(preparing_, std::nullopt);
        if (source_ && source_->rgba.isSameArray(job.origin)) {
            releaseInBackground(pool(), std::exchange(prepared_, std::move(result.picture)));
            preparedSeam_ = result.seam;
            preparedFrom_ = job;
            ++sourceSerial_;
            announce();
        } else {
            releaseInBackground(pool(), std::move(result));
        }
        // The settings (or the source) moved on while it ran, as in a drag: the next one follows.
        if (source_ && sourceSettings_.changesPixels() && !preparedIsCurrent()) {
            startPreparation();
            return;
        }
        if (source_ && !sourceSettings_.changesPixels()) ensurePrepared();  // turned off meanwhile
        answerWaiters(nullptr);
    });
    whenFailed(this, adopted, [this, answerWaiters] {
        preparing_.reset();
        setStatus(QStringLiteral("Could not prepare the source: ") + currentExceptionText());
        answerWaiters(std::make_exception_ptr(std::runtime_error("the source could not be prepared")));
    });
}

void StudioPageState::rebakeFromNewSource() {
    std::vector<MapKind> baked;
    for (MapKind kind : kAllMapKinds) {
        if (hasResult(kind)) baked.push_back(kind);
    }
    whenDone(this, ensurePrepared(), [this, baked] { rebakeChanged(baked, true); });
}

void StudioPageState::setSourceNumber(double SourceSettings::*field, double value) {
    sourceSettings_.*field = value;
    ++edit_;
    announce();
    ensurePrepared();
}

void StudioPageState::setSourceTruth(bool SourceSettings::*field, bool value) {
    sourceSettings_.*field = value;
    ++edit_;
    announce();
    ensurePrepared();
}

std::optional<DisplayImage> StudioPageState::bakedSource() const {
    std::optional<DisplayImage> read = source();
    if (!read) return read;
    const SourceKind kind = sourceSettings_.kind;
    if (!isNormalMap(kind)) {
        read->surface = nullptr;
    } else {
        if (!surface_ || !surfaceFrom_.isSameArray(read->rgba) || surfaceKind_ != kind) {
            // Nothing is computed here: the surface integrates on the first bake that asks.
            surface_ = makeNormalSurface(read->pixels(), kind);
            surfaceFrom_ = read->rgba;
            surfaceKind_ = kind;
        }
        read->surface = surface_;
    }
    return read;
}

void StudioPageState::setSourceKind(SourceKind kind) {
    if (kind == sourceSettings_.kind) return;
    commitStep();
    sourceSettings_.kind = kind;
    ++edit_;
    // The previews' reduced copies were made for the other reading.
    preview_->forgetSource();
    commitStep();
    setStatus(QStringLiteral("Source read as ") + toQString(label(kind)) + QStringLiteral("."));
    rebakeFromNewSource();
}

void StudioPageState::sourceReleased() {
    if (sourceSettings_ == committedSource_) return;
    commitStep();
    rebakeFromNewSource();
}

void StudioPageState::setLivePreview(bool on) {
    if (on == livePreview_) return;
    livePreview_ = on;
    if (!on) preview_->clear();
    announce();
}

}  // namespace corvane
