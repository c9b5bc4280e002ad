#pragma once

#include "plane.h"

#include <cstdint>

namespace corvane::examples {

// Parameters of a droplet erosion pass, in pixel and height units of the plane.
struct ErosionSettings {
  int droplets = 300000;
  int lifetime = 40;
  int brushRadius = 3;
  double inertia = 0.05;        // how much a droplet keeps its heading
  double capacity = 4.0;        // sediment a fast, full droplet can carry per unit of drop
  double minCapacity = 0.01;
  double erodeRate = 0.3;
  double depositRate = 0.3;
  double evaporation = 0.02;
  double gravity = 4.0;
};

// Runs water droplets over the height field in a fixed order. Droplets leave one
// edge and enter at the opposite one, so a seamless field stays seamless.
void erode(Plane& height, const ErosionSettings& settings, std::uint64_t seed);

}  // namespace corvane::examples
