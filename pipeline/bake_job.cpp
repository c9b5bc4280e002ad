/*
 * Packs the inputs of a bake into a job of named, typed values, then unpacks and checks them
 * before running it. The makeBakeJob overloads all build through jobOf, whose keys and value types
 * must match what readBakeJob looks up. bakeTask joins the two halves: it reads the job, then
 * bakes the map. A missing or wrongly typed entry that is needed throws JobTypeError naming its
 * key.
 */
#include "pipeline/bake_job.h"

#include "pipeline/map_pipeline.h"

#include <limits>

namespace corvane {

namespace {

// The reference points into the job, so it is valid only while that entry exists.
template <class T>
const T& entry(const BakeJob& job, std::string_view key, const char* typeName) {
    const auto it = job.find(key);
    if (it == job.end()) throw JobTypeError("bake job has no \"" + std::string(key) + "\" entry");
    const T* value = std::get_if<T>(&it->second);
    if (!value) throw JobTypeError("bake job entry \"" + std::string(key) + "\" is not " + typeName);
    return *value;
}

// Checks the range before narrowing, since 4294967297 would otherwise turn into 1. Zero and
// negative sizes pass through here.
int dimension(const BakeJob& job, std::string_view key) {
    const std::int64_t value = entry<std::int64_t>(job, key, "an integer");
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        throw JobTypeError("bake job entry \"" + std::string(key) + "\" is out of range");
    }
    return static_cast<int>(value);
}

}  // namespace

namespace {

// Sizes are widened to 64 bits because entry() matches the stored type exactly; a plain int would
// not be found as one.
BakeJob jobOf(MapKind kind, BakeJobValue pixels, int width, int height, const MapSettings& settings) {
    return BakeJob{
        {"kind", kind},
        {"pixels", std::move(pixels)},
        {"w", std::int64_t{width}},
        {"h", std::int64_t{height}},
        {"settings", settings},
    };
}

}  // namespace

BakeJob makeBakeJob(MapKind kind, Bytes pixels, int width, int height, const MapSettings& settings) {
    return jobOf(kind, std::move(pixels), width, height, settings);
}

BakeJob makeBakeJob(MapKind kind, Words pixels, int width, int height, const MapSettings& settings) {
    return jobOf(kind, std::move(pixels), width, height, settings);
}

BakeJob makeBakeJob(MapKind kind, const SourcePixels& source, const MapSettings& settings) {
    // The 16-bit pixels win when the source has them, so a job carries one pixel array, never
    // both.
    BakeJob job = source.rgba16 ? jobOf(kind, source.rgba16, source.width, source.height, settings)
                                : jobOf(kind, source.rgba, source.width, source.height, settings);
    if (source.surface) job.emplace("surface", source.surface);
    return job;
}

BakeRequest readBakeJob(const BakeJob& job) {
    BakeRequest request;
    request.kind = entry<MapKind>(job, "kind", "a map kind");
    const auto pixels = job.find(std::string_view("pixels"));
    // Anything but 16-bit words, a missing entry included, falls to the byte branch, which throws
    // if it finds no bytes.
    if (pixels != job.end() && std::holds_alternative<Words>(pixels->second)) {
        request.pixels16 = std::get<Words>(pixels->second);
    } else {
        request.pixels = entry<Bytes>(job, "pixels", "a byte array");
    }
    request.width = dimension(job, "w");
    request.height = dimension(job, "h");
    request.settings = entry<MapSettings>(job, "settings", "map settings");
    // Only a normal-map source has one.
    if (job.contains(std::string_view("surface"))) request.surface = entry<SurfaceHandle>(job, "surface", "a normal surface");
    return request;
}

BakeResult bakeTask(const BakeJob& job) {
    // Every entry is checked before anything is computed.
    const BakeRequest request = readBakeJob(job);
    return bakeMap(request.kind, request.source(), request.settings);
}

}  // namespace corvane
