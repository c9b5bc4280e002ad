#include "png_output.h"

#include "maths.h"

#include <QImage>
#include <QImageWriter>

#include <cmath>

namespace corvane::examples {
namespace {

uchar quantise(double v) { return static_cast<uchar>(std::floor(clamp01(v) * 255.0 + 0.5)); }

bool save(const QImage& image, const QString& path) {
  QImageWriter writer(path, "png");
  // Fixed, strongest compression, so the file does not depend on the writer's default.
  // Qt 6 takes 0 .. 100 here and scales it to zlib's levels.
  writer.setCompression(100);
  return writer.write(image);
}

}  // namespace

bool writeGreyPng(const Plane& plane, const QString& path) {
  const int n = plane.size();
  QImage image(n, n, QImage::Format_Grayscale8);
  for (int y = 0; y < n; ++y) {
    uchar* row = image.scanLine(y);
    for (int x = 0; x < n; ++x) row[x] = quantise(plane.at(x, y));
  }
  return save(image, path);
}

bool writeRgbPng(const ColourPlane& plane, const QString& path) {
  const int n = plane.size();
  QImage image(n, n, QImage::Format_RGB888);
  for (int y = 0; y < n; ++y) {
    uchar* row = image.scanLine(y);
    for (int x = 0; x < n; ++x) {
      const Rgb& c = plane.at(x, y);
      row[3 * x + 0] = quantise(c.r);
      row[3 * x + 1] = quantise(c.g);
      row[3 * x + 2] = quantise(c.b);
    }
  }
  return save(image, path);
}

}  // namespace corvane::examples
