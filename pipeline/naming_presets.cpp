/*
 * Works out which files an export writes and what each is called. A preset supplies a pattern and
 * its own suffix words; wordsOf lays those over the plain words, expandNamePattern fills the
 * pattern in, and exportFileName adds the extension. exportFileNames first decides the list of
 * files, then names them one by one through that path. The problem functions run the same naming
 * code over a wider set of files to find clashes, and have to be called separately, since the
 * naming functions do no checking.
 */
#include "pipeline/naming_presets.h"

#include "pipeline/clipped_text.h"
#include "pipeline/export_maps.h"
#include "pipeline/export_options.h"

#include <algorithm>
#include <array>

namespace corvane {

namespace {

// Poly Haven's own file names: brick_diff, brick_nor_gl, brick_arm.
constexpr std::array kPolyHavenWords{
    PresetWord{MapKind::height, "disp"},          PresetWord{MapKind::roughness, "rough"},
    PresetWord{ExtraFile::normalOpenGL, "nor_gl"}, PresetWord{ExtraFile::normalDirectX, "nor_dx"},
    PresetWord{ExtraFile::baseColour, "diff"},    PresetWord{ExtraFile::orm, "arm"},
};

// ambientCG's: brick_Color, brick_NormalGL and brick_NormalDX side by side.
constexpr std::array kAmbientCgWords{
    PresetWord{MapKind::ao, "AmbientOcclusion"},     PresetWord{MapKind::height, "Displacement"},
    PresetWord{MapKind::bump, "Bump"},               PresetWord{MapKind::roughness, "Roughness"},
    PresetWord{MapKind::cavity, "Cavity"},           PresetWord{ExtraFile::normalOpenGL, "NormalGL"},
    PresetWord{ExtraFile::normalDirectX, "NormalDX"}, PresetWord{ExtraFile::baseColour, "Color"},
    PresetWord{ExtraFile::orm, "ORM"},
};

// Unreal's texture prefix and short suffixes: T_brick_BC, T_brick_N (DirectX), T_brick_ORM.
constexpr std::array kUnrealWords{
    PresetWord{MapKind::ao, "AO"},     PresetWord{MapKind::height, "H"},
    PresetWord{MapKind::bump, "B"},    PresetWord{MapKind::roughness, "R"},
    PresetWord{MapKind::cavity, "C"},  PresetWord{ExtraFile::normalDirectX, "N"},
    PresetWord{ExtraFile::normalOpenGL, "N_GL"}, PresetWord{ExtraFile::baseColour, "BC"},
    PresetWord{ExtraFile::orm, "ORM"},
};

// The plain naming must stay first: namingOf falls back to the front row and recognises it by
// address. It must also keep the name "plain", which namingProblem and namePatternProblem rely on.
// An empty word list means that the plain words are used unchanged.
const std::array kPresets{
    NamingPreset{"plain", "Plain · height-map.png, or your own pattern", kDefaultNamePattern, NormalConventions::asBaked, {}},
    NamingPreset{"engine", "Game engine · brick_height.png", kEngineNamePattern, NormalConventions::asBaked, {}},
    NamingPreset{"polyhaven", "Poly Haven · brick_disp.png", "{source}_{suffix}", NormalConventions::openGL, kPolyHavenWords},
    NamingPreset{"ambientcg", "ambientCG · brick_Displacement.png", "{source}_{suffix}", NormalConventions::both,
                 kAmbientCgWords},
    NamingPreset{"unreal", "Unreal · T_brick_H.png", "T_{source}_{suffix}", NormalConventions::directX, kUnrealWords},
};

// The words every naming starts from: each kind's file stem and name, and
// names for the extras that Blender's Node Wrangler and glTF tools read
// rightly ("color", which they take for a base colour; "basecolor" they do not).
FileWords plainWords(ExportFile file) {
    // The views returned point into static text, not into the by-value argument, so they outlive
    // the call.
    if (const MapKind* kind = std::get_if<MapKind>(&file)) return {fileStem(*kind), name(*kind)};
    switch (std::get<ExtraFile>(file)) {
        case ExtraFile::normalOpenGL: return {"normal-opengl", "normal_gl"};
        case ExtraFile::normalDirectX: return {"normal-directx", "normal_dx"};
        case ExtraFile::baseColour: return {"base-color", "color"};
        case ExtraFile::orm: return {"orm", "orm"};
        case ExtraFile::maskMap: return {"mask", "MaskMap"};
        case ExtraFile::gltfMaterial:
        case ExtraFile::usdMaterial: break;
    }
    // Reached by the two material files only. exportFileName names those before it asks for any
    // words.
    return {"material", "material"};
}

// "both" satisfies this test and the next, which is how one preset comes to write two normal maps.
bool wantsOpenGL(NormalConventions c) { return c == NormalConventions::openGL || c == NormalConventions::both; }
bool wantsDirectX(NormalConventions c) { return c == NormalConventions::directX || c == NormalConventions::both; }

}  // namespace

std::span<const NamingPreset> namingPresets() { return kPresets; }

// The pointer refers to the static table, so it stays valid and must not be deleted.
const NamingPreset* findNamingPreset(std::string_view name) {
    for (const NamingPreset& preset : kPresets) {
        if (preset.name == name) return &preset;
    }
    return nullptr;
}

// The pattern is copied out because it may come from the options or from the table; callers that
// need only the preset pass no string.
const NamingPreset& namingOf(const ExportOptions& options, std::string* pattern) {
    const NamingPreset* preset = findNamingPreset(options.naming);
    if (!preset) preset = &kPresets.front();  // exportOptionsProblem refuses unknown names
    // Compares addresses rather than names, so an unknown naming that fell back to the front row
    // also takes the options' own pattern.
    if (pattern) *pattern = preset == &kPresets.front() ? options.namePattern : std::string(preset->pattern);
    return *preset;
}

// A preset replaces only {suffix}; {map} keeps the plain word. Under polyhaven, roughness has the
// suffix "rough" but the map word "roughness", while cavity, which has no row there, keeps
// "cavity" for both.
FileWords wordsOf(const NamingPreset& naming, ExportFile file) {
    FileWords words = plainWords(file);
    for (const PresetWord& word : naming.words) {
        // Variant equality compares the alternative before the value, so MapKind::ao and
        // ExtraFile::normalOpenGL differ although both are 0 underneath.
        if (word.file == file) words.suffix = word.suffix;
    }
    return words;
}

// One pass from left to right, in which inserted text is not scanned again: a source named "{map}"
// stays as it is. "{source}_{suffix}" with "brick" and "disp" gives "brick_disp".
std::string expandNamePattern(std::string_view pattern, std::string_view source, FileWords words) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        // substr stops at the end of the pattern, so a short tail such as "{ma" compares unequal
        // and is copied character by character. The steps of 8, 5 and 8 below are the
        // placeholders' lengths and must change with them.
        const auto matches = [&](std::string_view placeholder) { return pattern.substr(i, placeholder.size()) == placeholder; };
        if (matches("{source}")) {
            out += source;
            i += 8;
        } else if (matches("{map}")) {
            out += words.map;
            i += 5;
        } else if (matches("{suffix}")) {
            out += words.suffix;
            i += 8;
        } else {
            out += pattern[i++];
        }
    }
    return out;
}

std::string exportFileName(const ExportOptions& options, std::string_view sourceStem, ExportFile file) {
    std::string pattern;
    const NamingPreset& naming = namingOf(options, &pattern);
    // Materials bypass the pattern and the words. With the source "brick", "{source}_{suffix}"
    // leads to brick.gltf, and "{map}-map" to material.gltf.
    if (file == ExportFile{ExtraFile::gltfMaterial} || file == ExportFile{ExtraFile::usdMaterial}) {
        // One material per source: named after it, or "material" beside plain names.
        const std::string stem = pattern.find("{source}") == std::string::npos ? "material" : std::string(sourceStem);
        return stem + (file == ExportFile{ExtraFile::gltfMaterial} ? ".gltf" : ".usda");
    }
    const MapFileFormat format = fileFormatOf(options);
    // True for the base colour, ORM and mask map. The two extra normal maps count as maps and keep
    // the maps' format.
    const bool picture = std::holds_alternative<ExtraFile>(file) && std::get<ExtraFile>(file) != ExtraFile::normalOpenGL &&
                         std::get<ExtraFile>(file) != ExtraFile::normalDirectX;
    const MapFileFormat written = picture ? extraFileFormat(format) : format;
    return expandNamePattern(pattern, sourceStem, wordsOf(naming, file)) + std::string(mapFileFormatInfo(written).extension);
}

std::vector<NamedExportFile> exportFileNames(std::span<const MapKind> kinds, const ExportOptions& options,
                                             std::string_view sourceStem, bool bakedDirectX) {
    const NamingPreset& naming = namingOf(options);
    const bool material = options.gltfMaterial() || options.usdMaterial();
    std::vector<ExportFile> files;
    // Walks the fixed order and looks each kind up in the request, so neither the order of `kinds`
    // nor a repeat in it matters: {normal, ao, ao} gives ao, then normal.
    for (MapKind kind : kAllMapKinds) {
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) continue;
        if (kind != MapKind::normal) {
            files.emplace_back(kind);
            continue;
        }
        if (naming.normals == NormalConventions::asBaked) {
            files.emplace_back(kind);
            // Both material formats read OpenGL normals.
            if (material && bakedDirectX) files.emplace_back(ExtraFile::normalOpenGL);
        } else {
            // A material adds the OpenGL file even where the preset wants DirectX alone: unreal
            // then writes both T_brick_N_GL and T_brick_N.
            if (wantsOpenGL(naming.normals) || material) files.emplace_back(ExtraFile::normalOpenGL);
            if (wantsDirectX(naming.normals)) files.emplace_back(ExtraFile::normalDirectX);
        }
    }
    if (options.writesBaseColour()) files.emplace_back(ExtraFile::baseColour);
    // glTF reads occlusion, roughness and metalness from one packed file: made when it can be.
    const auto has = [&](MapKind kind) { return std::find(kinds.begin(), kinds.end(), kind) != kinds.end(); };
    // The packed file can therefore appear without options.orm, but a glTF export that lacks
    // either of the two maps does not add it.
    if (options.orm || (options.gltfMaterial() && has(MapKind::ao) && has(MapKind::roughness))) files.emplace_back(ExtraFile::orm);
    if (options.maskMap) files.emplace_back(ExtraFile::maskMap);
    if (options.gltfMaterial()) files.emplace_back(ExtraFile::gltfMaterial);
    if (options.usdMaterial()) files.emplace_back(ExtraFile::usdMaterial);
    std::vector<NamedExportFile> named;
    for (const ExportFile& file : files) named.push_back({exportFileName(options, sourceStem, file), file});
    return named;
}

bool isDirectXNormal(ExportFile file, bool bakedDirectX) {
    if (file == ExportFile{ExtraFile::normalDirectX}) return true;
    if (file == ExportFile{ExtraFile::normalOpenGL}) return false;
    // This answer means something only for MapKind::normal; any other file gets the bake's
    // convention too, so callers must ask about normal maps only.
    return bakedDirectX;
}

namespace {

// Folder separators on every system the files may be copied to.
bool hasSeparator(std::string_view text) { return text.find_first_of("/\\") != std::string_view::npos; }

// Two files of one export under one name: every file any export under this
// naming may write counts, whatever this one is asked for.
std::optional<std::string> sameNameProblem(const ExportOptions& options, std::string_view sourceStem) {
    std::string pattern;
    namingOf(options, &pattern);
    // Six kinds and five extras, eleven names in all. The plain normal map is tested beside both
    // converted ones, and the materials are left out.
    std::vector<ExportFile> files(kAllMapKinds.begin(), kAllMapKinds.end());
    for (ExtraFile extra : {ExtraFile::normalOpenGL, ExtraFile::normalDirectX, ExtraFile::baseColour, ExtraFile::orm,
                            ExtraFile::maskMap}) {
        files.emplace_back(extra);
    }
    const auto what = [&](const ExportFile& file) {
        if (const MapKind* kind = std::get_if<MapKind>(&file)) return std::string(name(*kind));
        return std::string(plainWords(file).map);
    };
    std::vector<std::string> names;
    for (const ExportFile& file : files) names.push_back(exportFileName(options, sourceStem, file));
    for (std::size_t a = 0; a < names.size(); ++a) {
        // Happens when the pattern expands to nothing, as "{source}" does with an empty stem, and
        // only the extension remains.
        if (names[a].front() == '.') return "the pattern '" + clippedText(pattern) + "' gives an empty file name";
        // Compares each pair once and reports the first clash: "{source}-map" gives every file one
        // name, so the message speaks of ao and height.
        for (std::size_t b = a + 1; b < names.size(); ++b) {
            if (names[a] != names[b]) continue;
            return "the pattern '" + clippedText(pattern) + "' gives " + what(files[a]) + " and " + what(files[b]) +
                   " the same name, " + clippedText(names[a]) + " (put {map} or {suffix} in it)";
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> namePatternProblem(std::string_view pattern, std::string_view sourceStem) {
    if (pattern.empty()) return "the file-name pattern is empty";
    if (hasSeparator(pattern)) return "a file-name pattern cannot hold a folder separator (/ or \\)";
    // Expands with empty words so that any brace left over comes from the pattern, not from a
    // source name that has braces. "{kind}-map" keeps its braces and is refused.
    if (expandNamePattern(pattern, "", {}).find_first_of("{}") != std::string::npos) {
        return "unknown placeholder in '" + clippedText(pattern) + "' (placeholders: {source}, {map}, {suffix})";
    }
    // A source stem with a separator would put files in another folder.
    if (hasSeparator(sourceStem) && pattern.find("{source}") != std::string_view::npos) {
        return "the source's name '" + clippedText(sourceStem) + "' holds a folder separator";
    }
    // The other options keep their defaults; "plain" is what makes namingOf read namePattern.
    ExportOptions options;
    options.naming = "plain";
    options.namePattern = std::string(pattern);
    return sameNameProblem(options, sourceStem);
}

std::optional<std::string> namingProblem(const ExportOptions& options, std::string_view sourceStem) {
    std::string pattern;
    // An unknown naming resolves to the plain row, so it is checked by its pattern as well.
    if (namingOf(options, &pattern).name == "plain") return namePatternProblem(pattern, sourceStem);
    // A preset's pattern is fixed in the table, so here only the source's name is searched for a
    // separator.
    if (hasSeparator(sourceStem) && pattern.find("{source}") != std::string::npos) {
        return "the source's name '" + clippedText(sourceStem) + "' holds a folder separator";
    }
    return sameNameProblem(options, sourceStem);
}

}  // namespace corvane
