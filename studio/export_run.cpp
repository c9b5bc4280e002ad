#include "studio/export_run.h"

#include "codec/atomic_file.h"
#include "codec/codec_error.h"
#include "codec/file_set.h"
#include "codec/map_export.h"
#include "codec/qt_text.h"
#include "codec/writers/png_writer.h"
#include "pipeline/map_pipeline.h"
#include "studio/background.h"
#include "studio/studio_page_state.h"

#include <QLoggingCategory>

#include <algorithm>
#include <vector>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcExport, "corvane.studio")

// A map as the export reads it. Its RGBA8 bytes are made from the kept ones
// (a grey map is widened), so this runs on a writer's thread.
MapForExport exported(MapKind kind, const MapPixels& pixels) {
    return MapForExport{kind, pixels.rgba(), Field(), pixels.width, pixels.height};
}

// Only the size: enough for the checks made before anything is written.
MapForExport sizeOf(MapKind kind, const MapPixels& pixels) { return MapForExport{kind, Bytes(), Field(), pixels.width, pixels.height}; }

// How to make the file of one kind under `options`, from the bytes stored now:
// 16-bit height and bump, and OpenEXR's grey maps, come from the field, baked again from the source
// (on the writer's thread) since the studio does not keep fields.
std::function<QByteArray()> encoderOf(MapKind kind, const KindOutput& output, const std::optional<DisplayImage>& source,
                                      const ExportOptions& options, const Provenance& provenance) {
    // The normal map's own file is its bytes as baked; only another convention reads its field.
    // A 16-bit normal map is made from its vectors, and so from the field too.
    const bool readsField = (kind != MapKind::normal || writesSixteenBit(kind, options)) && exportReadsField(kind, options);
    std::optional<DisplayImage> from = readsField ? source : std::nullopt;
    return [kind, pixels = *output.pixels, options, provenance, from = std::move(from), settings = output.bakedWith] {
        MapForExport map = exported(kind, pixels);
        map.directXGreen = settings.directXGreen;
        map.slopeStrength = settings.slopeStrength;
        if (from) map.field = fieldForExport(kind, *from, settings);
        return encodeMap(map, options, provenance);
    };
}

// An extra file of an export (a packed file, a normal map of the other
// convention, a material), made from the maps kept now on a writer's thread.
// Its checks ran on the interface thread, on `sizes`.
FileSetEntry extraFile(const PlannedFile& file, const std::vector<PlannedFile>& planned, const std::vector<MapForExport>& sizes,
                       const std::array<KindOutput, kMapKindCount>& outputs, const std::optional<DisplayImage>& source,
                       const SourceForExport& exportSource, const ExportOptions& options, const Provenance& provenance) {
    exportFileEntry(file, planned, sizes, exportSource, options, provenance);  // raises what cannot be made
    // A material reads no pixels: its maps' sizes and conventions tell it all.
    const bool material = file.file == ExportFile{ExtraFile::gltfMaterial} || file.file == ExportFile{ExtraFile::usdMaterial};
    std::vector<std::pair<MapKind, KindOutput>> parts;
    if (!material) {
        for (MapKind kind : file.madeOf) parts.emplace_back(kind, outputs[index(kind)]);
    }
    return {file.fileName, [file, planned, sizes, parts, source, exportSource, options, provenance] {
                std::vector<MapForExport> maps = parts.empty() ? sizes : std::vector<MapForExport>{};
                for (const auto& [kind, output] : parts) {
                    MapForExport map = exported(kind, *output.pixels);
                    map.directXGreen = output.bakedWith.directXGreen;
                    map.slopeStrength = output.bakedWith.slopeStrength;
                    if (kind == MapKind::normal && source) map.field = fieldForExport(kind, *source, output.bakedWith);
                    maps.push_back(std::move(map));
                }
                return exportFileEntry(file, planned, maps, exportSource, options, provenance).bytes();
            }};
}

}  // namespace

// One call of exportAll: how far it got through the kinds.
struct ExportAllRun {
    QString folder;
    ExportOptions options;  ///< as they were when the export began
    QString sourceStem;
    SourceForExport source;  ///< as it was when the export began, named by sourceStem
    std::vector<PlannedFile> planned;  ///< every file, as planned for the maps baked when it began
    std::vector<PlannedFile> extras;   ///< the files due after the maps, in planned order
    std::size_t nextExtra = 0;
    QStringList extrasWritten;
    std::uint64_t serial = 0;
    int next = 0;
    int count = 0;
    QPromise<void> done;
};

ExportRunner::ExportRunner(StudioPageState& page) : page_(page) {}

QFuture<void> ExportRunner::exportMap() {
    const MapKind kind = page_.kind_;
    const KindOutput& output = page_.outputs_[index(kind)];
    if (!output.pixels || !output.result) return finishedFuture();
    // The bytes stored now are the ones written, whatever a bake does meanwhile.
    const ExportOptions options = page_.exportOptions_;
    std::function<QByteArray()> encode = encoderOf(kind, output, page_.source(), options, page_.exportProvenance(options));
    const QString title = QStringLiteral("Export ") + toQString(label(kind));
    QFuture<std::optional<QString>> chosen = page_.services_.dialogs->saveImage(title, suggestedFileName(kind, options, page_.sourceStem_));
    QFuture<void> written = whenDone(&page_, chosen, [this, kind, encode](const std::optional<QString>& path) {
        if (!path) return finishedFuture();
        const std::uint64_t serial = ++serial_;
        page_.status_.clear();  // the last export's "Exported …" is not this one's
        setProgress(serial, ExportProgress{0, 1});
        page_.announce();
        // Exactly as the dialog answered: no extension added.
        QFuture<void> write =
            runInBackground(page_.pool(), [encode, path = *path] { writeFileAtomically(path, encode()); });
        QFuture<void> shown = whenDone(&page_, write, [this, kind, serial, path = *path] {
            setProgress(serial, std::nullopt);
            page_.setStatus(QStringLiteral("Exported ") + toQString(label(kind)) + QStringLiteral(" to ") + path);
        });
        return whenFailed(&page_, shown, [this, serial] {
            setProgress(serial, std::nullopt);
            failed(currentExceptionText());
        });
    });
    return whenFailed(&page_, written, [this] { failed(currentExceptionText()); });
}

QFuture<void> ExportRunner::savePicture(const QImage& picture, const QString& what, const QString& suffix) {
    if (picture.isNull()) return finishedFuture();
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const QString stem = page_.sourceStem_.isEmpty() ? QStringLiteral("corvane") : page_.sourceStem_;
    QFuture<std::optional<QString>> chosen = page_.services_.dialogs->saveImage(QStringLiteral("Save ") + what + QStringLiteral(" as PNG"),
                                                                          stem + suffix + QStringLiteral(".png"));
    QFuture<void> written = whenDone(&page_, chosen, [this, rgb, what](const std::optional<QString>& path) {
        if (!path) return finishedFuture();
        QFuture<void> write = runInBackground(page_.pool(), [rgb, path = *path] {
            // Rows of a QImage are padded to four bytes; the encoder takes them packed.
            std::vector<std::uint8_t> packed(static_cast<std::size_t>(rgb.width()) * rgb.height() * 3);
            for (int y = 0; y < rgb.height(); ++y) {
                std::copy_n(rgb.constScanLine(y), rgb.width() * 3, packed.data() + static_cast<std::size_t>(y) * rgb.width() * 3);
            }
            writeFileAtomically(path, encodePng(packed, rgb.width(), rgb.height(), PixelLayout::rgb8));
        });
        QFuture<void> shown = whenDone(&page_, write, [this, what, path = *path] { page_.setStatus(QStringLiteral("Saved ") + what + QStringLiteral(" to ") + path); });
        return whenFailed(&page_, shown, [this] { failed(currentExceptionText()); });
    });
    return whenFailed(&page_, written, [this] { failed(currentExceptionText()); });
}

QFuture<void> ExportRunner::exportAll() {
    QFuture<void> written = whenDone(&page_, page_.services_.dialogs->chooseFolder(), [this](const std::optional<QString>& folder) {
        if (!folder) return finishedFuture();
        auto run = std::make_shared<ExportAllRun>();
        run->folder = *folder;
        run->options = page_.exportOptions_;
        run->sourceStem = page_.sourceStem_;
        if (page_.source()) run->source = {page_.source()->rgba, page_.source()->width(), page_.source()->height()};
        std::vector<MapKind> baked;
        for (const MapForExport& map : exportedMaps()) baked.push_back(map.kind);
        const bool bakedDirectX = page_.outputs_[index(MapKind::normal)].bakedWith.directXGreen;
        run->planned = plannedFiles(baked, run->options, run->sourceStem, bakedDirectX);
        for (const PlannedFile& file : run->planned) {
            if (std::holds_alternative<ExtraFile>(file.file)) run->extras.push_back(file);
        }
        // A name that cannot serve, or a packed file that cannot be made, is
        // said before anything is written.
        try {
            if (const auto problem = namingProblem(run->options, run->sourceStem.toStdString())) {
                throw CodecError(QString(), QString::fromStdString(*problem));
            }
            if (const auto problem = exportOptionsProblem(run->options)) throw CodecError(QString(), QString::fromStdString(*problem));
            if (run->options.writesBaseColour() && !page_.source()) {
                throw CodecError(QString(), QStringLiteral("the base colour needs a source"));
            }
            const Provenance provenance = page_.exportProvenance(run->options);
            for (const PlannedFile& file : run->extras) exportFileEntry(file, run->planned, exportedMaps(), run->source, run->options, provenance);
            // Every name a bake finishing meanwhile could add, as the folder's file system takes it.
            for (const PlannedFile& file : plannedFiles(std::vector(kAllMapKinds.begin(), kAllMapKinds.end()), run->options,
                                                        run->sourceStem, bakedDirectX)) {
                if (const auto problem = fileNameProblem(run->folder, file.fileName)) throw CodecError(QString(), *problem);
            }
        } catch (const CodecError& e) {
            failed(e.reason());
            return finishedFuture();
        }
        run->serial = ++serial_;
        run->done.start();
        QFuture<void> done = run->done.future();
        page_.status_.clear();  // the last export's "Exported …" is not this one's; next announces
        next(run);
        return done;
    });
    return whenFailed(&page_, written, [this] { failed(currentExceptionText()); });
}

std::vector<MapForExport> ExportRunner::exportedMaps() const {
    std::vector<MapForExport> maps;
    for (MapKind kind : kAllMapKinds) {
        const KindOutput& output = page_.outputs_[index(kind)];
        if (!output.pixels) continue;
        maps.push_back(sizeOf(kind, *output.pixels));
        maps.back().directXGreen = output.bakedWith.directXGreen;
        maps.back().slopeStrength = output.bakedWith.slopeStrength;
    }
    return maps;
}

void ExportRunner::next(std::shared_ptr<ExportAllRun> run) {
    // A kind whose own file the naming does not write (a preset's normal map, written in its conventions among the extras) is passed.
    const auto ownFile = [&](int k) {
        const MapKind kind = kAllMapKinds[static_cast<std::size_t>(k)];
        const std::vector<NamedExportFile> files = exportFileNames(std::vector{kind}, run->options, "");
        return std::any_of(files.begin(), files.end(), [&](const NamedExportFile& file) { return file.file == ExportFile{kind}; });
    };
    while (run->next < kMapKindCount && (!page_.outputs_[run->next].pixels || !ownFile(run->next))) ++run->next;
    const int extrasDue = static_cast<int>(run->extras.size() - run->nextExtra);
    const int extrasWritten = static_cast<int>(run->extrasWritten.size());
    if (run->next == kMapKindCount && extrasDue == 0) {
        setProgress(run->serial, std::nullopt);
        // "Exported 6 map(s) to …", "… and orm-map.png to …", "…, base-color-map.png and orm-map.png to …".
        QString written = QStringLiteral("Exported %1 map(s)").arg(run->count);
        for (int i = 0; i < extrasWritten; ++i) {
            written += (i + 1 == extrasWritten ? QStringLiteral(" and ") : QStringLiteral(", ")) + run->extrasWritten[i];
        }
        page_.setStatus(written + QStringLiteral(" to ") + run->folder);
        run->done.finish();
        return;
    }
    // The files still to come are counted anew at each step: a bake that ends
    // meanwhile can add a kind the export has not reached yet.
    int total = run->count + extrasWritten + extrasDue;
    for (int k = run->next; k < kMapKindCount; ++k) total += page_.outputs_[k].pixels && ownFile(k) ? 1 : 0;
    setProgress(run->serial, ExportProgress{run->count + extrasWritten, total});
    page_.announce();

    FileSetEntry file;
    bool isMap = true;
    try {
        if (run->next < kMapKindCount) {
            const MapKind kind = kAllMapKinds[static_cast<std::size_t>(run->next++)];
            // Each kind's bytes are taken when the export reaches it.
            file = {QString::fromStdString(exportFileName(run->options, run->sourceStem.toStdString(), kind)),
                    encoderOf(kind, page_.outputs_[index(kind)], page_.source(), run->options, page_.exportProvenance(run->options))};
        } else {
            isMap = false;
            const PlannedFile& extra = run->extras[run->nextExtra++];
            const Provenance provenance = page_.exportProvenance(run->options);
            if (extra.file == ExportFile{ExtraFile::baseColour}) {
                file = exportFileEntry(extra, run->planned, {}, run->source, run->options, provenance);
            } else {
                // From the maps as they are now.
                file = extraFile(extra, run->planned, exportedMaps(), page_.outputs_, page_.source(), run->source, run->options,
                                 provenance);
            }
        }
    } catch (const CodecError& e) {
        setProgress(run->serial, std::nullopt);
        failed(e.reason());
        run->done.finish();
        return;
    }
    const QString path = run->folder + u'/' + file.fileName;
    QFuture<void> written = runInBackground(page_.pool(), [bytes = file.bytes, path] { writeFileAtomically(path, bytes()); });
    QFuture<void> continued = whenDone(&page_, written, [this, run, isMap, name = file.fileName] {
        if (isMap) ++run->count;
        else run->extrasWritten << name;
        next(run);
    });
    whenFailed(&page_, continued, [this, run] {
        // Files already written stay; the remaining kinds are not written.
        setProgress(run->serial, std::nullopt);
        failed(currentExceptionText());
        run->done.finish();
    });
}

void ExportRunner::failed(const QString& reason) {
    qCWarning(lcExport).noquote() << "Export failed:" << reason;
    page_.setStatus(QStringLiteral("Export failed: ") + reason);
}

void ExportRunner::setProgress(std::uint64_t serial, std::optional<ExportProgress> progress) {
    if (serial == serial_) page_.exportProgress_ = progress;
}

}  // namespace corvane
