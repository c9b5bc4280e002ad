#include "studio/studio_page_state.h"
#include "codec/qt_text.h"

#include "codec/atomic_file.h"
#include "codec/png_encoder.h"
#include "pipeline/map_pipeline.h"
#include "pipeline/style_presets.h"
#include "studio/background.h"
#include "studio/example_assets.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThreadPool>

#include <stdexcept>
#include <utility>
#include <vector>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcStudio, "corvane.studio")

constexpr auto kLiveDelay = std::chrono::milliseconds(350);

// Continuations run on the application object, which outlives every page
// state, and each checks that its state is still there: Qt 6.4 asserts (in
// debug builds) when a continuation's context object is gone before its
// future finishes, as it is when a page closes during a bake.
QObject* continuations() { return QCoreApplication::instance(); }

QByteArray readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) throw std::runtime_error(file.errorString().toStdString());
    return bytes;
}

// A finished map on its way to the interface thread.
struct PreparedMap {
    BakeResult result;
    MapPixels pixels;
};

}  // namespace

// One call of generate: the kinds still to bake and the source they all read.
struct StudioPageState::BakeRun {
    std::vector<MapKind> kinds;
    bool all = false;
    std::size_t next = 0;
    DisplayImage source;
    QPromise<void> done;
};

// One call of exportAll: how far it got through the kinds.
struct ExportAllRun {
    QString folder;
    int next = 0;
    int count = 0;
    QPromise<void> done;
};

StudioPageState::StudioPageState(StudioServices services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      sourceName_(QStringLiteral("No file loaded")),
      status_(QStringLiteral("Ready.")) {
    for (MapKind kind : kAllMapKinds) settings_[index(kind)] = MapSettings::defaults(kind);
}

StudioPageState::~StudioPageState() = default;

bool StudioPageState::hasAnyMapPixels() const {
    for (const auto& pixels : mapPixels_) {
        if (pixels) return true;
    }
    return false;
}

QThreadPool* StudioPageState::pool() const { return services_.pool ? services_.pool : QThreadPool::globalInstance(); }

void StudioPageState::announce() { emit changed(); }

void StudioPageState::setStatus(const QString& status) {
    status_ = status;
    announce();
}

// ---- Source loading -------------------------------------------------------

QFuture<void> StudioPageState::boot() {
    // A preview without its shader is still a working program: any failure leaves it absent.
    try {
        if (services_.shaders) litProgram_ = services_.shaders->load(*services_.assets, QStringLiteral("shaders/lit_preview.frag"));
    } catch (...) {
        litProgram_.reset();
    }
    return loadAsset(QString::fromUtf8(exampleAssets()[0].path), QStringLiteral("Example · brick colour"));
}

QFuture<void> StudioPageState::loadAsset(const QString& path, const QString& name) {
    std::shared_ptr<AssetStore> assets = services_.assets;
    return loadWith([assets, path] { return assets->read(path); }, name);
}

QFuture<void> StudioPageState::pickFile() {
    return services_.dialogs->openImage()
        .then(continuations(),
              [this, alive = alive()](const std::optional<QString>& chosen) {
                  // Cancelled: nothing changes, not even the status.
                  if (!alive || !chosen) return finishedFuture();
                  const QString path = *chosen;
                  return loadWith([path] { return readWholeFile(path); }, QFileInfo(path).fileName());
              })
        .unwrap()
        .onFailed(continuations(), [] { qCWarning(lcStudio) << "Open dialog failed:" << currentExceptionText(); });
}

QFuture<void> StudioPageState::loadWith(std::function<QByteArray()> readBytes, const QString& name) {
    setStatus(QStringLiteral("Loading ") + name + QStringLiteral("…"));
    // Reading, decoding and the histogram all run in the background; only the
    // adoption of the finished image touches the state.
    return runInBackground(pool(), [readBytes = std::move(readBytes)] { return decodeSource(readBytes()); })
        .then(continuations(),
              [this, alive = alive(), name](LoadedSource source) {
                  if (alive) adopt(std::move(source), name);
              })
        .onFailed(continuations(), [this, alive = alive(), name] {
            if (alive) loadFailed(name, currentExceptionText());
        });
}

void StudioPageState::adopt(LoadedSource loaded, const QString& name) {
    std::optional<DisplayImage> previous = std::exchange(source_, std::move(loaded.picture));
    sourceName_ = name;
    sourceInfo_ = QStringLiteral("%1 × %2 px").arg(source_->width()).arg(source_->height());
    histogram_ = loaded.histogram;
    status_ = QStringLiteral("Texture loaded. Ready to generate.");
    // The maps belong to the old source; all eighteen values go at once.
    releaseInBackground(pool(), std::move(previous), std::exchange(results_, {}), std::exchange(mapImages_, {}),
                        std::exchange(mapPixels_, {}));
    view_ = StageView::source;
    announce();
}

void StudioPageState::loadFailed(const QString& name, const QString& reason) {
    qCWarning(lcStudio).noquote() << "Could not load" << name << "-" << reason;
    setStatus(QStringLiteral("Could not load ") + name + QStringLiteral(": ") + reason);
}

// ---- Baking ---------------------------------------------------------------

QFuture<void> StudioPageState::generate(bool all) {
    if (!source_ || busy_) return finishedFuture();

    auto run = std::make_shared<BakeRun>();
    if (all) run->kinds.assign(kAllMapKinds.begin(), kAllMapKinds.end());
    else run->kinds.push_back(kind_);
    run->all = all;
    // The whole bake reads this image, even if another source is adopted meanwhile.
    run->source = *source_;
    run->done.start();
    QFuture<void> done = run->done.future();

    busy_ = true;
    setStatus(all ? QStringLiteral("Generating all maps…") : QStringLiteral("Generating ") + toQString(label(kind_)) + QStringLiteral("…"));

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
    BakeJob job = makeBakeJob(kind, run->source.rgba, run->source.width(), run->source.height(), settings_[index(kind)]);
    QThreadPool* workers = pool();
    services_.worker->run(std::move(job))
        .then(workers,
              [kind](BakeResult result) {
                  MapPixels pixels{mapBytes(kind, result), result.width(), result.height()};
                  return PreparedMap{std::move(result), std::move(pixels)};
              })
        .then(continuations(),
              [this, alive = alive(), run, kind, workers](PreparedMap prepared) {
                  if (!alive) return finishedFuture();
                  // The bytes are stored before the image exists, so a failure to make the
                  // image leaves the new bytes beside the previous image.
                  releaseInBackground(workers, std::exchange(mapPixels_[index(kind)], prepared.pixels));
                  const MapPixels pixels = prepared.pixels;
                  return runInBackground(workers, [pixels] { return imageFromRgba(pixels.rgba, pixels.width, pixels.height); })
                      .then(continuations(), [this, alive, run, kind, prepared = std::move(prepared)](DisplayImage image) mutable {
                          if (alive) installMap(run, kind, std::move(prepared.result), std::move(image));
                      });
              })
        .unwrap()
        .onFailed(continuations(), [this, alive = alive(), run] {
            if (alive) finishBake(run, currentExceptionText());
        });
}

void StudioPageState::installMap(const std::shared_ptr<BakeRun>& run, MapKind kind, BakeResult result, DisplayImage image) {
    const int i = index(kind);
    releaseInBackground(pool(), std::exchange(mapImages_[i], std::move(image)), std::exchange(results_[i], std::move(result)));
    if (!run->all) {
        status_ = toQString(label(kind)) + QStringLiteral(" complete. Preview or export PNG.");
        if (view_ == StageView::source) view_ = StageView::map;
    }
    announce();
    bakeNext(run);
}

void StudioPageState::finishBake(const std::shared_ptr<BakeRun>& run, std::optional<QString> failure) {
    if (failure) {
        qCWarning(lcStudio).noquote() << "Bake failed:" << *failure;
        setStatus(QStringLiteral("Bake failed: ") + *failure);
    } else if (run->all) {
        status_ = QStringLiteral("All maps complete. Use the strip above to compare, or export.");
        view_ = StageView::map;
        announce();
    }
    releaseInBackground(pool(), std::exchange(run->source, {}));
    busy_ = false;
    announce();
    run->done.finish();
}

void StudioPageState::regenerateLive() {
    if (!results_[index(kind_)] || busy_) return;
    // Every call starts its own timer: a drag released twice bakes at most twice.
    services_.scheduler->singleShot(kLiveDelay, this, [this] {
        if (busy_ || !results_[index(kind_)]) return;
        generate(false);
    });
}

// ---- Presets and reset ----------------------------------------------------

QFuture<void> StudioPageState::applyPreset(int presetIndex) {
    const auto& presets = stylePresets();
    if (presetIndex < 1 || presetIndex > static_cast<int>(presets.size())) return finishedFuture();
    const StylePreset& preset = presets[static_cast<std::size_t>(presetIndex - 1)];
    corvane::applyPreset(preset, settings_[index(kind_)]);
    setStatus(toQString(preset.name) + QStringLiteral(" preset applied to ") + toQString(label(kind_)) + QStringLiteral(". Regenerating…"));
    if (!source_) return finishedFuture();
    return generate(false);
}

void StudioPageState::resetKind() {
    settings_[index(kind_)] = MapSettings::defaults(kind_);
    setStatus(QStringLiteral("Defaults restored for ") + toQString(label(kind_)) + QStringLiteral("."));
}

// ---- Export ---------------------------------------------------------------

QFuture<void> StudioPageState::exportMap() {
    const MapKind kind = kind_;
    if (!mapPixels_[index(kind)] || !results_[index(kind)]) return finishedFuture();
    // The bytes stored now are the ones written, whatever a bake does meanwhile.
    const MapPixels pixels = *mapPixels_[index(kind)];
    const QString title = QStringLiteral("Export ") + toQString(label(kind));
    return services_.dialogs->saveImage(title, toQString(fileStem(kind)) + QStringLiteral(".png"))
        .then(continuations(),
              [this, alive = alive(), kind, pixels](const std::optional<QString>& chosen) {
                  if (!alive || !chosen) return finishedFuture();
                  const QString path = *chosen;  // exactly as the dialog answered: no extension added
                  return runInBackground(pool(), [pixels, path] {
                             writeFileAtomically(path, encodePng(pixels.rgba.view(), pixels.width, pixels.height));
                         })
                      .then(continuations(), [this, alive, kind, path] {
                          if (alive) setStatus(QStringLiteral("Exported ") + toQString(label(kind)) + QStringLiteral(" to ") + path);
                      });
              })
        .unwrap()
        .onFailed(continuations(), [this, alive = alive()] {
            if (alive) exportFailed(currentExceptionText());
        });
}

QFuture<void> StudioPageState::exportAll() {
    return services_.dialogs->chooseFolder()
        .then(continuations(),
              [this, alive = alive()](const std::optional<QString>& folder) {
                  if (!alive || !folder) return finishedFuture();
                  auto run = std::make_shared<ExportAllRun>();
                  run->folder = *folder;
                  run->done.start();
                  QFuture<void> done = run->done.future();
                  exportNext(run);
                  return done;
              })
        .unwrap()
        .onFailed(continuations(), [this, alive = alive()] {
            if (alive) exportFailed(currentExceptionText());
        });
}

void StudioPageState::exportNext(std::shared_ptr<ExportAllRun> run) {
    while (run->next < kMapKindCount && !mapPixels_[run->next]) ++run->next;
    if (run->next == kMapKindCount) {
        setStatus(QStringLiteral("Exported %1 map(s) to ").arg(run->count) + run->folder);
        run->done.finish();
        return;
    }
    const MapKind kind = kAllMapKinds[static_cast<std::size_t>(run->next++)];
    // Each kind's bytes are taken when the export reaches it.
    const MapPixels pixels = *mapPixels_[index(kind)];
    const QString path = run->folder + u'/' + toQString(fileStem(kind)) + QStringLiteral("-map.png");
    runInBackground(pool(), [pixels, path] { writeFileAtomically(path, encodePng(pixels.rgba.view(), pixels.width, pixels.height)); })
        .then(continuations(),
              [this, alive = alive(), run] {
                  ++run->count;
                  if (alive) exportNext(run);
              })
        .onFailed(continuations(), [this, alive = alive(), run] {
            // Files already written stay; the remaining kinds are not written.
            if (alive) exportFailed(currentExceptionText());
            run->done.finish();
        });
}

void StudioPageState::exportFailed(const QString& reason) {
    qCWarning(lcStudio).noquote() << "Export failed:" << reason;
    setStatus(QStringLiteral("Export failed: ") + reason);
}

// ---- Edits from the views -------------------------------------------------

void StudioPageState::selectKind(MapKind kind) {
    kind_ = kind;
    if (results_[index(kind)]) view_ = StageView::map;
    announce();
}

void StudioPageState::setView(StageView view) {
    view_ = view;
    announce();
}

void StudioPageState::setLightPos(QPointF position) {
    lightPos_ = position;
    announce();
}

void StudioPageState::setNumber(double MapSettings::*field, double value) {
    settings_[index(kind_)].*field = value;
    announce();
}

void StudioPageState::setTruth(bool MapSettings::*field, bool value) {
    settings_[index(kind_)].*field = value;
    announce();
}

}  // namespace corvane
