/*
 * Tests two independent guesses at whether an image is already a normal map: one from its file
 * name, one from its pixels. The name cases pair real-looking names with near misses. The pixel
 * cases run a map baked by the pipeline itself against the picture it came from and against
 * uniform colours.
 */
#include "pipeline/map_pipeline.h"
#include "pipeline/normal_map_guess.h"
#include "tests/support/hill.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvane {
namespace {

TEST(NormalMapGuess, NamesThatSayNormalMap) {
    struct Case {
        const char* name;
        bool says;
    };
    // The word has to stand alone, split at separators or capitals: "brickNormalGL" counts,
    // "abnormal" and "normalized" do not. The extension is dropped first, so "wall.normal" says
    // nothing.
    for (const Case& c : {Case{"brick_normal.png", true}, Case{"rock_nrm.tga", true}, Case{"Wood_NOR_GL.exr", true},
                          Case{"brickNormalGL.png", true}, Case{"norm.png", true}, Case{"tiles-2k-Normal-dx.jpg", true},
                          Case{"abnormal.png", false}, Case{"north_wall.png", false}, Case{"normalized_colour.png", false},
                          Case{"brick-colour.png", false}, Case{"normal", true}, Case{"", false}, Case{"wall.normal", false}}) {
        EXPECT_EQ(nameSaysNormalMap(c.name), c.says) << c.name;
    }
    EXPECT_TRUE(nameSaysDirectX("rock_nrm_DX.png"));
    EXPECT_TRUE(nameSaysDirectX("rockNormalDirectX.tga"));
    EXPECT_FALSE(nameSaysDirectX("rock_nrm_gl.png"));
}

TEST(NormalMapGuess, PixelsThatLookLikeOne) {
    const int size = 48;
    const std::vector<std::uint8_t> hill = fixtures::hillImage(size);
    const Bytes normals = bakeMap(MapKind::normal, hill, size, size, MapSettings::defaults(MapKind::normal)).rgba();
    std::vector<std::uint8_t> flat, reddish;
    for (int i = 0; i < size * size; ++i) {
        // 128, 128, 255 is a normal pointing straight out, so an entirely flat map still counts.
        flat.insert(flat.end(), {128, 128, 255, 255});
        reddish.insert(reddish.end(), {200, 128, 230, 255});  // leans right everywhere: a tinted picture
    }
    EXPECT_TRUE(pixelsLookLikeNormalMap(normals.view(), size, size));
    EXPECT_TRUE(pixelsLookLikeNormalMap(flat, size, size));
    EXPECT_FALSE(pixelsLookLikeNormalMap(hill, size, size));
    EXPECT_FALSE(pixelsLookLikeNormalMap(reddish, size, size));
    EXPECT_FALSE(pixelsLookLikeNormalMap({}, 0, 0));
    EXPECT_FALSE(pixelsLookLikeNormalMap(flat, size, size + 1));  // shorter than its size
}

}  // namespace
}  // namespace corvane
