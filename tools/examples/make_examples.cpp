// Generates the built-in example textures: corvane-make-examples OUTPUT_DIR.
// The output depends only on the seeds below, so regenerating reproduces the
// shipped images byte for byte.

#include "brick_wall.h"
#include "noise_terrain.h"
#include "png_output.h"
#include "woven_fabric.h"

#include <QDir>
#include <QElapsedTimer>
#include <QString>

#include <cstdio>

using namespace corvane::examples;

namespace {

constexpr int kSize = 1024;

// Writes one file and reports it with the time spent since the previous report.
class ExampleWriter {
public:
  explicit ExampleWriter(const QDir& folder) : folder_(folder) { timer_.start(); }

  void grey(const char* name, const Plane& plane) { report(name, writeGreyPng(plane, folder_.filePath(name))); }
  void colour(const char* name, const ColourPlane& plane) { report(name, writeRgbPng(plane, folder_.filePath(name))); }
  bool allWritten() const { return ok_; }

private:
  void report(const char* name, bool ok) {
    const QString path = QDir::toNativeSeparators(folder_.filePath(name));
    std::fprintf(ok ? stdout : stderr, "%s %s (%lld ms)\n", ok ? "wrote" : "could not write", qPrintable(path),
                 static_cast<long long>(timer_.restart()));
    ok_ = ok_ && ok;
  }

  QDir folder_;
  QElapsedTimer timer_;
  bool ok_ = true;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: corvane-make-examples OUTPUT_DIR\n");
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!folder.mkpath(".")) {
    std::fprintf(stderr, "could not create %s\n", argv[1]);
    return 1;
  }

  ExampleWriter writer(folder);
  {
    const TextureMaps brick = makeBrickWall(kSize, 0xB41C5EEDull);
    writer.colour("brick_colour.png", brick.colour);
    writer.grey("brick_heightmap.png", brick.height);
  }
  writer.grey("noise_heightmap.png", makeNoiseTerrain(kSize, 0x7E44A1Bull));
  {
    const TextureMaps fabric = makeWovenFabric(kSize, 0xFAB41Cull);
    writer.colour("fabric_colour.png", fabric.colour);
    writer.grey("fabric_heightmap.png", fabric.height);
  }
  return writer.allWritten() ? 0 : 1;
}
