#pragma once

#include "pipeline/cancel.h"
#include "pipeline/map_kind.h"
#include "pipeline/map_settings.h"
#include "studio/background_pools.h"
#include "studio/occlusion_preview.h"
#include "studio/source_image.h"

#include <QObject>
#include <QSize>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace corvane {

/// A map baked while a setting is being dragged, standing in for the exact
/// map until that follows. It never becomes a result, map bytes or an export.
struct PreviewMap {
    MapKind kind = MapKind::ao;
    DisplayImage image;    ///< at the baked size: the source's, or the proxy's
    QSize fullSize;        ///< the size of the exact map it stands in for
    int factor = 1;        ///< 1 at full resolution, else the proxy's reduction
    std::uint64_t edit = 0;  ///< the settings edit it shows
    MapSettings settings;    ///< as set in the panel (full-resolution values)
};

/// How the previews of a run went, for the benchmark and the note.
struct PreviewCounts {
    std::uint64_t started = 0;
    std::uint64_t cancelled = 0;  ///< superseded or cleared before they could be shown
    std::uint64_t shown = 0;
};

/// Bakes previews of one kind in the background, the latest asked for
/// winning: a new request cancels the running bake (it stops within one band
/// of its work) and starts as soon as that has returned; a cancelled bake
/// shows nothing, and no preview ever shows after a newer one. A source too large to keep up with the
/// pointer is baked from a proxy, reduced by a whole factor chosen from how
/// long this kind's previews have taken; each proxy is made once per source.
/// Lives on the interface thread, which never waits for a preview.
class LivePreview : public QObject {
    Q_OBJECT

public:
    /// The most bake time a preview aims at. Each step of a drag supersedes
    /// the preview before it, so a preview must also fit between two steps:
    /// the budget is three quarters of the recent step interval (a 125 Hz
    /// mouse: 6 ms), at most this and at least kLeastBudget.
    static constexpr std::chrono::milliseconds kBudget{12};
    static constexpr std::chrono::milliseconds kLeastBudget{4};

    explicit LivePreview(QObject* parent = nullptr);
    ~LivePreview() override;

    /// Asks for `kind` baked from `source` with `settings`, the settings edit
    /// numbered `edit`. An occlusion preview is anchored on `exactOcclusion`,
    /// the exact map on show, when there is one.
    void request(const DisplayImage& source, MapKind kind, const MapSettings& settings, std::uint64_t edit,
                 std::optional<ExactOcclusion> exactOcclusion = std::nullopt);
    /// Cancels the running preview and drops the shown one.
    void clear();
    /// A new source: clears, and forgets the proxies of the old one.
    void forgetSource();
    /// The exact map of `kind` for settings edit `edit` is now on show: a
    /// preview of that edit or an earlier one has served its turn.
    void exactShown(MapKind kind, std::uint64_t edit);

    const std::optional<PreviewMap>& shown() const { return shown_; }
    const PreviewCounts& counts() const { return counts_; }
    /// The reduction the next preview of `kind` from a source of `pixels` would use.
    int factorFor(MapKind kind, std::uint64_t pixels) const;
    /// The bake time the next preview aims at, in nanoseconds.
    double budgetNs() const;

signals:
    /// The shown preview changed (a new one, or none).
    void shownChanged();

private:
    struct Job;
    struct Outcome;
    struct Proxies;

    /// The preview thread's work: the proxy if needed, then the cancellable bake.
    static Outcome bake(Job job);
    static Outcome bakeOcclusion(Job job);
    void start();
    void finished(Outcome outcome);
    void setShown(std::optional<PreviewMap> preview);

    /// The preview pool: one preview at a time; the bake itself runs on all of the pipeline's threads.
    SerialPool previewPool_;
    BakeGenerations generations_;
    std::shared_ptr<Proxies> proxies_;
    std::shared_ptr<const NormalSurface> proxiedSurface_;  ///< the surface proxies_ were made for
    /// The exact occlusion map on show, which previews rescale; none before one.
    std::shared_ptr<ExactOcclusionAnchor> occlusionAnchor_;
    std::unique_ptr<Job> pending_;
    bool running_ = false;
    std::optional<PreviewMap> shown_;
    std::array<std::uint64_t, kMapKindCount> exactEdit_{};
    /// The newest edit asked for, and the newest one a clear put out of date.
    std::uint64_t requestedEdit_ = 0;
    std::uint64_t floorEdit_ = 0;
    std::chrono::steady_clock::time_point lastShownAt_{};
    /// Measured bake time per source pixel of each kind, in nanoseconds.
    std::array<double, kMapKindCount> nsPerPixel_{};
    std::array<int, kMapKindCount> lastFactor_{};
    /// Recent time between two requests of a drag, in nanoseconds; 0 before the first.
    double stepNs_ = 0;
    std::chrono::steady_clock::time_point lastRequest_{};
    PreviewCounts counts_;
};

}  // namespace corvane
