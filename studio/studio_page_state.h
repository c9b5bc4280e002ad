#pragma once

#include "codec/provenance.h"
#include "pipeline/export_maps.h"
#include "pipeline/map_kind.h"
#include "pipeline/map_settings.h"
#include "pipeline/source_kind.h"
#include "pipeline/source_settings.h"
#include "prepare/prepare_source.h"
#include "recipe/recipe.h"
#include "studio/array_recycling.h"
#include "studio/background_pools.h"
#include "studio/export_run.h"
#include "studio/kind_output.h"
#include "studio/live_preview.h"
#include "studio/services.h"
#include "studio/source_image.h"
#include "studio/stage_view.h"

#include <QFuture>
#include <QPromise>
#include <QObject>
#include <QPointF>
#include <QSize>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class QThreadPool;

namespace corvane {

/// How far a running export has got: files written of the files it will write.
struct ExportProgress {
    int written = 0;
    int total = 0;
};

/// All of the user's work on the page: the source, the selected kind, the
/// settings of every kind, the baked maps, the status line, the stage view
/// and the light. Every action of the page is an operation of this object and
/// runs on the interface thread; waits (files, codec, bakes, dialogs, timers)
/// happen in the background, so the event loop keeps running. Each state
/// change is announced once by `changed`, and views redraw from the state.
class StudioPageState : public QObject {
    Q_OBJECT

public:
    explicit StudioPageState(StudioServices services, QObject* parent = nullptr);
    ~StudioPageState() override;

    // What the views read.
    /// The source as every map and the base colour file are made from it:
    /// the prepared source while a source step is on, else the source itself.
    const std::optional<DisplayImage>& source() const { return prepared_ ? prepared_ : source_; }
    /// The source as it was read, before any source step.
    const std::optional<DisplayImage>& originalSource() const { return source_; }
    /// What is done to the source before its maps (make tileable, de-light).
    const SourceSettings& sourceSettings() const { return sourceSettings_; }
    /// How the source's pixels are read: a picture, or a normal map of either convention.
    SourceKind sourceKind() const { return sourceSettings_.kind; }
    /// True while the source is read as a picture although its file's name
    /// and its pixels say it is a normal map: the window offers to read it as one.
    bool offersNormalMap() const { return sourceLooksNormal_ && sourceSettings_.kind == SourceKind::image; }
    /// The convention the offer reads it in: DirectX when the file's name says so, else OpenGL.
    SourceKind offeredSourceKind() const { return offeredKind_; }
    /// source() as the bakes read it: with its normal surface when read as a
    /// normal map (made once per source and kind, then kept).
    std::optional<DisplayImage> bakedSource() const;
    /// Whether source() is the prepared source (a step is on and its result is in).
    bool sourcePrepared() const { return prepared_.has_value(); }
    /// The seam scores of the prepared source, when it was made tileable.
    const std::optional<SeamScores>& seamScores() const { return preparedSeam_; }
    const QString& sourceName() const { return sourceName_; }
    /// The file the source was read from; empty for examples and pasted images.
    const QString& sourcePath() const { return sourcePath_; }
    /// {source} in export names: "example-brick-colour", or a file's name without its extension.
    const QString& sourceStem() const { return sourceStem_; }
    /// How maps are exported: names, 16-bit height and bump, the packed ORM file.
    const ExportOptions& exportOptions() const { return exportOptions_; }
    const QString& sourceInfo() const { return sourceInfo_; }
    const QString& status() const { return status_; }
    MapKind kind() const { return kind_; }
    StageView view() const { return view_; }
    bool busy() const { return busy_; }
    /// Set while an export writes its files (the latest one, when several run).
    const std::optional<ExportProgress>& exportProgress() const { return exportProgress_; }
    /// A new array for every adopted source; none before the first.
    const Histogram& histogram() const { return histogram_; }
    const MapSettings& settings(MapKind kind) const { return settings_[index(kind)]; }
    /// Every kind's settings and the export options, as a settings file holds them.
    Recipe recipe() const;
    /// What files exported now record: the source and the recipe, with the
    /// baked kinds' settings as they were baked and these export options.
    Provenance exportProvenance(const ExportOptions& options) const;
    /// The corvane-bake command line that bakes the maps these settings give,
    /// byte for byte: the settings that differ from their defaults, the export
    /// options, and the source's file when it came from one.
    QString bakeCommandLine() const;
    /// The kind's result, map bytes and image; all none before its first bake.
    const KindOutput& output(MapKind kind) const { return outputs_[index(kind)]; }
    bool hasResult(MapKind kind) const { return output(kind).result.has_value(); }
    /// The picture of a kind that every view shows (stage, strip, lit and 3D
    /// views): the live preview while one stands in for the exact map, else
    /// the exact map's image. `size` is the exact map's, which a reduced
    /// preview is drawn at; no image before the kind's first bake.
    struct ShownMap {
        const DisplayImage* image = nullptr;
        QSize size;
        bool preview = false;
        MapSettings bakedWith;  ///< the settings the picture shows
    };
    ShownMap shownMap(MapKind kind) const;
    bool hasAnyMapPixels() const;
    const std::optional<LitProgram>& litProgram() const { return litProgram_; }
    double litFactorA() const { return litFactorA_; }
    double litFactorB() const { return litFactorB_; }
    double litFactorC() const { return litFactorC_; }
    QPointF lightPos() const { return lightPos_; }
    /// Whether settings edits show a preview of the selected kind at once (View menu).
    bool livePreview() const { return livePreview_; }
    const LivePreview& previews() const { return *preview_; }

    // Source loading. Each returns a future that finishes when the action has ended.
    // Loads follow one set of rules, whatever brings the image in: the same
    // status texts and failures, and the load asked for last wins.
    /// Loads the lit-preview shader, then the first of `startFiles` if any,
    /// else the first example. A start file that does not load leaves its
    /// failure in the status line over the first example.
    QFuture<void> boot(const QStringList& startFiles = {});
    QFuture<void> loadAsset(const QString& path, const QString& name);
    QFuture<void> pickFile();
    /// Loads the image file at `path`, named by its file name, as a file
    /// chosen in the open dialog is loaded.
    QFuture<void> loadFile(const QString& path);
    /// Loads the first of `paths` (dropped or named together); the status
    /// says that the others were ignored.
    QFuture<void> loadFiles(const QStringList& paths);
    /// Loads an image that is already in memory (a pasted one) under `name`.
    QFuture<void> loadImage(const QImage& image, const QString& name);
    /// When on, every source adopted is baked at once, as Generate all would;
    /// the load's future then waits for that bake too. Off at first.
    void setBakeOnOpen(bool on) { bakeOnOpen_ = on; }
    bool bakeOnOpen() const { return bakeOnOpen_; }

    // Baking.
    /// Bakes the selected kind, or all six in order; refused without a source or during a bake.
    QFuture<void> generate(bool all = false);
    /// Re-bakes the selected kind 350 ms from now, if it has a result. Asked
    /// during a bake (or by a timer that fires during one), the re-bake waits
    /// for that bake to end and runs once, if the map then differs from the panel.
    void regenerateLive();

    // Presets and reset of the selected kind.
    /// 0 is "Custom" and changes nothing; 1 to 5 are the presets. The future is
    /// the bake it starts, if any; during a bake, the re-bake follows when it ends.
    QFuture<void> applyPreset(int index);
    void resetKind();

    // Export.
    /// Saves the selected kind's map through the save dialog.
    QFuture<void> exportMap();
    /// Writes every baked map into a chosen folder.
    QFuture<void> exportAll();
    /// Chooses how later exports write; a name pattern that cannot serve
    /// (see namingProblem) is refused with the reason, and nothing changes.
    std::optional<QString> setExportOptions(const ExportOptions& options);
    /// Saves a picture of a view as a PNG through the save dialog, as `what`
    /// ("3D view"), suggesting the source's stem and `suffix` as its name.
    QFuture<void> savePicture(const QImage& picture, const QString& what, const QString& suffix);

    // Settings files.
    /// Writes the recipe to a file chosen in the save dialog.
    QFuture<void> saveSettings();
    /// Reads a recipe chosen in the open dialog and applies it.
    QFuture<void> openSettings();
    /// Sets every kind's settings and the export options (a recipe whose name
    /// pattern cannot serve this source is refused, with the reason), and
    /// re-bakes at once the kinds whose maps now differ. One step to undo.
    std::optional<QString> applyRecipe(const Recipe& recipe, const QString& name);
    /// Puts bakeCommandLine() on the clipboard.
    void copyCommandLine();

    // Undo. Each settings change that ends in a re-bake (a release, a toggle,
    // a preset, a reset, a recipe) is one step; a new source clears them.
    bool canUndo() const { return !undoSteps_.empty() || settings_ != committed_ || sourceSettings_ != committedSource_; }
    bool canRedo() const { return !redoSteps_.empty() && settings_ == committed_ && sourceSettings_ == committedSource_; }
    /// Restores the settings before the last step, selects its kind and
    /// re-bakes it as a release does.
    void undo();
    void redo();

    // Edits from the views.
    /// A tile or thumbnail tap: selects the kind and shows its map when it has one.
    void selectKind(MapKind kind);
    void setView(StageView view);
    /// The lit preview's and the 3D view's tab: shows `view`, or the map when `view` is on show.
    void toggleView(StageView view);
    void setLightPos(QPointF position);
    /// Stores a number or truth value into the selected kind's settings. Once
    /// the kind has a map, a preview of the new values follows at once (it
    /// touches no result, bytes, export or status); the exact map follows
    /// through regenerateLive.
    void setNumber(double MapSettings::*field, double value);
    void setTruth(bool MapSettings::*field, bool value);
    /// Stores a source setting; the prepared source follows in the
    /// background (the Source view shows it), the maps at the release.
    void setSourceNumber(double SourceSettings::*field, double value);
    void setSourceTruth(bool SourceSettings::*field, bool value);
    /// The release of a source setting: one undo step, and every kind with a
    /// map re-bakes from the prepared source.
    void sourceReleased();
    /// Reads the source (this one and those loaded later) as `kind`: one
    /// undo step, and every kind with a map re-bakes.
    void setSourceKind(SourceKind kind);
    /// Off, settings edits show nothing until the exact map is baked.
    void setLivePreview(bool on);

signals:
    /// Any part of the state changed; views read it anew.
    void changed();
    /// The export options changed (chosen, or from a settings file).
    void exportOptionsChanged(const ExportOptions& options);
    /// The file at `path` became the source, or could not be loaded (the
    /// latest load only; examples and pasted images are no files).
    void fileLoaded(const QString& path);
    void fileFailed(const QString& path);

private:
    friend class ExportRunner;
    struct BakeRun;
    /// A re-bake asked for while a bake ran, carried out when it ends. A
    /// preset's bakes its kind even without an earlier map.
    enum class AskedRebake { none, live, preset };
    using KindSettings = std::array<MapSettings, kMapKindCount>;
    /// One undoable change: every kind's settings and the source settings before and after it.
    struct SettingsStep {
        KindSettings before;
        KindSettings after;
        SourceSettings sourceBefore;
        SourceSettings sourceAfter;
    };
    /// A preparation of the source: from which source array, with which settings.
    struct Preparation {
        Bytes origin;
        SourceSettings settings;
    };

    void announce();
    void setStatus(const QString& status);
    /// `fileName` is the name of the file the bytes come from, which the codec
    /// needs for formats without a signature; `name` is what the page shows.
    /// `path` is the file's full path, empty for what comes from no file;
    /// `note` follows the load's last status text.
    QFuture<void> loadWith(std::function<QByteArray()> readBytes, const QString& name, const QString& fileName,
                           const QString& path = QString(), const QString& note = QString());
    void adopt(LoadedSource source, const QString& name, const QString& fileName, const QString& path, const QString& note);
    void loadFailed(const QString& name, const QString& reason, const QString& note);
    void bakeNext(const std::shared_ptr<BakeRun>& run);
    void store(const std::shared_ptr<BakeRun>& run, MapKind kind, PreparedOutput prepared);
    void finishBake(const std::shared_ptr<BakeRun>& run, std::optional<QString> failure);
    /// Starts one bake of `kinds`, in their order; all: the status texts of Generate all.
    /// keepsView: the stage stays on the view it shows (a re-bake after a source step, watched in the Source view).
    QFuture<void> startBake(std::vector<MapKind> kinds, bool all, bool keepsView = false);
    void settingsEdited();
    void askRebake(AskedRebake asked);
    void runAskedRebake();
    /// The re-bake of a release, without ending an undo step.
    void scheduleLiveRebake();
    /// Re-bakes at once, or after the running bake, the kinds among `kinds`
    /// whose maps were baked with other settings than they have now.
    void rebakeChanged(const std::vector<MapKind>& kinds, bool keepsView = false);
    /// Ends the undo step in progress, if the settings changed since the last one.
    void commitStep();
    /// Puts `settings` in place as an undo or redo does, and re-bakes what changed.
    void restoreSettings(const KindSettings& settings, const SourceSettings& source, const QString& status);
    /// Finishes when the prepared source matches the source and the source
    /// settings as they are now, starting its preparation if need be.
    QFuture<void> ensurePrepared();
    /// Whether source() is what the source settings make of the source now.
    bool preparedIsCurrent() const;
    /// Prepares the source with the settings as they are now, in the background.
    void startPreparation();
    /// Whether a kind's map was baked with other settings, or from another
    /// prepared source, than a bake would use now.
    bool isStale(MapKind kind) const;
    /// After a change of the source settings: prepares, then re-bakes every kind with a map.
    void rebakeFromNewSource();
    QThreadPool* pool() const;

    StudioServices services_;

    std::optional<DisplayImage> source_;
    /// The source after its steps; none while they are off (or before their first result).
    std::optional<DisplayImage> prepared_;
    std::optional<SeamScores> preparedSeam_;
    /// What prepared_ was made from; its origin is none while prepared_ is none.
    Preparation preparedFrom_;
    /// The preparation running, if any, and who waits for the prepared source to be current.
    std::optional<Preparation> preparing_;
    std::vector<std::shared_ptr<QPromise<void>>> preparedWaiters_;
    SourceSettings sourceSettings_;
    SourceSettings committedSource_;
    /// Counts changes of source(); each kind remembers the count it was baked at.
    std::uint64_t sourceSerial_ = 0;
    std::array<std::uint64_t, kMapKindCount> bakedSerial_{};
    /// How the source was read for each kind's map.
    std::array<SourceKind, kMapKindCount> bakedKind_{};
    /// The source's file name and pixels say normal map.
    bool sourceLooksNormal_ = false;
    SourceKind offeredKind_ = SourceKind::normalGl;
    /// The normal surface of the source read as a normal map, and what it was made from.
    mutable std::shared_ptr<const NormalSurface> surface_;
    mutable Bytes surfaceFrom_;
    mutable SourceKind surfaceKind_ = SourceKind::image;
    std::shared_ptr<PreparationCache> preparationCache_ = std::make_shared<PreparationCache>();
    QString sourceName_;
    QString sourcePath_;
    QString sourceStem_;
    SourceIdentity sourceIdentity_;
    ExportOptions exportOptions_;
    QString sourceInfo_;
    QString status_;
    MapKind kind_ = MapKind::ao;
    StageView view_ = StageView::source;
    bool busy_ = false;
    bool bakeOnOpen_ = false;
    AskedRebake askedRebake_ = AskedRebake::none;
    /// Counts loads started; only the latest one's source is adopted.
    std::uint64_t loadSerial_ = 0;
    std::optional<ExportProgress> exportProgress_;
    Histogram histogram_;
    KindSettings settings_;
    /// The settings as the last undo step left them.
    KindSettings committed_;
    std::vector<SettingsStep> undoSteps_;
    std::vector<SettingsStep> redoSteps_;
    /// Kinds a recipe or an undo changed while a bake ran, re-baked when it ends.
    std::array<bool, kMapKindCount> changedDuringBake_{};
    std::array<KindOutput, kMapKindCount> outputs_;
    std::optional<LitProgram> litProgram_;
    const double litFactorA_ = 2.0;
    const double litFactorB_ = 0.6;
    const double litFactorC_ = 1.0;
    QPointF lightPos_{300, 100};
    bool livePreview_ = true;
    /// Counts settings edits, so a preview and an exact map can tell which is newer.
    std::uint64_t edit_ = 0;
    LivePreview* preview_ = nullptr;
    ExportRunner exports_{*this};
    /// Last, so that it goes first: arrays freed as the page goes are not kept.
    ArrayRecycling recycling_{ioPool(services_.pool)};
};

}  // namespace corvane
