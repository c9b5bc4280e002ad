#pragma once

// The files an export writes, shared by the window and corvane-bake: names
// from the pattern, 16-bit height and bump, the base colour, the packed ORM file.

#include "codec/file_set.h"
#include "codec/provenance.h"
#include "pipeline/bake_result.h"
#include "pipeline/export_maps.h"
#include "pipeline/map_kind.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

/// One baked map as an export reads it.
struct MapForExport {
    MapKind kind = MapKind::ao;
    Bytes rgba;   ///< the map's RGBA8 bytes, as shown
    Field field;  ///< its float field; 16-bit maps, and OpenEXR's grey maps, are made from it
    int width = 0;
    int height = 0;
    /// The normal map's bake: its convention, and the slope strength that
    /// makes the other convention from its field (the shaped height).
    bool directXGreen = false;
    double slopeStrength = 0;
};

/// The source the maps were baked from, as the bake read it.
struct SourceForExport {
    Bytes rgba;  ///< premultiplied RGBA8
    int width = 0;
    int height = 0;
};

/// One file an export writes: its name, what it is and the maps it holds.
struct PlannedFile {
    QString fileName;
    ExportFile file;
    /// One kind for a map (the normal map for either convention); occlusion
    /// and roughness for the packed and the mask file; none for the base
    /// colour; every kind of the export for a material, which names their files.
    std::vector<MapKind> madeOf;
};

/// The files an export of `kinds` writes, as exportFileNames lists them
/// (pipeline/naming_presets.h); `bakedDirectX` is the normal map's convention.
/// The naming is not checked here.
std::vector<PlannedFile> plannedFiles(const std::vector<MapKind>& kinds, const ExportOptions& options, const QString& sourceStem,
                                      bool bakedDirectX = false);

/// Whether writing `kind` under `options` reads its float field rather than
/// its 8-bit map: 16-bit height and bump, and every grey map in a format
/// that holds floats (OpenEXR), and a normal map baked in `bakedDirectX`'s
/// convention when the other one is written too.
bool exportReadsField(MapKind kind, const ExportOptions& options, bool bakedDirectX = false);

/// Why the options cannot go together, or nothing when they can: a file
/// format no writer has, or one that cannot hold what an option asks for
/// (16-bit height and bump in TGA; in OpenEXR they are floats already).
std::optional<std::string> exportOptionsProblem(const ExportOptions& options);

/// Why the options' materials cannot read their maps, or nothing: glTF 2.0
/// reads PNG and JPEG textures alone, so its maps must be PNG.
std::optional<std::string> materialFormatProblem(const ExportOptions& options);

/// Whether the compression choice changes any file an export under `options`
/// writes: the maps' writer's, or that of the extra files beside them.
bool compressionChangesBytes(const ExportOptions& options);

/// The options as a file's provenance records them: those that change its
/// bytes, the others at their defaults (a TGA set's compression), so that an
/// update bakes again only what would come out different.
ExportOptions optionsThatShapeBytes(const ExportOptions& options);

/// The map's file in the options' format: 16-bit grey for height and bump
/// when the options ask for it (PNG colour type 0, or TIFF), and with
/// depth16All for every grey map and the normal map as 16-bit RGB (colour
/// type 2); 8-bit RGBA otherwise; in OpenEXR the grey maps' float fields and the normal map's
/// encoded values as floats. Every format carries the provenance (program,
/// source, recipe) where readFileText finds it.
QByteArray encodeMap(const MapForExport& map, const ExportOptions& options, const Provenance& provenance);

/// Every file an export of `maps` (baked from `source`) writes, as
/// plannedFiles lists them, each with its provenance. Raises CodecError
/// (without a path) with a reason for the user when the name pattern cannot
/// serve, when the format cannot hold an option, or when the ORM file is
/// asked for without occlusion and roughness maps of one size; then nothing
/// may be written.
std::vector<FileSetEntry> planExport(const std::vector<MapForExport>& maps, const SourceForExport& source,
                                   const ExportOptions& options, const QString& sourceStem, const Provenance& provenance);

/// The entry of one planned file of `planned` (an export's whole list, which
/// a material names), made from `maps` and `source`. Raises CodecError as
/// planExport does when a packed file lacks its maps.
FileSetEntry exportFileEntry(const PlannedFile& file, const std::vector<PlannedFile>& planned,
                             const std::vector<MapForExport>& maps, const SourceForExport& source,
                             const ExportOptions& options, const Provenance& provenance);

/// The base colour file: the source's pixels as the bake read them, as an
/// 8-bit RGBA PNG with straight alpha (an opaque source exactly as decoded).
FileSetEntry baseColourExportFile(const SourceForExport& source, const ExportOptions& options, const QString& sourceStem,
                                const Provenance& provenance);

/// The packed ORM file of `maps` alone; raises CodecError as planExport does
/// when occlusion and roughness maps of one size are not both there.
FileSetEntry ormExportFile(const std::vector<MapForExport>& maps, const ExportOptions& options, const QString& sourceStem,
                         const Provenance& provenance);

/// The name the save dialog suggests for one map: fileStem + the format's
/// extension (".png") under the default pattern, the pattern's name otherwise.
QString suggestedFileName(MapKind kind, const ExportOptions& options, const QString& sourceStem);

}  // namespace corvane
