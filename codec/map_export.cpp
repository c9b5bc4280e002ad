/*
 * Turns baked maps and the export options into a list of files, each a name paired with a closure
 * that makes the bytes when called. planExport refuses bad names and options first, names the
 * whole set through plannedFiles, then has exportFileEntry build one closure per planned file. The
 * names must be complete before that, because a material refers to its textures by file name. The
 * closures capture copies, so they do not refer to the caller's vectors. Maps are encoded by
 * encodeMap, which picks depth and layout; the base colour and packed files go through
 * encodePixels in the extras' format.
 */
#include "codec/map_export.h"

#include "codec/codec_error.h"
#include "codec/material/gltf_material.h"
#include "codec/material/usd_material.h"
#include "codec/qt_text.h"
#include "codec/writers/map_writer.h"
#include "pipeline/map_pipeline.h"
#include "pipeline/value_kinds.h"

#include <algorithm>

namespace corvane {

namespace {

QString nameOf(const std::string& fileName) { return QString::fromStdString(fileName); }

// The result points into `maps`, so it holds only while that vector is unchanged. It is null when
// the kind is absent, and the first match when a kind occurs twice.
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
    // The field pointer is null, so the writer has pixels alone to work from. The view is
    // borrowed: the caller's buffer must live until encode returns, and its size must match the
    // layout in `write`.
    return mapWriter(format).encode(MapImage{pixels, nullptr, width, height}, write);
}

}  // namespace

// Pairs each file name with the map kinds its content comes from. The names, and which extras
// exist, are decided by exportFileNames; this adds only the sources in `madeOf`.
std::vector<PlannedFile> plannedFiles(const std::vector<MapKind>& kinds, const ExportOptions& options, const QString& sourceStem,
                                      bool bakedDirectX) {
    std::vector<PlannedFile> files;
    for (NamedExportFile& named : exportFileNames(kinds, options, sourceStem.toStdString(), bakedDirectX)) {
        std::vector<MapKind> madeOf;
        if (const MapKind* kind = std::get_if<MapKind>(&named.file)) {
            madeOf = {*kind};
        } else {
            switch (std::get<ExtraFile>(named.file)) {
                case ExtraFile::normalOpenGL:
                case ExtraFile::normalDirectX: madeOf = {MapKind::normal}; break;
                // Made from the source picture, not from a map, so its list stays empty.
                case ExtraFile::baseColour: break;
                case ExtraFile::orm:
                case ExtraFile::maskMap: madeOf = {MapKind::ao, MapKind::roughness}; break;
                case ExtraFile::gltfMaterial:
                // A material can refer to the textures of the whole set, so it counts as made of
                // every kind given.
                case ExtraFile::usdMaterial: madeOf = kinds; break;
            }
        }
        files.push_back({nameOf(named.fileName), named.file, std::move(madeOf)});
    }
    return files;
}

// Tells a caller whether a map's float field is needed for this export, or its 8-bit pixels are
// enough. For an 8-bit format without float fields, a roughness map needs no field until
// writesSixteenBit holds for it.
bool exportReadsField(MapKind kind, const ExportOptions& options, bool bakedDirectX) {
    // The normal map as its encoded values; the others as their fields.
    if (kind != MapKind::normal) return mapWriter(fileFormatOf(options)).floatFields || writesSixteenBit(kind, options);
    // A 16-bit normal map is made from its vectors, so from the field.
    if (writesSixteenBit(kind, options) && !mapWriter(fileFormatOf(options)).floatFields) return true;
    // A normal map of the other convention is made from the field.
    for (const NamedExportFile& named : exportFileNames(std::vector{kind}, options, "", bakedDirectX)) {
        // With an OpenGL bake, the baked file compares false with false and passes, while a
        // DirectX extra compares true with false and needs the field. Only the file identity is
        // read here, so the empty source stem does not matter.
        if (isDirectXNormal(named.file, bakedDirectX) != bakedDirectX) return true;
    }
    return false;
}

bool compressionChangesBytes(const ExportOptions& options) {
    const MapFileFormat format = fileFormatOf(options);
    // The extra pictures beside the maps (base colour, packed ORM, mask map) are in the extras' format.
    const bool extras = options.writesBaseColour() || options.orm || options.maskMap;
    // A main format that does not compress can still be affected by the setting, when an extra
    // picture is written in a format that does.
    return mapWriter(format).compresses || (extras && mapWriter(extraFileFormat(format)).compresses);
}

// Puts the compression back to its default when it cannot affect any output, so two option sets
// that differ only in that setting come out the same.
ExportOptions optionsThatShapeBytes(const ExportOptions& options) {
    ExportOptions shaping = options;
    if (!compressionChangesBytes(options)) shaping.compression = ExportOptions{}.compression;
    return shaping;
}

// Returns the first problem found, in the order text options, material format, bit depth; nothing
// means the options can be used. planExport turns the text into a CodecError.
std::optional<std::string> exportOptionsProblem(const ExportOptions& options) {
    for (const ExportOptionRow& row : exportOptionRows()) {
        // A row's member is a variant of pointers to members; only the string options have text to
        // check, so rows of other types are passed over.
        if (const auto text = std::get_if<std::string ExportOptions::*>(&row.member)) {
            if (auto refusal = exportTextRefusal(row, options.*(*text))) return refusal;
        }
    }
    if (auto problem = materialFormatProblem(options)) return problem;
    const MapWriter& writer = mapWriter(fileFormatOf(options));
    if (options.depth16 && !writer.holds(PixelLayout::grey16)) return writer.sixteenBitRefusal;
    // A writer that holds grey16 but not rgb16 passes with depth16 alone and is refused once
    // depth16All asks for three channels as well.
    if (options.depth16 && options.depth16All && !writer.holds(PixelLayout::rgb16)) return writer.sixteenBitRefusal;
    return std::nullopt;
}

std::optional<std::string> materialFormatProblem(const ExportOptions& options) {
    const MapFileFormat format = fileFormatOf(options);
    // Only the glTF material ties the maps to PNG; a USD material passes with any map format.
    if (!options.gltfMaterial() || format == MapFileFormat::png) return std::nullopt;
    return "a glTF 2.0 material reads PNG textures; its maps need the PNG format, not " +
           std::string(mapFileFormatInfo(format).label);
}

QByteArray encodeMap(const MapForExport& map, const ExportOptions& options, const Provenance& provenance) {
    const MapWriter& writer = mapWriter(fileFormatOf(options));
    // Writers of float fields are finished within this branch, so the 16-bit integer layouts below
    // are for the other writers only.
    if (writer.floatFields) {
        const WriteOptions write = writeOptions(PixelLayout::rgba8, options, provenance);
        if (exportReadsField(map.kind, options)) return writer.encode(MapImage{{}, &map.field, map.width, map.height}, write);
        return writer.encode(MapImage{map.rgba.view(), nullptr, map.width, map.height}, write);
    }
    const bool sixteen = writesSixteenBit(map.kind, options);
    // The 16-bit normal map is computed again from the height field with the slope strength of the
    // bake, since widening the 8-bit pixels would add no precision.
    if (sixteen && map.kind == MapKind::normal) {
        const std::vector<std::uint16_t> rgb =
            normalMapRgb16(map.field, map.width, map.height, map.directXGreen, map.slopeStrength);
        // The writer gets the values as bytes in the machine's own order, through a view into
        // `rgb`, which must outlive the encode call. A 4 × 2 px map has 8 × 3 = 24 values, so the
        // view is 48 bytes long.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(rgb.data());
        return writer.encode(MapImage{ByteView(bytes, rgb.size() * 2), nullptr, map.width, map.height},
                             writeOptions(PixelLayout::rgb16, options, provenance));
    }
    // A 16-bit normal map has already returned, so what is left at 16 bits has a single channel.
    const bool grey16 = sixteen;
    const WriteOptions write = writeOptions(grey16 ? PixelLayout::grey16 : PixelLayout::rgba8, options, provenance);
    if (grey16) {
        const std::vector<std::uint16_t> grey = fieldToGray16(map.field);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(grey.data());
        // Two bytes per value: a 4 × 2 px map gives 8 values and a view of 16 bytes.
        return writer.encode(MapImage{ByteView(bytes, grey.size() * 2), nullptr, map.width, map.height}, write);
    }
    return writer.encode(MapImage{map.rgba.view(), nullptr, map.width, map.height}, write);
}

namespace {

// Both packed files need the occlusion and roughness maps, of one size.
void requirePackedMaps(const MapForExport* occlusion, const MapForExport* roughness, const char* what) {
    // This test must come first, as the size test below reads through both pointers.
    if (!occlusion || !roughness) {
        refuse(QStringLiteral("the %1 needs both %2 and %3 baked")
                   .arg(QLatin1String(what), toQString(label(MapKind::ao)), toQString(label(MapKind::roughness))));
    }
    // Packing combines the two maps pixel by pixel and the result is written with the occlusion
    // map's width and height, so a roughness map of another size could not line up.
    if (occlusion->width != roughness->width || occlusion->height != roughness->height) {
        refuse(QStringLiteral("the %1 needs %2 and %3 of one size; they are %4 × %5 px and %6 × %7 px")
                   .arg(QLatin1String(what), toQString(label(MapKind::ao)), toQString(label(MapKind::roughness)))
                   .arg(occlusion->width)
                   .arg(occlusion->height)
                   .arg(roughness->width)
                   .arg(roughness->height));
    }
}

// What a material called `name` reads from the set, by the planned names.
MaterialTextures materialTextures(const std::vector<PlannedFile>& planned, const std::vector<MapForExport>& maps,
                                  const ExportOptions& options, const QString& name) {
    // Without a normal map in the set the convention counts as OpenGL.
    const MapForExport* normal = find(maps, MapKind::normal);
    const bool bakedDirectX = normal && normal->directXGreen;
    MaterialTextures textures;
    textures.name = name;
    textures.metalness = options.metalness;
    for (const PlannedFile& file : planned) {
        if (const MapKind* kind = std::get_if<MapKind>(&file.file)) {
            // A texture whose file is not planned keeps its default value, which is how the
            // material writers can tell it is absent.
            if (*kind == MapKind::ao) textures.occlusion = file.fileName;
            if (*kind == MapKind::roughness) textures.roughness = file.fileName;
            if (*kind == MapKind::height) textures.height = file.fileName;
        }
        if (file.madeOf == std::vector{MapKind::normal} && !isDirectXNormal(file.file, bakedDirectX)) {
            textures.normalOpenGL = file.fileName;
        }
        if (file.file == ExportFile{ExtraFile::baseColour}) textures.baseColour = file.fileName;
        // The separate occlusion and roughness names stay set beside the packed file's name; the
        // material writer receives all of them.
        if (file.file == ExportFile{ExtraFile::orm}) textures.orm = file.fileName;
    }
    return textures;
}

}  // namespace

// A planned map file must have its kind in `maps`, because the lookup result is dereferenced
// directly. planExport meets this by planning from the kinds of the same vector. The packed files
// check their own maps instead.
FileSetEntry exportFileEntry(const PlannedFile& file, const std::vector<PlannedFile>& planned,
                             const std::vector<MapForExport>& maps, const SourceForExport& source,
                             const ExportOptions& options, const Provenance& provenance) {
    const MapFileFormat extras = extraFileFormat(fileFormatOf(options));
    if (const MapKind* kind = std::get_if<MapKind>(&file.file)) {
        return {file.fileName, [map = *find(maps, *kind), options, provenance] { return encodeMap(map, options, provenance); }};
    }
    const MapForExport* occlusion = find(maps, MapKind::ao);
    const MapForExport* roughness = find(maps, MapKind::roughness);
    switch (const ExtraFile extra = std::get<ExtraFile>(file.file)) {
        case ExtraFile::normalOpenGL:
        case ExtraFile::normalDirectX:
            return {file.fileName, [map = *find(maps, MapKind::normal), options, provenance, extra]() mutable {
                        // The other convention as a bake with it would make it, from the same heights.
                        const bool directX = extra == ExtraFile::normalDirectX;
                        if (directX != map.directXGreen) {
                            map.rgba = normalFromHeight(map.field, map.width, map.height, directX, map.slopeStrength);
                        }
                        return encodeMap(map, options, provenance);
                    }};
        case ExtraFile::baseColour:
            // Reads no map, so `maps` may be empty here, as it is when baseColourExportFile calls.
            return {file.fileName, [source, options, provenance, extras] {
                        return encodePixels(extras, straightRgba8(source.rgba.view()), source.width, source.height,
                                            writeOptions(PixelLayout::rgba8, options, provenance));
                    }};
        case ExtraFile::orm:
            // Checked while planning, outside the closure, so a missing or mismatched map is
            // refused before any file of the set is encoded.
            requirePackedMaps(occlusion, roughness, "packed ORM file");
            return {file.fileName, [ao = *occlusion, rough = *roughness, options, provenance, extras] {
                        const std::vector<std::uint8_t> rgb = packOrm(ao.rgba.view(), rough.rgba.view(), options.metalness);
                        // Three channels here and four in the mask map: 4 × 2 px make 24 bytes as
                        // rgb8 and 32 as rgba8. The layout has to match what the packing function
                        // returns.
                        return encodePixels(extras, rgb, ao.width, ao.height, writeOptions(PixelLayout::rgb8, options, provenance));
                    }};
        case ExtraFile::maskMap:
            requirePackedMaps(occlusion, roughness, "mask map");
            return {file.fileName, [ao = *occlusion, rough = *roughness, options, provenance, extras] {
                        const std::vector<std::uint8_t> rgba = packMaskMap(ao.rgba.view(), rough.rgba.view(), options.maskMetalness);
                        return encodePixels(extras, rgba, ao.width, ao.height, writeOptions(PixelLayout::rgba8, options, provenance));
                    }};
        case ExtraFile::gltfMaterial:
        case ExtraFile::usdMaterial: {
            // Collected now because `planned` and `maps` are only references, while the closure
            // may run after they are gone. The material is named after its file up to the last
            // dot, so "rock.v2.usda" gives "rock.v2"; a name without a dot is kept whole.
            const MaterialTextures textures = materialTextures(planned, maps, options, file.fileName.left(file.fileName.lastIndexOf(u'.')));
            const bool gltf = extra == ExtraFile::gltfMaterial;
            return {file.fileName, [textures, provenance, gltf] {
                        return gltf ? gltfMaterial(textures, provenance) : usdMaterial(textures, provenance);
                    }};
        }
    }
    // Each case above returns, so this is reached only by a value outside the enumeration. As
    // refuse never returns, the function needs no result here.
    refuse(QStringLiteral("no writer for %1").arg(file.fileName));
}

std::vector<FileSetEntry> planExport(const std::vector<MapForExport>& maps, const SourceForExport& source,
                                   const ExportOptions& options, const QString& sourceStem, const Provenance& provenance) {
    // Both checks come before any name is made: writeOptions relies on the second one having
    // turned away an unknown compression name.
    if (const auto problem = namingProblem(options, sourceStem.toStdString())) refuse(QString::fromStdString(*problem));
    if (const auto problem = exportOptionsProblem(options)) refuse(QString::fromStdString(*problem));
    std::vector<MapKind> kinds;
    for (const MapForExport& map : maps) kinds.push_back(map.kind);
    const MapForExport* normal = find(maps, MapKind::normal);
    const std::vector<PlannedFile> planned = plannedFiles(kinds, options, sourceStem, normal && normal->directXGreen);
    std::vector<FileSetEntry> files;
    for (const PlannedFile& file : planned) files.push_back(exportFileEntry(file, planned, maps, source, options, provenance));
    return files;
}

FileSetEntry baseColourExportFile(const SourceForExport& source, const ExportOptions& options, const QString& sourceStem,
                                const Provenance& provenance) {
    const PlannedFile file{nameOf(exportFileName(options, sourceStem.toStdString(), ExtraFile::baseColour)), ExtraFile::baseColour, {}};
    // The file is its own whole plan, with no maps, which is enough because the base colour is
    // made from `source` alone.
    return exportFileEntry(file, {file}, {}, source, options, provenance);
}

FileSetEntry ormExportFile(const std::vector<MapForExport>& maps, const ExportOptions& options, const QString& sourceStem,
                         const Provenance& provenance) {
    const PlannedFile file{nameOf(exportFileName(options, sourceStem.toStdString(), ExtraFile::orm)), ExtraFile::orm,
                           {MapKind::ao, MapKind::roughness}};
    // An empty source will do, since packing reads only the two maps. If either is absent from
    // `maps`, this raises CodecError.
    return exportFileEntry(file, {file}, maps, {}, options, provenance);
}

QString suggestedFileName(MapKind kind, const ExportOptions& options, const QString& sourceStem) {
    std::string pattern;
    // namingOf fills `pattern` as it runs, so it has to stay on the left of the && for the
    // comparison to see the value. Plain naming with the default pattern gives just the map's stem
    // and extension, without the source's name; any other choice goes through exportFileName.
    if (namingOf(options, &pattern).name == "plain" && pattern == kDefaultNamePattern) {
        return toQString(fileStem(kind)) + toQString(mapFileFormatInfo(fileFormatOf(options)).extension);
    }
    return nameOf(exportFileName(options, sourceStem.toStdString(), kind));
}

}  // namespace corvane
