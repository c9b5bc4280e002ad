#pragma once

// Export and Export all: the planned files of the page's maps, written one
// by one on the io pool with progress, and Save picture of a view. The page
// state owns what the runs read and show (maps, source, options, status,
// progress); a run reads them as it reaches each file and changes them
// through the page.

#include <QFuture>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class StudioPageState;
struct ExportAllRun;
struct ExportProgress;
struct MapForExport;

class ExportRunner {
public:
    explicit ExportRunner(StudioPageState& page);

    /// Saves the selected kind's map through the save dialog.
    QFuture<void> exportMap();
    /// Writes every baked map, then the extra files the options ask for, into a chosen folder.
    QFuture<void> exportAll();
    /// Saves a picture of a view as a PNG through the save dialog.
    QFuture<void> savePicture(const QImage& picture, const QString& what, const QString& suffix);

private:
    /// Writes the run's next file, or ends it.
    void next(std::shared_ptr<ExportAllRun> run);
    /// Every kind that has map bytes, by size only: what the checks before an export read.
    std::vector<MapForExport> exportedMaps() const;
    void failed(const QString& reason);
    /// Sets the page's progress of export number `serial`, if no later export
    /// began; the caller announces the change.
    void setProgress(std::uint64_t serial, std::optional<ExportProgress> progress);

    StudioPageState& page_;
    /// Counts exports started; only the latest one's progress is shown.
    std::uint64_t serial_ = 0;
};

}  // namespace corvane
