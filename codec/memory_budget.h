#pragma once

#include "pipeline/map_kind.h"
#include "process/usable_resources.h"

#include <QString>

#include <cstdint>
#include <string>

namespace corvane {

/// What a decode may plan with before it allocates anything.
struct MemoryBudget {
    /// Bytes the system can hand out now.
    std::uint64_t availableBytes = 0;
    /// Bytes per source pixel the caller keeps beside one bake, such as the
    /// finished maps of a batch (4 per map).
    std::uint64_t keptBytesPerPixel = 0;
    /// Bytes per source pixel the writing of the maps holds beside the kept
    /// ones at its peak (one encode at the least). The bake's fields are gone
    /// by then: the need is the larger of the bake's peak and this.
    std::uint64_t writeBytesPerPixel = 0;

    /// The memory at hand now.
    static MemoryBudget ofSystem(std::uint64_t keptBytesPerPixel = 0);
};

/// Bytes per source pixel the window keeps beside a bake once every kind is
/// baked: the normal map's RGBA8 bytes and one byte for each grey map,
/// which their displayed images share (the float fields are not kept).
constexpr std::uint64_t kStudioKeptBytesPerPixel = 4 + (kMapKindCount - 1) * 1;


/// Peak bytes to decode, bake and write a source of this size: what the
/// caller keeps, and beside it the larger of the bake's peak (the decoder's
/// own buffer, the RGBA8 source, the five float fields a bake holds at most)
/// and the write's. Saturates instead of overflowing.
std::uint64_t bakeMemoryNeeded(std::uint64_t width, std::uint64_t height, std::uint64_t decoderBytesPerPixel,
                               std::uint64_t keptBytesPerPixel, std::uint64_t writeBytesPerPixel = 0);

enum class Rounding { down, up };

/// "12 MB", "1.5 GB", "110 GB" (binary units). A need is rounded up and what is
/// available down, so a refusal never reads as if the two were equal.
QString byteCountText(std::uint64_t bytes, Rounding rounding);

}  // namespace corvane
