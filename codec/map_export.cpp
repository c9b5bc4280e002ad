#include "codec/map_export.h"

#include "codec/codec_error.h"
#include "codec/png_encoder.h"
#include "codec/qt_text.h"

#include <algorithm>

namespace corvane {

namespace {

QString nameOf(const std::string& fileName) { return QString::fromStdString(fileName); }

const MapForExport* find(const std::vector<MapForExport>& maps, MapKind kind) {
    const auto it = std::find_if(maps.begin(), maps.end(), [kind](const MapForExport& map) { return map.kind == kind; });
    return it == maps.end() ? nullptr : &*it;
}

[[noreturn]] void refuse(const QString& reason) { throw CodecError(QString(), reason); }

}  // namespace

QByteArray encodeMap(const MapForExport& map, const ExportOptions& options) {
    if (options.depth16 && (map.kind == MapKind::height || map.kind == MapKind::bump)) {
        const std::vector<std::uint16_t> grey = fieldToGray16(map.field);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(grey.data());
        return encodePng(ByteView(bytes, grey.size() * 2), map.width, map.height, PngLayout::grey16);
    }
    return encodePng(map.rgba.view(), map.width, map.height);
}

std::vector<ExportFile> planExport(const std::vector<MapForExport>& maps, const SourceForExport& source,
                                   const ExportOptions& options, const QString& sourceStem) {
    const std::string stem = sourceStem.toStdString();
    if (const auto problem = namePatternProblem(options.namePattern, stem)) refuse(QString::fromStdString(*problem));

    std::vector<ExportFile> files;
    for (MapKind kind : kAllMapKinds) {
        if (const MapForExport* map = find(maps, kind)) {
            files.push_back({nameOf(patternFileName(options.namePattern, stem, kind)),
                             [map = *map, options] { return encodeMap(map, options); }});
        }
    }
    if (options.baseColour) files.push_back(baseColourExportFile(source, options, sourceStem));
    if (options.orm) files.push_back(ormExportFile(maps, options, sourceStem));
    return files;
}

ExportFile baseColourExportFile(const SourceForExport& source, const ExportOptions& options, const QString& sourceStem) {
    return {nameOf(baseColourFileName(options.namePattern, sourceStem.toStdString())), [source] {
                return encodePng(straightRgba8(source.rgba.view()), source.width, source.height);
            }};
}

ExportFile ormExportFile(const std::vector<MapForExport>& maps, const ExportOptions& options, const QString& sourceStem) {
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
    return {nameOf(ormFileName(options.namePattern, stem)), [ao = *occlusion, rough = *roughness, metalness = options.metalness] {
                const std::vector<std::uint8_t> rgb = packOrm(ao.rgba.view(), rough.rgba.view(), metalness);
                return encodePng(rgb, ao.width, ao.height, PngLayout::rgb8);
            }};
}

QString suggestedFileName(MapKind kind, const ExportOptions& options, const QString& sourceStem) {
    if (options.namePattern == kDefaultNamePattern) return QString::fromStdString(savedFileName(kind));
    return nameOf(patternFileName(options.namePattern, sourceStem.toStdString(), kind));
}

}  // namespace corvane
