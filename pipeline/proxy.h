#pragma once

// A reduced stand-in for a large source, for previews that must keep up with
// the pointer: fewer pixels to bake, with the settings that are lengths in
// pixels scaled to match, so the map looks like the full one at a fitted zoom.

#include "pipeline/map_settings.h"
#include "pipeline/shared_array.h"

namespace corvane {

/// ceil(size / factor): the reduced size, keeping a last part-box.
int reducedLength(int size, int factor);

/// `rgba` (width × height pixels, 4 channels) reduced by a whole `factor` in
/// both directions: each pixel is the mean of the factor × factor source
/// pixels it covers (fewer in a last part-box at the right or bottom edge),
/// per channel, rounded half away from zero. Runs on all of the pipeline's
/// threads. Raises std::invalid_argument for a factor below 1 or a bad size,
/// std::out_of_range for a buffer shorter than the size needs.
Bytes reduceByBox(ByteView rgba, int width, int height, int factor);
Words reduceByBox(WordView rgba, int width, int height, int factor);

/// The settings that mean on a source reduced by `factor` what `settings`
/// mean on the full one: the blur and search radii, lengths in source
/// pixels, and the slope strength, a height change per pixel, all divided by
/// the factor. The rest are unchanged.
MapSettings settingsAtReduction(const MapSettings& settings, int factor);

}  // namespace corvane
