/*
 * Exercises the steps that turn a photo into a source that tiles: prepareSource as a whole, and
 * the periodic part, light removal and seam score beneath it. Most tests build an image from a
 * formula or a fixture, run it through and hold the result against its input, a second run or a
 * score computed afresh. Small helpers measure what the checks need: the largest byte difference,
 * the steps across borders, the correlation with a known albedo. The tests stand apart from each
 * other except for the pipeline's thread count, which one of them changes and sets back.
 */
#include "pipeline/map_pipeline.h"
#include "pipeline/parallel.h"
#include "prepare/delight.h"
#include "prepare/periodic_part.h"
#include "prepare/prepare_source.h"
#include "prepare/seam_score.h"
#include "prepare/source_planes.h"
#include "tests/support/tiling_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace corvane {
namespace {

// Leaves the delight strength at its default, so a test that wants both steps sets it on the
// returned settings.
SourceSettings tileable(double width = 0.15) {
    SourceSettings settings;
    settings.makeTileable = true;
    settings.blendWidth = width;
    return settings;
}

// Scores the pixels from scratch, so that a test can hold the result against the score
// prepareSource reports.
double seamOf(const SourcePixels& pixels) { return seamScore(lumaOf(pixels), pixels.width, pixels.height); }

// Runs over the length of a, so b must be at least as long. Bytes are widened to int because a
// difference can be negative; alpha counts like the colours, and empty views give 0.
int largestDifference(ByteView a, ByteView b) {
    int most = 0;
    for (std::size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(int(a[i]) - int(b[i])));
    return most;
}

TEST(PrepareSource, WithBothStepsOffTheSourceArraysAreHandedOn) {
    const SourcePixels source = test::offGridPhoto(64, 48, 101, 83, 17, 9, 1);
    const PreparedSource prepared = prepareSource(source, SourceSettings{});
    EXPECT_TRUE(prepared.pixels.rgba.isSameArray(source.rgba));
    EXPECT_FALSE(prepared.seam.has_value());
}

TEST(PrepareSource, WhatAlreadyTilesIsKeptWithinOneLevel) {
    for (const int size : {32, 96}) {
        const SourcePixels source = test::tilingTexture(size, size + 16, 5);
        SCOPED_TRACE(size);
        // A score near 1 means that the wrap border looks like the rest. The wide margin allows
        // for the texture's own variation and merely confirms that the fixture tiles before
        // anything is built on it.
        EXPECT_NEAR(seamOf(source), 1.0, 0.35);
        for (const double delight : {0.0, 0.5}) {
            SourceSettings settings = tileable();
            settings.delight = delight;
            const PreparedSource made = prepareSource(source, settings);
            ASSERT_TRUE(made.seam);
            EXPECT_LE(made.seam->before, kTilesAlready);
            // Only with the light left alone can the bytes be held against the source. At 0.5 the
            // removal may change them, so that run is checked by its seam score alone.
            if (delight == 0) {
                EXPECT_LE(largestDifference(made.pixels.rgba.view(), source.rgba.view()), 1);
            }
        }
    }
}

TEST(PrepareSource, OffGridPhotoWithLightTilesAfterwards) {
    struct Case {
        int width, height, periodWidth, periodHeight, offsetX, offsetY;
        double blendWidth;
    };
    // Each period is longer than the image on its axis, 200 against 128 in the first case, so no
    // whole period fits and opposite borders do not meet. The blend widths run from narrow to
    // wide.
    const Case cases[] = {
        {128, 128, 200, 170, 37, 11, 0.15},
        {160, 96, 230, 150, 5, 60, 0.3},
        {96, 128, 150, 199, 70, 3, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " × " + std::to_string(c.height));
        const SourcePixels photo = test::offGridPhoto(c.width, c.height, c.periodWidth, c.periodHeight, c.offsetX, c.offsetY, 3);
        const PreparedSource made = prepareSource(photo, tileable(c.blendWidth));
        ASSERT_TRUE(made.seam);
        EXPECT_GT(made.seam->before, 3.0);
        EXPECT_LE(made.seam->after, 1.5);
        // The reported score has to belong to the pixels handed back, not to some stage before
        // them.
        EXPECT_DOUBLE_EQ(made.seam->after, seamOf(made.pixels));
        // Making it tileable again changes nothing: it tiles.
        const PreparedSource again = prepareSource(made.pixels, tileable(c.blendWidth));
        EXPECT_TRUE(again.pixels.rgba.isSameArray(made.pixels.rgba));
    }
}

// The mean absolute step across a map's wrap borders (the larger of the two)
// and the largest across its inner column and row lines, in grey levels.
struct BorderSteps {
    double wrap = 0;
    double inside = 0;
};
// Takes the mean absolute step from each column to the next and from each row to the next, modulo
// the size, so the last line is paired with the first and gives the wrap. A 128 × 128 map has 127
// + 127 inner lines. One side must be at least 2, or there is no inner line to take the largest
// of.
BorderSteps bordersOf(ByteView rgba, int w, int h, int channel) {
    const auto value = [&](int x, int y) { return double(rgba[(std::size_t(y) * w + x) * 4 + channel]); };
    std::vector<double> lines;
    double wrap = 0;
    for (int x = 0; x < w; ++x) {
        double sum = 0;
        for (int y = 0; y < h; ++y) sum += std::abs(value((x + 1) % w, y) - value(x, y));
        if (x == w - 1) wrap = sum / h;
        else lines.push_back(sum / h);
    }
    for (int y = 0; y < h; ++y) {
        double sum = 0;
        for (int x = 0; x < w; ++x) sum += std::abs(value(x, (y + 1) % h) - value(x, y));
        if (y == h - 1) wrap = std::max(wrap, sum / w);
        else lines.push_back(sum / w);
    }
    return {wrap, *std::max_element(lines.begin(), lines.end())};
}

TEST(PrepareSource, EveryMapOfThePreparedSourceWraps) {
    const SourcePixels photo = test::offGridPhoto(128, 128, 200, 170, 37, 11, 3);
    const SourcePixels made = prepareSource(photo, tileable()).pixels;
    for (MapKind kind : kAllMapKinds) {
        SCOPED_TRACE(std::string(name(kind)));
        const Bytes before = mapBytes(kind, bakeMap(kind, photo, MapSettings::defaults(kind)));
        const Bytes after = mapBytes(kind, bakeMap(kind, made, MapSettings::defaults(kind)));
        // The green channel of a normal map carries the slope down the rows. For the other kinds
        // the first channel is the one compared.
        const int channel = kind == MapKind::normal ? 1 : 0;
        const BorderSteps steps = bordersOf(after.view(), 128, 128, channel);
        // The yardstick is the roughest inner line rather than the average one, so a map with
        // strong detail of its own is not failed for having the same detail at its border.
        EXPECT_LE(steps.wrap, steps.inside);
        // The source's own maps show the seam, or the check would prove nothing.
        if (kind == MapKind::ao) {
            // The limit comes from the inner lines of the prepared map, so both checks use one
            // yardstick: the unprepared border must step more than twice as far as anything inside
            // the prepared map.
            EXPECT_GT(bordersOf(before.view(), 128, 128, 0).wrap, 2 * steps.inside);
        }
    }
}

TEST(PeriodicPart, OfALinearRampIsFlat) {
    // Moisan's discrete periodic part of a ramp rising by 1 a pixel keeps a
    // slope of 1/w a pixel: a w-th of its rise.
    for (const bool acrossRows : {false, true}) {
        const int w = 64;
        const int h = 40;
        std::vector<float> ramp(std::size_t(w) * h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) ramp[std::size_t(y) * w + x] = float(acrossRows ? y : x) / 100.0f;
        }
        const std::vector<float> periodic = periodicPart(ramp, w, h);
        const auto [low, high] = std::minmax_element(periodic.begin(), periodic.end());
        // Across the columns the ramp rises by 63 / 100 = 0.63, so the periodic part may span 0.63
        // / 64, about 0.0098. Across the rows it is 0.39 / 40, about 0.0098 too. The 1e-5 covers
        // float rounding.
        const double rise = acrossRows ? (h - 1) / 100.0 : (w - 1) / 100.0;
        EXPECT_LE(*high - *low, rise / (acrossRows ? h : w) + 1e-5) << acrossRows;
    }
}

TEST(PeriodicPart, KeepsAPlanesMeanAndEachPixelsHue) {
    const SourcePlanes planes = planesOf(test::offGridPhoto(50, 30, 77, 61, 3, 4, 2));
    const std::vector<float> luma = lumaOf(planes);
    const std::vector<float> periodic = periodicPart(luma, 50, 30);
    double before = 0;
    double after = 0;
    for (std::size_t i = 0; i < luma.size(); ++i) {
        before += luma[i];
        after += periodic[i];
    }
    // The smooth part that is taken away has a mean of zero, so the plane's mean stays whole in
    // the periodic part.
    EXPECT_NEAR(before / luma.size(), after / luma.size(), 1e-6);
    // The colours of a pixel move by one gain: its hue stays, and an opaque source stays opaque.
    const SourcePlanes made = periodicPart(planes);
    EXPECT_TRUE(planes.opaque());
    EXPECT_TRUE(made.opaque());
    for (std::size_t i = 0; i < planes.pixelCount(); ++i) {
        // Equal gains mean made0 / planes0 = made1 / planes1. Multiplied out, the comparison needs
        // no division, so a black pixel is no special case.
        ASSERT_NEAR(made.channel[0][i] * planes.channel[1][i], made.channel[1][i] * planes.channel[0][i], 1e-6) << i;
    }
}

TEST(PrepareSource, SameBytesWhateverTheThreadCount) {
    // The second is wide enough for the lighting to be estimated at a reduced size.
    for (const auto& [w, h] : {std::pair{190, 150}, {1100, 60}}) {
        const SourcePixels photo = test::offGridPhoto(w, h, w + 70, h + 80, 21, 40, 4);
        SourceSettings settings = tileable();
        settings.delight = 0.7;
        std::vector<Bytes> results;
        for (const int threads : {1, 6}) {
            setPipelineThreadCount(threads);
            results.push_back(prepareSource(photo, settings).pixels.rgba);
        }
        // The count is global and outlives the test, so it must not stay at 6 for the tests that
        // follow.
        setPipelineThreadCount(0);
        EXPECT_EQ(results[0], results[1]) << w;
        // Two runs that both left the photo untouched would agree as well, so the result must also
        // differ from its source.
        EXPECT_NE(results[0], photo.rgba);
    }
}

TEST(PrepareSource, TheCacheGivesWhatAFreshPreparationGives) {
    const SourcePixels photo = test::offGridPhoto(100, 80, 160, 130, 9, 2, 6);
    PreparationCache cache;
    // The first width comes back after another one, so a cache that answered with the result for
    // 0.3, or mixed the two, would differ from the fresh run.
    for (const double width : {0.15, 0.3, 0.15}) {
        const PreparedSource cached = prepareSource(photo, tileable(width), &cache);
        const PreparedSource fresh = prepareSource(photo, tileable(width));
        EXPECT_EQ(cached.pixels.rgba, fresh.pixels.rgba);
        EXPECT_EQ(cached.seam, fresh.seam);
    }
}

TEST(PrepareSource, SixteenBitSourcesKeepTheirLevels) {
    // A photo at 16 bits: more than 256 levels of red, which must survive.
    const int w = 96;
    const int h = 64;
    std::vector<std::uint16_t> words(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint16_t* p = words.data() + (std::size_t(y) * w + x) * 4;
            // The largest red is 20000 + 170 * 95 + 97 * 63 + 999 = 43260, so no word wraps round.
            // The remainder term scatters the values so that they do not fall on a few even steps.
            p[0] = std::uint16_t(20000 + 170 * x + 97 * y + ((x * 7919 + y * 104729) % 1000));
            p[1] = std::uint16_t(30000 + 11 * ((x * 31 + y * 17) % 200));
            p[2] = 25000;
            p[3] = 65535;
        }
    }
    const SourcePixels source = test::sixteenBitSource(words, w, h);
    const PreparedSource made = prepareSource(source, tileable());
    ASSERT_TRUE(made.pixels.rgba16.hasValue());
    std::set<std::uint16_t> reds;
    for (std::size_t i = 0; i < made.pixels.rgba16.size(); i += 4) reds.insert(made.pixels.rgba16[i]);
    EXPECT_GT(reds.size(), 512u);  // 8 bits would leave at most 256
    for (std::size_t i = 0; i < made.pixels.rgba.size(); ++i) {
        // The bytes must be the words rounded to nearest, as 65535 / 255 = 257. For example 385
        // gives 513 / 257 = 1 and 386 gives 514 / 257 = 2, and 65535 gives 255.
        ASSERT_EQ(made.pixels.rgba[i], (made.pixels.rgba16[i] + 128u) / 257u);
    }
}

TEST(PrepareSource, AlphaIsCarried) {
    SourcePixels photo = test::offGridPhoto(64, 64, 90, 100, 3, 3, 8);
    std::vector<std::uint8_t> bytes = photo.rgba.toVector();
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        // Column 0 gets alpha 255 and column 63 gets 129, a jump of 126 where the image wraps. The
        // colours are scaled by the same alpha, so none is larger than it.
        const int alpha = 255 - int((i / 4) % 64) * 2;  // fading to the right
        for (int c = 0; c < 3; ++c) bytes[i + c] = std::uint8_t(bytes[i + c] * alpha / 255);
        bytes[i + 3] = std::uint8_t(alpha);
    }
    photo.rgba = Bytes(bytes);
    const SourcePixels made = prepareSource(photo, tileable()).pixels;
    for (std::size_t i = 0; i < made.rgba.size(); i += 4) {
        // Colours multiplied by alpha can never exceed it, and blending and rounding have to keep
        // that true for each pixel.
        for (int c = 0; c < 3; ++c) ASSERT_LE(made.rgba[i + c], made.rgba[i + 3]);
    }
    // The fade's jump at the border is gone too.
    EXPECT_LE(std::abs(int(made.rgba[4 * 63 + 3]) - int(made.rgba[3])), 8);
}

// An albedo of patches of colour under light from a known relief.
struct LitAlbedo {
    SourcePixels pixels;
    std::vector<double> albedo;  // luma of the albedo
};
LitAlbedo litAlbedo(int w, int h) {
    std::vector<std::uint8_t> bytes(std::size_t(w) * h * 4);
    std::vector<double> albedo(std::size_t(w) * h);
    const double colours[4][3] = {{0.8, 0.5, 0.3}, {0.4, 0.6, 0.7}, {0.7, 0.7, 0.6}, {0.5, 0.4, 0.5}};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Patches are 12 pixels square. The index moves by 1 from one to the next on the right
            // and by 3 downwards, modulo 4, so patches that share an edge differ in colour.
            const double* colour = colours[((x / 12) + 3 * (y / 12)) % 4];
            // Broad fall-off and a relief of bumps, shaded by their slope.
            const double fallOff = 0.45 + 0.55 * (0.5 + 0.5 * std::cos(2 * 3.14159265 * x / w)) * (0.6 + 0.4 * y / h);
            const double slope = 0.5 * std::sin(x * 0.7) * std::cos(y * 0.5);
            // The fall-off lies between 0.45 and 1 and the root is at least 1. With 0.8 as the
            // largest colour a byte is at most 204, so nothing clips and the ratios between the
            // colours survive.
            const double shade = fallOff / std::sqrt(1 + slope * slope);
            const std::size_t i = std::size_t(y) * w + x;
            for (int c = 0; c < 3; ++c) bytes[4 * i + c] = std::uint8_t(std::lround(colour[c] * shade * 255));
            bytes[4 * i + 3] = 255;
            albedo[i] = (colour[0] * 0.2126 + colour[1] * 0.7152) + colour[2] * 0.0722;
        }
    }
    return {{Bytes(bytes), {}, w, h}, albedo};
}

// Pearson's correlation, which a common gain or offset does not change, so an image that is
// brighter or darker overall is not marked down. Both inputs must vary, or the quotient is 0 / 0,
// and b must be at least as long as a.
double correlation(const std::vector<double>& a, const std::vector<float>& b) {
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) ma += a[i], mb += b[i];
    ma /= a.size();
    mb /= b.size();
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return ab / std::sqrt(aa * bb);
}

TEST(Delight, BringsTheAlbedoOutAndKeepsColourRatios) {
    const LitAlbedo lit = litAlbedo(120, 96);
    const SourcePlanes planes = planesOf(lit.pixels);
    const double before = correlation(lit.albedo, lumaOf(planes));
    double last = before;
    for (const double strength : {0.5, 1.0}) {
        SourceSettings settings;
        settings.delight = strength;
        // Each strength starts from the lit photo, not from the previous result, so the
        // correlation has to rise with the strength itself.
        const SourcePixels made = prepareSource(lit.pixels, settings).pixels;
        const double after = correlation(lit.albedo, lumaOf(planesOf(made)));
        EXPECT_GT(after, last) << strength;
        last = after;
        // One gain per pixel: each pixel's red to green ratio stays within the rounding of its bytes.
        for (std::size_t i = 0; i < made.rgba.size(); i += 4) {
            const double ratioBefore = double(lit.pixels.rgba[i]) / lit.pixels.rgba[i + 1];
            const double ratioAfter = double(made.rgba[i]) / made.rgba[i + 1];
            // The allowance grows as green gets darker, because one byte step then moves the ratio
            // further: at 100 in both images it is 0.04. Green is at least 41 in the source, so
            // its ratio is defined.
            ASSERT_NEAR(ratioAfter, ratioBefore, 2.0 / made.rgba[i + 1] + 2.0 / lit.pixels.rgba[i + 1]) << i;
        }
    }
    EXPECT_GT(last, before + 0.1);
    // Strength 0 hands the source on.
    EXPECT_TRUE(prepareSource(lit.pixels, SourceSettings{}).pixels.rgba.isSameArray(lit.pixels.rgba));
}

TEST(PrepareSource, TinyAndThinSourcesComeOutWhole) {
    SourceSettings both = tileable(0.5);
    both.delight = 1;
    // A single row or column is its own neighbour across the wrap. Such sizes have no useful seam
    // to judge, so only the dimensions and the byte count are checked.
    for (const auto& [w, h] : {std::pair{1, 1}, {1, 7}, {7, 1}, {2, 2}, {3, 17}, {17, 16}}) {
        SCOPED_TRACE(std::to_string(w) + " × " + std::to_string(h));
        const SourcePixels source = test::offGridPhoto(w, h, 5, 3, 1, 1, 2);
        const PreparedSource made = prepareSource(source, both);
        EXPECT_EQ(made.pixels.width, w);
        EXPECT_EQ(made.pixels.height, h);
        EXPECT_EQ(made.pixels.rgba.size(), source.rgba.size());
    }
}

TEST(SeamScore, EdgeCases) {
    EXPECT_EQ(seamScore(std::vector<float>(12, 0.5f), 4, 3), 1.0);  // no detail at all
    EXPECT_EQ(seamScore(std::vector<float>(5, 0.5f), 5, 1), 1.0);   // one row
    // A step at the wrap alone: no finding it inside, a clear seam.
    std::vector<float> step(16);
    for (int y = 0; y < 4; ++y) {
        // Neighbours inside differ by 0.1 along both axes, while the last column falls back to the
        // first by 0.3, and the last row likewise.
        for (int x = 0; x < 4; ++x) step[y * 4 + x] = x * 0.1f + y * 0.1f;
    }
    EXPECT_GT(seamScore(step, 4, 4), 3.0);
}

}  // namespace
}  // namespace corvane
