/*
 * Checks that a bake described as a keyed job gives the same map as a direct call to bakeMap.
 * makeBakeJob packs kind, pixels, size and settings under string keys, readBakeJob turns them back
 * into a typed request, and bakeTask runs the job. The failure tests edit single entries of a
 * built job, which separates missing or mistyped entries from well-typed ones whose pixels don't
 * fill the stated size.
 */
#include "pipeline/bake_job.h"
#include "pipeline/map_pipeline.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Two RGBA pixels in one row: 2 × 1 × 4 = 8 bytes, exactly what the stated size needs.
BakeJob sampleJob() {
    const Bytes pixels{10, 20, 30, 255, 200, 100, 50, 255};
    return makeBakeJob(MapKind::cavity, pixels, 2, 1, MapSettings::defaults(MapKind::cavity));
}

TEST(BakeJob, TaskBakesWhatTheJobDescribes) {
    const BakeJob job = sampleJob();
    const BakeResult viaJob = bakeTask(job);
    const BakeResult direct = bakeMap(MapKind::cavity, std::get<Bytes>(job.at("pixels")).view(), 2, 1,
                                      MapSettings::defaults(MapKind::cavity));
    EXPECT_EQ(viaJob.width(), 2);
    EXPECT_EQ(viaJob.height(), 1);
    EXPECT_EQ(viaJob.field(), direct.field());
    EXPECT_FALSE(viaJob.rgba().hasValue());
}

TEST(BakeJob, ReadsBackWhatItWasBuiltWith) {
    const Bytes pixels{1, 2, 3, 4, 5, 6, 7, 8};
    MapSettings settings = MapSettings::defaults(MapKind::bump);
    settings.contrast = 1.7;
    const BakeRequest request = readBakeJob(makeBakeJob(MapKind::bump, pixels, 2, 1, settings));
    EXPECT_EQ(request.kind, MapKind::bump);
    EXPECT_TRUE(request.pixels.isSameArray(pixels));  // shared, not copied
    EXPECT_EQ(request.width, 2);
    EXPECT_EQ(request.height, 1);
    EXPECT_EQ(request.settings, settings);
}

TEST(BakeJob, CarriesItsOwnCopyOfTheSettings) {
    MapSettings settings = MapSettings::defaults(MapKind::ao);
    const BakeJob job = makeBakeJob(MapKind::ao, Bytes{1, 2, 3, 4}, 1, 1, settings);
    settings.searchRadius = 2;
    // 24 is the ao default packed before the edit above; reading 2 here would mean the job still
    // refers to the caller's settings.
    EXPECT_EQ(std::get<MapSettings>(job.at("settings")).searchRadius, 24.0);
}

// A malformed entry is refused before anything is computed: even a job whose
// pixels are far too short reports the type error, not the short buffer.
TEST(BakeJob, MissingOrMistypedEntriesRaiseTypeErrors) {
    struct Case {
        const char* key;
        BakeJobValue wrongValue;
    };
    // Each wrong value is itself a legal BakeJobValue, so the job can hold it; 2.0 and true must
    // not pass as integer sizes.
    const Case cases[] = {
        {"kind", std::string("ao")},
        {"pixels", std::string("bytes")},
        {"w", 2.0},
        {"h", true},
        {"settings", MapKind::ao},
    };
    for (const Case& c : cases) {
        BakeJob missing = makeBakeJob(MapKind::ao, Bytes{}, 100, 100, MapSettings{});
        missing.erase(c.key);
        EXPECT_THROW(bakeTask(missing), JobTypeError) << "missing " << c.key;

        BakeJob mistyped = makeBakeJob(MapKind::ao, Bytes{}, 100, 100, MapSettings{});
        mistyped[c.key] = c.wrongValue;
        EXPECT_THROW(bakeTask(mistyped), JobTypeError) << "mistyped " << c.key;
    }
    BakeJob huge = sampleJob();
    // The entry has the right type but 2^40 exceeds a 32-bit int; cut down to 32 bits it would
    // turn into 0.
    huge["w"] = std::int64_t{1} << 40;
    EXPECT_THROW(bakeTask(huge), JobTypeError);

    try {
        BakeJob job = sampleJob();
        job.erase("h");
        bakeTask(job);
        FAIL();
    } catch (const JobTypeError& e) {
        EXPECT_NE(std::string(e.what()).find("\"h\""), std::string::npos) << e.what();
    }
}

TEST(BakeJob, ShortPixelsEndTheJobWithARangeError) {
    BakeJob job = sampleJob();
    // Three pixels need 12 bytes and the sample holds 8, so the entries read well and the length
    // check fails instead.
    job["w"] = std::int64_t{3};
    EXPECT_THROW(bakeTask(job), std::out_of_range);
}

}  // namespace
}  // namespace corvane
