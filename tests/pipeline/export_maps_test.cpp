#include "pipeline/export_maps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane {
namespace {

TEST(ExportMaps, SixteenBitGreyClampsScalesAndRoundsHalfAwayFromZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 0.5 × 65535 = 32767.5 exactly: half away from zero. Just below a half rounds down.
    const float belowHalf = std::nextafter(0.5f, 0.0f);
    const Field field{0.0f, 1.0f, 0.5f, -0.25f, 7.0f, nan, 1.0f / 65535, belowHalf};
    EXPECT_EQ(fieldToGray16(field), (std::vector<std::uint16_t>{0, 65535, 32768, 0, 65535, 0, 1, 32767}));
}

TEST(ExportMaps, OrmPacksOcclusionRoughnessAndTheMetalness) {
    const std::vector<std::uint8_t> ao{10, 10, 10, 255, 200, 200, 200, 255};
    const std::vector<std::uint8_t> rough{0, 0, 0, 255, 77, 77, 77, 255};
    EXPECT_EQ(packOrm(ao, rough, 0), (std::vector<std::uint8_t>{10, 0, 0, 200, 77, 0}));
    EXPECT_EQ(packOrm(ao, rough, 0.5), (std::vector<std::uint8_t>{10, 0, 128, 200, 77, 128}));  // 127.5 rounds up
    EXPECT_EQ(packOrm(ao, rough, 3)[2], 255);
    EXPECT_THROW(packOrm(ao, std::vector<std::uint8_t>(4, 0), 0), std::invalid_argument);
}

// Opaque pixels stay as read; the others lose their premultiplication, as a
// PNG's straight alpha wants them.
TEST(ExportMaps, BaseColourHasStraightAlpha) {
    const std::vector<std::uint8_t> premultiplied{
        12, 200, 255, 255,  // opaque: unchanged
        64, 32, 0, 128,     // 64 × 255 / 128 = 127.5 rounds up; 32 → 63.75
        7, 7, 7, 0,         // transparent: nothing to keep
        200, 3, 1, 100,     // colour above alpha (no premultiplied source has it): clamped
    };
    EXPECT_EQ(straightRgba8(premultiplied), (std::vector<std::uint8_t>{12, 200, 255, 255, 128, 64, 0, 128, 0, 0, 0, 0,
                                                                       255, 8, 3, 100}));
}

TEST(ExportMaps, PatternsNameEveryFileOrSayWhyNot) {
    EXPECT_EQ(patternFileName(kDefaultNamePattern, "brick", MapKind::ao), "ambient-occlusion-map.png");
    EXPECT_EQ(patternFileName(kEngineNamePattern, "brick", MapKind::roughness), "brick_roughness.png");
    EXPECT_EQ(patternFileName(kEngineNamePattern, "brick", MapKind::ao), "brick_ao.png");
    EXPECT_EQ(patternFileName("{source}-{map}", "example-brick-colour", MapKind::height), "example-brick-colour-height.png");

    struct Case {
        const char* pattern;
        const char* source;
        const char* problem;  ///< the start of the reason; empty when the pattern serves
    };
    const Case cases[] = {
        {"{map}-map", "brick", ""},
        {"{source}_{suffix}", "brick", ""},
        {"T_{source}_{suffix}", "Brick Wall", ""},
        {"", "brick", "the file-name pattern is empty"},
        {"maps/{map}", "brick", "a file-name pattern cannot hold a folder separator"},
        {"{map}\\x", "brick", "a file-name pattern cannot hold a folder separator"},
        {"{source}", "brick", "the pattern '{source}' gives ao and height the same name, brick.png"},
        {"{source}_{sufix}", "brick", "unknown placeholder in '{source}_{sufix}'"},
        {"{map", "brick", "unknown placeholder"},
        {"{source}_{suffix}", "a/b", "the source's name 'a/b' holds a folder separator"},
        // The packed file takes "orm" for {map}: a pattern that makes a map's name "orm" clashes with it.
        {"{map}{suffix}", "brick", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const auto problem = namePatternProblem(c.pattern, c.source);
        if (*c.problem == 0) {
            EXPECT_FALSE(problem) << *problem;
        } else {
            ASSERT_TRUE(problem);
            EXPECT_EQ(problem->rfind(c.problem, 0), 0u) << *problem;
        }
    }
}

}  // namespace
}  // namespace corvane
