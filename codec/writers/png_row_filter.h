#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane {

/// Filters one PNG row: writes the filter type byte and then `rowBytes`
/// residuals to `out` (rowBytes + 1 bytes). Of the five filter types it picks
/// the one whose residuals, read as signed bytes, have the smallest sum of
/// absolute values (the first on a tie, in type order), which is the choice
/// libpng makes by default. `previous` is the row above in the same byte
/// order, or null for the first row, which filters against zeros.
/// `bytesPerPixel` is the filter's pixel distance (4 for RGBA8, 2 for grey16).
void filterPngRow(const std::uint8_t* row, const std::uint8_t* previous, std::size_t rowBytes,
                  std::size_t bytesPerPixel, std::uint8_t* out);

}  // namespace corvane
