/*
 * Pins the tables behind the map kinds, their settings and the style presets to literal values.
 * The kind checks walk the enum order and compare each text function with one expected row. The
 * settings checks first compare the defaults with a plain MapSettings, then reach its members
 * through the field table's member pointers. The preset checks apply a preset on top of a kind's
 * defaults, so they rely on both. Comparisons of whole records use MapSettings equality, which is
 * how an unintended change to another field shows up.
 */
#include "pipeline/map_kind.h"
#include "pipeline/map_settings.h"
#include "pipeline/style_presets.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

TEST(MapKind, TextsFollowTheFixedOrder) {
    struct Row {
        MapKind kind;
        const char* label;
        const char* shortLabel;
        const char* fileStem;
        const char* mapName;
    };
    // The row number stands for the kind's index, so these rows must keep the order of
    // kAllMapKinds; the loop compares both with i.
    const Row rows[] = {
        {MapKind::ao, "Ambient occlusion", "AO", "ambient-occlusion", "ambient-occlusion-map.png"},
        {MapKind::height, "Height map", "Height", "height", "height-map.png"},
        {MapKind::normal, "Normal map", "Normal", "normal", "normal-map.png"},
        {MapKind::bump, "Bump map", "Bump", "bump", "bump-map.png"},
        {MapKind::roughness, "Roughness", "Rough", "roughness", "roughness-map.png"},
        {MapKind::cavity, "Cavity / AO", "Cavity", "cavity", "cavity-map.png"},
    };
    for (int i = 0; i < kMapKindCount; ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(kAllMapKinds[static_cast<std::size_t>(i)], row.kind);
        EXPECT_EQ(index(row.kind), i);
        EXPECT_EQ(label(row.kind), row.label);
        EXPECT_EQ(shortLabel(row.kind), row.shortLabel);
        EXPECT_EQ(fileStem(row.kind), row.fileStem);
        EXPECT_EQ(mapFileName(row.kind), row.mapName);
        // Round trip: the text that name() gives must lead back to the same kind.
        EXPECT_EQ(mapKindFromName(name(row.kind)), row.kind);
    }
    EXPECT_EQ(hint(MapKind::normal), "Tangent-space RGB · OpenGL Y+");
    // Lookup takes the text of name(), not the display label; an unknown text gives no value
    // rather than some fallback kind.
    EXPECT_EQ(mapKindFromName("Ambient occlusion"), std::nullopt);
}

// Each kind's defaults differ from the common record only where its column says.
TEST(MapSettings, DefaultsOverrideOnlyTheirOwnFields) {
    const MapSettings common;
    EXPECT_EQ(MapSettings::defaults(MapKind::ao), common);
    EXPECT_EQ(MapSettings::defaults(MapKind::height), common);

    // The expected record starts as a copy of the common one, so an override in defaults() that is
    // not repeated here fails the comparison.
    MapSettings normal = common;
    normal.blurRadius = 1.0;
    EXPECT_EQ(MapSettings::defaults(MapKind::normal), normal);

    MapSettings bump = common;
    bump.blurRadius = 1.0;
    bump.detailScale = 1.4;
    EXPECT_EQ(MapSettings::defaults(MapKind::bump), bump);

    MapSettings roughness = common;
    roughness.blurRadius = 4.0;
    roughness.contrast = 1.2;
    roughness.invertHeight = true;
    EXPECT_EQ(MapSettings::defaults(MapKind::roughness), roughness);

    MapSettings cavity = common;
    cavity.heightStrength = 1.2;
    cavity.detailScale = 1.6;
    EXPECT_EQ(MapSettings::defaults(MapKind::cavity), cavity);

    // The comparisons above are relative to common and would still pass if a common default moved,
    // so these literals hold the base values.
    EXPECT_EQ(common.searchRadius, 24.0);
    EXPECT_EQ(common.heightStrength, 0.35);
    EXPECT_EQ(common.aoIntensity, 1.5);
    EXPECT_EQ(common.slopeStrength, 2.0);
    EXPECT_FALSE(common.directXGreen);
    EXPECT_EQ(common.blurRadius, 2.0);
    EXPECT_TRUE(common.seamless);
}

TEST(MapSettings, FieldTableNamesEveryMemberInOrder) {
    // Position matters: entry i is compared with field i of the table, so a new setting needs its
    // name here at the same place.
    const char* const names[] = {"searchRadius", "heightStrength", "aoIntensity", "slopeStrength", "directXGreen",
                                 "blurRadius", "detailScale", "blackPoint", "whitePoint", "midtoneGamma",
                                 "contrast", "invertHeight", "seamless", "referenceQuality"};
    MapSettings s;
    for (std::size_t i = 0; i < settingFields().size(); ++i) {
        const SettingField& field = settingFields()[i];
        EXPECT_EQ(field.name, names[i]);
        // Compares addresses: the lookup must return the table's own entry, not a copy.
        EXPECT_EQ(findSettingField(names[i]), &field);
        // Writing through the table reaches exactly one member.
        MapSettings changed = s;
        // A number becomes -123 and a bool is flipped, so the record has to differ from s. A
        // member left out of the equality would fail here too.
        if (field.isNumber()) changed.*std::get<double MapSettings::*>(field.member) = -123;
        else changed.*std::get<bool MapSettings::*>(field.member) ^= true;
        EXPECT_NE(changed, s) << field.name;
    }
    // Names are case-sensitive, and an unknown one gives a null pointer.
    EXPECT_EQ(findSettingField("searchradius"), nullptr);
    // The black point's panel range stops 1/255 short of 1, and the white point's starts 1/255
    // above 0.
    EXPECT_DOUBLE_EQ(findSettingField("blackPoint")->panelMax, 254.0 / 255.0);
    EXPECT_DOUBLE_EQ(findSettingField("whitePoint")->panelMin, 1.0 / 255.0);
}

TEST(StylePresets, TableAndNamesToIndices) {
    const auto& presets = stylePresets();
    ASSERT_EQ(presets.size(), 5u);
    EXPECT_EQ(presets[0].name, "Soft");
    EXPECT_EQ(presets[4].name, "Wood / fabric");
    // Indices returned for names count from 1, so "Soft", presets[0], gives 1. Zero means no
    // preset matched, as for "Custom" or a name in the wrong case; subtract one before indexing
    // the table.
    EXPECT_EQ(presetIndexForName("Soft"), 1);
    EXPECT_EQ(presetIndexForName("Stone / brick"), 4);
    EXPECT_EQ(presetIndexForName("Wood / fabric"), 5);
    EXPECT_EQ(presetIndexForName("Custom"), 0);
    EXPECT_EQ(presetIndexForName("soft"), 0);
}

TEST(StylePresets, ApplySetsFiveFieldsAndKeepsTheOtherEight) {
    MapSettings s = MapSettings::defaults(MapKind::roughness);
    // Values that differ from the defaults, so a preset that reset these two fields would be
    // noticed.
    s.slopeStrength = 7;
    s.directXGreen = true;
    applyPreset(stylePresets()[2], s);  // "Deep detail"
    EXPECT_EQ(s.searchRadius, 12.0);
    EXPECT_EQ(s.heightStrength, 0.45);
    EXPECT_EQ(s.aoIntensity, 1.9);
    EXPECT_EQ(s.blurRadius, 1.0);
    EXPECT_EQ(s.detailScale, 1.75);
    // Rebuilt from the roughness defaults, whose contrast of 1.2 and inverted height must survive
    // the preset, while the blur radius drops from 4 to 1.
    MapSettings expected = MapSettings::defaults(MapKind::roughness);
    expected.slopeStrength = 7;
    expected.directXGreen = true;
    expected.searchRadius = 12.0;
    expected.heightStrength = 0.45;
    expected.aoIntensity = 1.9;
    expected.blurRadius = 1.0;
    expected.detailScale = 1.75;
    EXPECT_EQ(s, expected);
}

}  // namespace
}  // namespace corvane
