// How true the occlusion preview is to the exact map: for photo-like and
// brick sources at 2048² and 4096², a sweep of "AO intensity" and "Height
// strength" over 20–80 % of the panel's range, each value's exact map beside
// the preview the window shows while dragging (the exact search at one pixel
// of each box, or the exact map rescaled for an intensity-only change) and
// beside a plain bake of the box-reduced source. Mean grey of each, and the
// preview's time. Optionally writes preview/exact PNG pairs into a folder.
//
//   build-bench/bench/corvane_occlusion_preview_bench [PAIRS_DIR]
#include "bench/bench_sources.h"
#include "pipeline/map_pipeline.h"
#include "pipeline/parallel.h"
#include "pipeline/proxy.h"
#include "process/usable_resources.h"
#include "studio/occlusion_preview.h"

#include <QGuiApplication>
#include <QImage>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

using namespace corvane;

double meanGrey(const Field& field) {
    double sum = 0;
    for (float v : field) sum += std::round(std::clamp(double(v), 0.0, 1.0) * 255.0);
    return sum / static_cast<double>(field.size());
}

Bytes greyOf(const Field& field) {
    std::vector<std::uint8_t> grey(field.size());
    for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<std::uint8_t>(std::round(std::clamp(double(field[i]), 0.0, 1.0) * 255.0));
    return Bytes(grey);
}

void save(const Field& field, int width, int height, const QString& path) {
    const Bytes grey = greyOf(field);
    QImage image(grey.data(), width, height, width, QImage::Format_Grayscale8);
    image.copy().save(path);
}

// The brick example scaled to size × size, as a high-resolution texture of it would be.
SourcePixels brickAt(int size) {
    QImage brick(QStringLiteral(CORVANE_SOURCE_DIR "/assets/examples/2d/brick_colour.png"));
    brick = brick.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    std::vector<std::uint8_t> bytes(brick.constBits(), brick.constBits() + brick.sizeInBytes());
    return SourcePixels{Bytes(bytes), {}, size, size};
}

double msOf(const std::function<void()>& work) {
    const auto began = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    setUsableCpus(usableCpuCount());
    const QString pairs = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    std::printf("occlusion preview against the exact map; %d pipeline threads\n", pipelineThreadCount());
    std::printf("%-6s %-6s %-2s %-20s %8s %8s %8s %10s %8s\n", "source", "size", "f", "setting", "exact", "preview", "plain", "preview ms",
                "plain ms");
    for (const int size : {2048, 4096}) {
        for (const char* which : {"photo", "brick"}) {
            const SourcePixels source = std::string(which) == "brick"
                                            ? brickAt(size)
                                            : SourcePixels{Bytes(bench::photoSource(size)), {}, size, size};
            const MapSettings atRest = MapSettings::defaults(MapKind::ao);
            const Field exactAtRest = bakeMap(MapKind::ao, source, atRest).field();
            ExactOcclusionAnchor anchor(ExactOcclusion{greyOf(exactAtRest), size, size, atRest});
            const Field lum = luminance(source.rgba.view(), size, size, false);
            const int factor = size / 1024;
            const SourcePixels proxy{reduceByBox(source.rgba.view(), size, size, factor), {}, reducedLength(size, factor),
                                     reducedLength(size, factor)};
            struct Step {
                const char* name;
                double MapSettings::*field;
                double value;
            };
            std::vector<Step> steps;
            for (const double v : {0.6, 1.2, 1.8, 2.4}) steps.push_back({"AO intensity", &MapSettings::aoIntensity, v});
            for (const double v : {0.2, 0.4, 0.6, 0.8}) steps.push_back({"Height strength", &MapSettings::heightStrength, v});
            for (const Step& step : steps) {
                MapSettings dragged = atRest;
                dragged.*step.field = step.value;
                const Field exact = bakeMap(MapKind::ao, source, dragged).field();
                Field preview;
                const double ms = msOf([&] {
                    preview = anchor.serves(dragged) ? anchor.rescaled(factor, dragged)
                                                     : ambientOcclusionSampled(lum, size, size, dragged, factor);
                });
                Field plain;
                const double plainMs = msOf([&] { plain = bakeMap(MapKind::ao, proxy, settingsAtReduction(dragged, factor)).field(); });
                std::printf("%-6s %-6d %-2d %-15s %4.2f %8.1f %8.1f %8.1f %10.1f %8.1f\n", which, size, factor, step.name, step.value,
                            meanGrey(exact), meanGrey(preview), meanGrey(plain), ms, plainMs);
                if (!pairs.isEmpty() && step.value == 1.2) {
                    const QString stem = QStringLiteral("%1/ao-%2-%3-").arg(pairs, QString::fromLatin1(which)).arg(size);
                    save(exact, size, size, stem + QStringLiteral("exact.png"));
                    save(preview, proxy.width, proxy.height, stem + QStringLiteral("preview.png"));
                    save(plain, proxy.width, proxy.height, stem + QStringLiteral("plain-proxy.png"));
                }
            }
            std::fflush(stdout);
        }
    }
    return 0;
}
