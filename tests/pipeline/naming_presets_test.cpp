/*
 * Checks the file names an export would write, for each naming preset and for patterns of the
 * user's own. The helpers build options with the extras switched on and reduce the result of
 * exportFileNames to plain names, so a case is a full, ordered list. Which normal files appear
 * depends on three things together: the preset, the convention the map was baked in, and whether a
 * material is requested. The last tests cover the reasons namingProblem gives for refusing a name.
 */
#include "pipeline/export_maps.h"
#include "pipeline/naming_presets.h"

#include <gtest/gtest.h>

#include <map>

namespace corvane {
namespace {

// Switches on the extras that add files: base colour, ORM, mask map and two material formats. The
// pattern shapes the names only under "plain"; the cases below pass one to the other presets as
// well, and their names do not follow it.
ExportOptions named(std::string_view naming, std::string_view pattern = kDefaultNamePattern) {
    ExportOptions options;
    options.naming = std::string(naming);
    options.namePattern = std::string(pattern);
    options.baseColour = true;
    options.orm = true;
    options.maskMap = true;
    options.materials = "gltf,usd";
    return options;
}

// Every file of an export of all six maps with every extra, by what it is.
std::vector<std::string> namesOf(const ExportOptions& options, bool bakedDirectX = false) {
    // Keeps the order exportFileNames returns, since the tests compare lists by position.
    std::vector<std::string> names;
    for (const NamedExportFile& file : exportFileNames(kAllMapKinds, options, "brick", bakedDirectX)) names.push_back(file.fileName);
    return names;
}

TEST(NamingPresets, EveryPresetNamesEveryFile) {
    // bakedDirectX tells which green convention the normal map was baked in; it can change the
    // number of files, not just their names.
    struct Case {
        const char* naming;
        const char* pattern;
        bool bakedDirectX;
        std::vector<std::string> names;
    };
    // The usual list has 11 names: six maps, three packed or colour images and two materials. It
    // grows to 12 where two normal conventions are needed, as for "unreal", or where the preset
    // ships both, as "ambientcg" does. "polyhaven" stays at 11 even from a DirectX bake, because
    // its one normal file is already OpenGL. With "plain", the materials take the source's name
    // only when the pattern contains {source}; otherwise they are called "material".
    const Case cases[] = {
        {"plain", "{map}-map", false,
         {"ambient-occlusion-map.png", "height-map.png", "normal-map.png", "bump-map.png", "roughness-map.png",
          "cavity-map.png", "base-color-map.png", "orm-map.png", "mask-map.png", "material.gltf", "material.usda"}},
        // A material reads OpenGL normals: beside a DirectX bake it gets its own file.
        {"plain", "{map}-map", true,
         {"ambient-occlusion-map.png", "height-map.png", "normal-map.png", "normal-opengl-map.png", "bump-map.png",
          "roughness-map.png", "cavity-map.png", "base-color-map.png", "orm-map.png", "mask-map.png", "material.gltf",
          "material.usda"}},
        {"engine", "{map}-map", false,
         {"brick_ao.png", "brick_height.png", "brick_normal.png", "brick_bump.png", "brick_roughness.png", "brick_cavity.png",
          "brick_color.png", "brick_orm.png", "brick_MaskMap.png", "brick.gltf", "brick.usda"}},
        {"polyhaven", "{map}-map", true,
         {"brick_ao.png", "brick_disp.png", "brick_nor_gl.png", "brick_bump.png", "brick_rough.png", "brick_cavity.png",
          "brick_diff.png", "brick_arm.png", "brick_MaskMap.png", "brick.gltf", "brick.usda"}},
        {"ambientcg", "{map}-map", false,
         {"brick_AmbientOcclusion.png", "brick_Displacement.png", "brick_NormalGL.png", "brick_NormalDX.png", "brick_Bump.png",
          "brick_Roughness.png", "brick_Cavity.png", "brick_Color.png", "brick_ORM.png", "brick_MaskMap.png", "brick.gltf",
          "brick.usda"}},
        // DirectX for the engine; the materials still get an OpenGL one.
        {"unreal", "{map}-map", false,
         {"T_brick_AO.png", "T_brick_H.png", "T_brick_N_GL.png", "T_brick_N.png", "T_brick_B.png", "T_brick_R.png",
          "T_brick_C.png", "T_brick_BC.png", "T_brick_ORM.png", "T_brick_MaskMap.png", "brick.gltf", "brick.usda"}},
        // The user's own pattern.
        {"plain", "{source}_{suffix}", false,
         {"brick_ao.png", "brick_height.png", "brick_normal.png", "brick_bump.png", "brick_roughness.png", "brick_cavity.png",
          "brick_color.png", "brick_orm.png", "brick_MaskMap.png", "brick.gltf", "brick.usda"}},
        {"plain", "{map}_{source}", false,
         {"ambient-occlusion_brick.png", "height_brick.png", "normal_brick.png", "bump_brick.png", "roughness_brick.png",
          "cavity_brick.png", "base-color_brick.png", "orm_brick.png", "mask_brick.png", "brick.gltf", "brick.usda"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.naming) + " " + c.pattern);
        const ExportOptions options = named(c.naming, c.pattern);
        EXPECT_EQ(namesOf(options, c.bakedDirectX), c.names);
        // The check for problems must agree with the naming itself: a combination that yields this
        // list is not refused.
        EXPECT_FALSE(namingProblem(options, "brick"));
    }
}

TEST(NamingPresets, WithoutMaterialsAPresetWritesOnlyItsConventions) {
    // Default options carry no extras and no materials, so only the six maps are named; "unreal"
    // then needs no T_brick_N_GL.png beside its DirectX normal.
    ExportOptions options;
    options.naming = "unreal";
    EXPECT_EQ(namesOf(options), (std::vector<std::string>{"T_brick_AO.png", "T_brick_H.png", "T_brick_N.png", "T_brick_B.png",
                                                          "T_brick_R.png", "T_brick_C.png"}));
    options.naming = "polyhaven";
    // Index 2 is the normal map, after occlusion and height. The name keeps "gl" although the bake
    // was DirectX.
    EXPECT_EQ(namesOf(options, true)[2], "brick_nor_gl.png");
    // A glTF material packs ORM only from both of its maps, and brings the base colour.
    options.materials = "gltf";
    // Only the normal map is selected here, so neither occlusion nor roughness is there to pack
    // and no "arm" file appears, while the colour file comes with the material.
    std::vector<std::string> names;
    for (const NamedExportFile& file : exportFileNames(std::vector{MapKind::normal}, options, "brick")) names.push_back(file.fileName);
    EXPECT_EQ(names, (std::vector<std::string>{"brick_nor_gl.png", "brick_diff.png", "brick.gltf"}));
}

TEST(NamingPresets, NormalFilesSayTheirConvention) {
    // An extra normal file has its convention fixed by its kind, so the bake flag is ignored; the
    // plain normal map follows the flag.
    EXPECT_TRUE(isDirectXNormal(ExtraFile::normalDirectX, false));
    EXPECT_FALSE(isDirectXNormal(ExtraFile::normalOpenGL, true));
    EXPECT_TRUE(isDirectXNormal(MapKind::normal, true));
    EXPECT_FALSE(isDirectXNormal(MapKind::normal, false));
}

TEST(NamingPresets, PatternsThatGiveTwoFilesOneNameAreRefused) {
    struct Case {
        const char* pattern;
        const char* problem;
    };
    // "{source}" holds nothing that varies between maps, so occlusion and height both become
    // brick.png, and that first clash is reported. "x{suffix}" lacks the source but still differs
    // from map to map.
    const Case cases[] = {
        {"{source}", "the pattern '{source}' gives ao and height the same name, brick.png"},
        {"{source}_{map}", ""},
        {"x{suffix}", ""},
        {"{map}", ""},
        {"", "the file-name pattern is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const auto problem = namingProblem(named("plain", c.pattern), "brick");
        if (*c.problem == 0) {
            EXPECT_FALSE(problem) << *problem;
        } else {
            ASSERT_TRUE(problem);
            // Compares only the start of the message, so wording after the given text may change.
            EXPECT_EQ(problem->rfind(c.problem, 0), 0u) << *problem;
        }
    }
    // A preset's names are the preset's: a source with a separator still cannot use them.
    EXPECT_TRUE(namingProblem(named("polyhaven"), "a/b"));
    // The plain default pattern does not use {source}, so the separator in the source's name never
    // reaches a file name.
    EXPECT_FALSE(namingProblem(named("plain"), "a/b"));
}

}  // namespace
}  // namespace corvane
