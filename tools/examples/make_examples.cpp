// Generates the built-in example textures. The output depends only on the seeds
// below, so regenerating reproduces the shipped images.

#include "brick_wall.h"
#include "noise_terrain.h"
#include "png_output.h"
#include "woven_fabric.h"

#include <QDir>
#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <functional>

using namespace corvane::examples;

namespace {

constexpr int kSize = 1024;

bool report(bool ok, const QString& path, QElapsedTimer& timer) {
  std::fprintf(ok ? stdout : stderr, "%s %s (%lld ms)\n", ok ? "wrote" : "could not write",
               qPrintable(QDir::toNativeSeparators(path)), static_cast<long long>(timer.restart()));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: corvane-make-examples OUTPUT_DIR\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(out.path())) {
    std::fprintf(stderr, "could not create %s\n", argv[1]);
    return 1;
  }

  QElapsedTimer timer;
  timer.start();
  bool ok = true;

  const QByteArray only = qgetenv("ONLY_TMP");
  if (only.isEmpty() || only == "brick") {
  const TextureMaps brick = makeBrickWall(kSize, 0xB41C5EEDull);
  ok &= report(writeRgbPng(brick.colour, out.filePath("brick_colour.png")), out.filePath("brick_colour.png"), timer);
  ok &= report(writeGreyPng(brick.height, out.filePath("brick_heightmap.png")), out.filePath("brick_heightmap.png"), timer);

  }
  if (only.isEmpty() || only == "noise") {
  const Plane terrain = makeNoiseTerrain(kSize, 0x7E44A1Bull);
  ok &= report(writeGreyPng(terrain, out.filePath("noise_heightmap.png")), out.filePath("noise_heightmap.png"), timer);

  }
  if (only.isEmpty() || only == "fabric") {
  const TextureMaps fabric = makeWovenFabric(kSize, 0xFAB41Cull);
  ok &= report(writeRgbPng(fabric.colour, out.filePath("fabric_colour.png")), out.filePath("fabric_colour.png"), timer);
  ok &= report(writeGreyPng(fabric.height, out.filePath("fabric_heightmap.png")), out.filePath("fabric_heightmap.png"), timer);

  }
  return ok ? 0 : 1;
}
