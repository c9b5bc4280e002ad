#include "codec/map_export.h"

#include "codec/codec_error.h"
#include "codec/qt_text.h"
#include "codec/writers/map_writer.h"
#include "pipeline/value_kinds.h"

#include <algorithm>

namespace corvane {

namespace {

QString nameOf(const std::string& fileName) { return QString::fromStdString(fileName); }

const MapForExport* find(const std::vector<MapForExport>& maps, MapKind kind) {
    const auto it = std::find_if(maps.begin(), maps.end(), [kind](const MapForExport& map) { return map.kind == kind; });
    return it == maps.end() ? nullptr : &*it;
}

[[noreturn]] void refuse(const QString& reason) { throw CodecError(QString(), reason); }

WriteOptions writeOptions(PixelLayout layout, const ExportOptions& options, const Provenance& provenance) {
    // exportOptionsProblem refuses a name no compression has.
    return {layout, compressionFromName(options.compression).value_or(PngCompression::balanced), provenanceTexts(provenance)};
}

// Pixels in the layout of `write` by the writer of `format`, holding the provenance in its own way.
QByteArray encodePixels(MapFileFormat format, ByteView pixels, int width, int height, const WriteOptions& write) {
    return mapWriter(format).encode(MapImage{pixels, nullptr, width, height}, write);
}

}  // namespace

std::vector<PlannedFile> plannedFiles(const std::vector<MapKind>& kinds, const ExportOptions& options, const QString& sourceStem) {
    const std::string stem = sourceStem.toStdString();
    std::vector<PlannedFile> files;
    for (MapKind kind : kAllMapKinds) {
        if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) {
            files.push_back({nameOf(patternFileName(options.namePattern, stem, kind, fileFormatOf(options))), {kind}});
        }
    }
    const MapFileFormat format = fileFormatOf(options);
    if (options.baseColour) files.push_back({nameOf(baseColourFileName(options.namePattern, stem, format)), {}});
    if (options.orm) files.push_back({nameOf(ormFileName(options.namePattern, stem, format)), {MapKind::ao, MapKind::roughness}});
    return files;
}

bool exportReadsField(MapKind kind, const ExportOptions& options) {
    // The normal map as its encoded values; the others as their fields.
    if (mapWriter(fileFormatOf(options)).floatFields) return kind != MapKind::normal;
    return writesSixteenBit(kind, options);
}

std::optional<std::string> exportOptionsProblem(const ExportOptions& options) {
    for (const ExportOptionRow& row : exportOptionRows()) {
        if (const auto text = std::get_if<std::string ExportOptions::*>(&row.member)) {
            if (auto refusal = exportTextRefusal(row, options.*(*text))) return refusal;
        }
    }
    const MapWriter& writer = mapWriter(fileFormatOf(options));
    if (options.depth16 && !writer.holds(PixelLayout::grey16)) return writer.sixteenBitRefusal;
    return std::nullopt;
}

QByteArray encodeMap(const MapForExport& map, const ExportOptions& options, const Provenance& provenance) {
    const MapWriter& writer = mapWriter(fileFormatOf(options));
    if (writer.floatFields) {
        const WriteOptions write = writeOptions(PixelLayout::rgba8, options, provenance);
        if (exportReadsField(map.kind, options)) return writer.encode(MapImage{{}, &map.field, map.width, map.height}, write);
        return writer.encode(MapImage{map.rgba.view(), nullptr, map.width, map.height}, write);
    }
    const bool grey16 = writesSixteenBit(map.kind, options);
    const WriteOptions write = writeOptions(grey16 ? PixelLayout::grey16 : PixelLayout::rgba8, options, provenance);
    if (grey16) {
        const std::vector<std::uint16_t> grey = fieldToGray16(map.field);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(grey.data());
        return writer.encode(MapImage{ByteView(bytes, grey.size() * 2), nullptr, map.width, map.height}, write);
    }
    return writer.encode(MapImage{map.rgba.view(), nullptr, map.width, map.height}, write);
}

std::vector<FileSetEntry> planExport(const std::vector<MapForExport>& maps, const SourceForExport& source,
                                   const ExportOptions& options, const QString& sourceStem, const Provenance& provenance) {
    if (const auto problem = namePatternProblem(options.namePattern, sourceStem.toStdString())) {
        refuse(QString::fromStdString(*problem));
    }
    if (const auto problem = exportOptionsProblem(options)) refuse(QString::fromStdString(*problem));
    std::vector<MapKind> kinds;
    for (const MapForExport& map : maps) kinds.push_back(map.kind);
    std::vector<FileSetEntry> files;
    for (PlannedFile& planned : plannedFiles(kinds, options, sourceStem)) {
        if (planned.madeOf.empty()) {
            files.push_back(baseColourExportFile(source, options, sourceStem, provenance));
        } else if (planned.madeOf.size() > 1) {
            files.push_back(ormExportFile(maps, options, sourceStem, provenance));
        } else {
            files.push_back({std::move(planned.fileName), [map = *find(maps, planned.madeOf.front()), options, provenance] {
                                 return encodeMap(map, options, provenance);
                             }});
        }
    }
    return files;
}

FileSetEntry baseColourExportFile(const SourceForExport& source, const ExportOptions& options, const QString& sourceStem,
                                const Provenance& provenance) {
    const MapFileFormat format = fileFormatOf(options);
    return {nameOf(baseColourFileName(options.namePattern, sourceStem.toStdString(), format)),
            [source, options, provenance, format = extraFileFormat(format)] {
                return encodePixels(format, straightRgba8(source.rgba.view()), source.width, source.height,
                                    writeOptions(PixelLayout::rgba8, options, provenance));
            }};
}

FileSetEntry ormExportFile(const std::vector<MapForExport>& maps, const ExportOptions& options, const QString& sourceStem,
                         const Provenance& provenance) {
    const std::string stem = sourceStem.toStdString();
    const MapForExport* occlusion = find(maps, MapKind::ao);
    const MapForExport* roughness = find(maps, MapKind::roughness);
    if (!occlusion || !roughness) {
        refuse(QStringLiteral("the packed ORM file needs both %1 and %2 baked")
                   .arg(toQString(label(MapKind::ao)), toQString(label(MapKind::roughness))));
    }
    if (occlusion->width != roughness->width || occlusion->height != roughness->height) {
        refuse(QStringLiteral("the packed ORM file needs %1 and %2 of one size; they are %3 × %4 px and %5 × %6 px")
                   .arg(toQString(label(MapKind::ao)), toQString(label(MapKind::roughness)))
                   .arg(occlusion->width)
                   .arg(occlusion->height)
                   .arg(roughness->width)
                   .arg(roughness->height));
    }
    const MapFileFormat format = fileFormatOf(options);
    return {nameOf(ormFileName(options.namePattern, stem, format)),
            [ao = *occlusion, rough = *roughness, options, provenance, format = extraFileFormat(format)] {
                const std::vector<std::uint8_t> rgb = packOrm(ao.rgba.view(), rough.rgba.view(), options.metalness);
                return encodePixels(format, rgb, ao.width, ao.height, writeOptions(PixelLayout::rgb8, options, provenance));
            }};
}

QString suggestedFileName(MapKind kind, const ExportOptions& options, const QString& sourceStem) {
    if (options.namePattern == kDefaultNamePattern) {
        return toQString(fileStem(kind)) + toQString(mapFileFormatInfo(fileFormatOf(options)).extension);
    }
    return nameOf(patternFileName(options.namePattern, sourceStem.toStdString(), kind, fileFormatOf(options)));
}

}  // namespace corvane
