#include "cli/argument_parser.h"
#include "cli/c_number.h"
#include "cli/output_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace corvane::cli {
namespace {

TEST(CliNumber, AcceptsWholeFiniteCNumbersOnly) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"3", 3.0},     {"-0.5", -0.5},      {"+2", 2.0},         {".5", 0.5},         {"5.", 5.0},
        {"1e-3", 1e-3}, {"0x1p3", 8.0},      {"3x", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt},
        {"-inf", std::nullopt}, {"1e999", std::nullopt}, {"", std::nullopt}, {" 3", std::nullopt}, {"3 ", std::nullopt},
        {"3,5", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parseCNumber(text), expected) << '"' << text << '"';
    }
}

QStringList words(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* word : list) out << QString::fromUtf8(word);
    return out;
}

TEST(CliArguments, KindsFollowTheFixedOrderOnceEachAndAssignmentsKeepTheirs) {
    const ParsedArguments parsed = parseArguments(words({"-k", "normal", "in.png", "--kind=ao", "-knormal", "--set",
                                                         "blurRadius=3", "--set=seamless=false", "--set", "blurRadius=0x1p1",
                                                         "-o", "first", "--out=maps", "--preset", "Soft", "--preset",
                                                         "Wood / fabric", "--", "-q"}));
    const BakeOptions& o = parsed.options;
    EXPECT_EQ(parsed.action, Action::bake);
    EXPECT_EQ(o.kinds, (std::vector<MapKind>{MapKind::ao, MapKind::normal}));
    EXPECT_EQ(o.inputs, words({"in.png", "-q"}));
    EXPECT_EQ(o.outDir, QStringLiteral("maps"));
    ASSERT_NE(o.preset, nullptr);
    EXPECT_EQ(o.preset->name, "Wood / fabric");
    EXPECT_FALSE(o.quiet);

    // Preset first, then each assignment in order: the last blurRadius wins.
    const MapSettings s = settingsFor(MapKind::normal, o);
    MapSettings expected = MapSettings::defaults(MapKind::normal);
    applyPreset(*o.preset, expected);
    expected.seamless = false;
    expected.blurRadius = 2.0;
    EXPECT_EQ(s, expected);
}

TEST(CliArguments, DefaultsToAllKindsInTheCurrentFolder) {
    const BakeOptions o = parseArguments(words({"a.png", "-"})).options;
    EXPECT_EQ(o.kinds, std::vector<MapKind>(kAllMapKinds.begin(), kAllMapKinds.end()));
    EXPECT_EQ(o.outDir, QStringLiteral("."));
    EXPECT_EQ(o.inputs, words({"a.png", "-"}));
    EXPECT_EQ(parseArguments(words({"--help"})).action, Action::help);
    EXPECT_EQ(parseArguments(words({"--version", "x.png"})).action, Action::version);
}

TEST(CliLayout, SeveralInputsGetSubfoldersThatMustNotCoincide) {
    const auto one = planTargets(words({"dir/brick.v2.png"}), QStringLiteral("out"));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].folder, QStringLiteral("out"));

    const auto two = planTargets(words({"dir/brick.v2.png", "wood.jpg", ".png"}), QStringLiteral("out"));
    ASSERT_EQ(two.size(), 3u);
    EXPECT_EQ(two[0].folder, QStringLiteral("out/brick.v2"));
    EXPECT_EQ(two[1].folder, QStringLiteral("out/wood"));
    EXPECT_EQ(two[2].folder, QStringLiteral("out/.png"));

    // Case-insensitive file systems would merge these two.
    EXPECT_THROW(planTargets(words({"a/Brick.png", "b/brick.jpg"}), QStringLiteral("out")), UsageError);
}

}  // namespace
}  // namespace corvane::cli
