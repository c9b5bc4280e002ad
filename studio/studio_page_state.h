#pragma once

#include "pipeline/bake_result.h"
#include "pipeline/map_kind.h"
#include "pipeline/map_settings.h"
#include "studio/services.h"
#include "studio/source_image.h"
#include "studio/stage_view.h"

#include <QFuture>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class QThreadPool;

namespace corvane {

/// The map bytes of one kind, with the size of the bake that produced them.
struct MapPixels {
    Bytes rgba;
    int width = 0;
    int height = 0;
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
    const std::optional<DisplayImage>& source() const { return source_; }
    const QString& sourceName() const { return sourceName_; }
    const QString& sourceInfo() const { return sourceInfo_; }
    const QString& status() const { return status_; }
    MapKind kind() const { return kind_; }
    StageView view() const { return view_; }
    bool busy() const { return busy_; }
    /// A new array for every adopted source; none before the first.
    const Histogram& histogram() const { return histogram_; }
    const MapSettings& settings(MapKind kind) const { return settings_[index(kind)]; }
    const std::optional<BakeResult>& result(MapKind kind) const { return results_[index(kind)]; }
    const std::optional<DisplayImage>& mapImage(MapKind kind) const { return mapImages_[index(kind)]; }
    const std::optional<MapPixels>& mapPixels(MapKind kind) const { return mapPixels_[index(kind)]; }
    bool hasAnyMapPixels() const;
    const std::optional<LitProgram>& litProgram() const { return litProgram_; }
    double litFactorA() const { return litFactorA_; }
    double litFactorB() const { return litFactorB_; }
    double litFactorC() const { return litFactorC_; }
    QPointF lightPos() const { return lightPos_; }

    // Source loading. Each returns a future that finishes when the action has ended.
    /// Loads the lit-preview shader, then the first example.
    QFuture<void> boot();
    QFuture<void> loadAsset(const QString& path, const QString& name);
    QFuture<void> pickFile();

    // Baking.
    /// Bakes the selected kind, or all six in order; refused without a source or during a bake.
    QFuture<void> generate(bool all = false);
    /// Re-bakes the selected kind 350 ms from now, if it has a result and no bake runs then.
    void regenerateLive();

    // Presets and reset of the selected kind.
    /// 0 is "Custom" and changes nothing; 1 to 5 are the presets. The future is the bake it starts, if any.
    QFuture<void> applyPreset(int index);
    void resetKind();

    // Export.
    /// Saves the selected kind's map through the save dialog.
    QFuture<void> exportMap();
    /// Writes every baked map into a chosen folder.
    QFuture<void> exportAll();

    // Edits from the views.
    /// A tile or thumbnail tap: selects the kind and shows its map when it has one.
    void selectKind(MapKind kind);
    void setView(StageView view);
    void setLightPos(QPointF position);
    /// Stores a number or truth value into the selected kind's settings.
    void setNumber(double MapSettings::*field, double value);
    void setTruth(bool MapSettings::*field, bool value);

signals:
    /// Any part of the state changed; views read it anew.
    void changed();

private:
    struct BakeRun;

    void announce();
    void setStatus(const QString& status);
    QFuture<void> loadWith(std::function<QByteArray()> readBytes, const QString& name);
    void adopt(LoadedSource source, const QString& name);
    void loadFailed(const QString& name, const QString& reason);
    void bakeNext(const std::shared_ptr<BakeRun>& run);
    void installMap(const std::shared_ptr<BakeRun>& run, MapKind kind, BakeResult result, DisplayImage image);
    void finishBake(const std::shared_ptr<BakeRun>& run, std::optional<QString> failure);
    void exportNext(std::shared_ptr<struct ExportAllRun> run);
    void exportFailed(const QString& reason);
    QThreadPool* pool() const;
    /// Follows this state, so a continuation can tell whether it is still there.
    QPointer<StudioPageState> alive() { return this; }

    StudioServices services_;

    std::optional<DisplayImage> source_;
    QString sourceName_;
    QString sourceInfo_;
    QString status_;
    MapKind kind_ = MapKind::ao;
    StageView view_ = StageView::source;
    bool busy_ = false;
    Histogram histogram_;
    std::array<MapSettings, kMapKindCount> settings_;
    std::array<std::optional<BakeResult>, kMapKindCount> results_;
    std::array<std::optional<DisplayImage>, kMapKindCount> mapImages_;
    std::array<std::optional<MapPixels>, kMapKindCount> mapPixels_;
    std::optional<LitProgram> litProgram_;
    const double litFactorA_ = 2.0;
    const double litFactorB_ = 0.6;
    const double litFactorC_ = 1.0;
    QPointF lightPos_{300, 100};
};

}  // namespace corvane
