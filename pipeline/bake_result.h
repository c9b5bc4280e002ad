#pragma once

#include "pipeline/shared_array.h"

#include <vector>

namespace corvane {

/// The immutable outcome of one bake of one kind.
class BakeResult {
public:
    /// An empty 0 × 0 result, so that results can travel in containers and futures.
    BakeResult() : BakeResult(0, 0, Field(std::vector<float>{})) {}
    BakeResult(int width, int height, Field field, Bytes rgba = {})
        : width_(width), height_(height), field_(std::move(field)), rgba_(std::move(rgba)) {}

    int width() const { return width_; }
    int height() const { return height_; }
    /// The kind's value per pixel; for the normal map, the shaped height it was made from.
    const Field& field() const { return field_; }
    /// The encoded normal map; none for every other kind.
    const Bytes& rgba() const { return rgba_; }

private:
    int width_;
    int height_;
    Field field_;
    Bytes rgba_;
};

}  // namespace corvane
