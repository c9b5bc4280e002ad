#pragma once

// The occlusion's kept sample offsets (dx, dy) for the default search radius
// of 24, direction by direction, as worked out by hand. Both the fast
// pipeline and the plain transcription are checked against it.

#include <array>
#include <utility>
#include <vector>

namespace corvane::fixtures {

using Offsets = std::vector<std::pair<int, int>>;

inline const std::array<Offsets, 12>& defaultRadiusOffsets() {
    static const std::array<Offsets, 12> offsets = {{
        {{1, 0}, {3, 0}, {6, 0}, {8, 0}, {12, 0}, {16, 0}, {20, 0}, {24, 0}},
        {{1, 0}, {3, 1}, {5, 3}, {7, 4}, {10, 6}, {14, 8}, {17, 10}, {21, 12}},
        {{1, 1}, {2, 3}, {3, 5}, {4, 7}, {6, 10}, {8, 14}, {10, 17}, {12, 21}},
        {{0, 1}},
        {{0, 1}, {-1, 3}, {-3, 5}, {-4, 7}, {-6, 10}, {-8, 14}, {-10, 17}, {-12, 21}},
        {{-1, 0}, {-3, 1}, {-5, 3}, {-7, 4}, {-10, 6}, {-14, 8}, {-17, 10}, {-21, 12}},
        {{-1, 0}, {-3, 0}, {-6, 0}, {-8, 0}, {-12, 0}, {-16, 0}, {-20, 0}, {-24, 0}},
        {{-1, 0}, {-3, -1}, {-5, -3}, {-7, -4}, {-10, -6}, {-14, -8}, {-17, -10}, {-21, -12}},
        {{-1, -1}, {-2, -3}, {-3, -5}, {-4, -7}, {-6, -10}, {-8, -14}, {-10, -17}, {-12, -21}},
        {{0, -1}},
        {{1, -1}, {2, -3}, {3, -5}, {4, -7}, {6, -10}, {8, -14}, {10, -17}, {12, -21}},
        {{1, -1}, {3, -2}, {5, -3}, {7, -4}, {10, -6}, {14, -8}, {17, -10}, {21, -12}},
    }};
    return offsets;
}

}  // namespace corvane::fixtures
