/*
 * Holds the tables that describe the map settings' sliders and switches, and chooses the heading
 * and row groups for each map kind. Slider and switch ids are used directly as table indexes, so
 * the order of the rows must match the order of the ids. Slider limits are in displayed units, and
 * a row's scale converts a stored field to them.
 */
#include "ui/setting_rows.h"

#include <cmath>
#include <limits>

namespace corvane {

// For example, height strength runs from 5 to 100 at a scale of 100, which is 0.05 to 1 in the
// field. Inserting or moving a row shifts what every later id refers to.
const std::array<SliderRow, 10>& sliderRows() {
    static const std::array<SliderRow, 10> rows{{
        {"Search radius", &MapSettings::searchRadius, 2, 64, 1, " px"},
        {"Height strength", &MapSettings::heightStrength, 5, 100, 100, "%"},
        {"AO intensity", &MapSettings::aoIntensity, 25, 300, 100, "%"},
        {"Slope strength ×100", &MapSettings::slopeStrength, 25, 800, 100, "%"},
        {"Blur radius", &MapSettings::blurRadius, 0, 20, 1, " px"},
        {"Detail scale", &MapSettings::detailScale, 20, 200, 100, "%"},
        // The black point ends at 254 and the white point starts at 1, so the two can never both sit at an end.
        {"Black point", &MapSettings::blackPoint, 0, 254, 255, ""},
        {"White point", &MapSettings::whitePoint, 1, 255, 255, ""},
        {"Midtone gamma", &MapSettings::midtoneGamma, 20, 300, 100, "%"},
        {"Contrast", &MapSettings::contrast, 50, 200, 100, "%"},
    }};
    return rows;
}

// The index isn't checked, so the id must correspond to a row.
const SliderRow& sliderRow(SliderId id) { return sliderRows()[static_cast<std::size_t>(id)]; }

const std::array<SwitchRow, 3>& switchRows() {
    static const std::array<SwitchRow, 3> rows{{
        {"DirectX (Y−) green channel", &MapSettings::directXGreen},
        {"Seamless / wrap edges", &MapSettings::seamless},
        {"Invert source height", &MapSettings::invertHeight},
    }};
    return rows;
}

const SwitchRow& switchRow(SwitchId id) { return switchRows()[static_cast<std::size_t>(id)]; }

// A field of 0.375 at a scale of 100 gives 37.5 and reads as 38 with its unit.
QString sliderValueText(const SliderRow& row, double fieldValue) {
    const double shown = std::round(fieldValue * row.scale);  // halves away from zero
    // A setting beyond any sensible range still reads as a number, not as undefined behaviour.
    QString number;
    // NaN and infinity fail the first test. The limit lies just below 2^53, up to which a double
    // holds every whole number exactly, and well inside the range of qint64.
    if (std::isfinite(shown) && std::abs(shown) < 9.0e15) number = QString::number(static_cast<qint64>(shown));
    else number = QString::number(shown, 'g', 6);
    return number + QString::fromUtf8(row.unit);
}

QString groupHeading(MapKind kind) {
    switch (kind) {
        case MapKind::ao: return QStringLiteral("Ambient occlusion");
        case MapKind::height: return QStringLiteral("Height");
        case MapKind::normal: return QStringLiteral("Normal");
        // Bump shares the heading of height, just as rowsFor() gives both the same rows.
        case MapKind::bump: return QStringLiteral("Height");
        case MapKind::roughness: return QStringLiteral("Roughness");
        case MapKind::cavity: return QStringLiteral("Cavity");
    }
    return {};
}

KindRows rowsFor(MapKind kind) {
    // The flags are positional, so reordering the members of KindRows would silently change which
    // rows each kind shows.
    switch (kind) {
        case MapKind::ao: return {true, false, false, false};
        case MapKind::height:
        case MapKind::bump: return {false, false, true, false};
        case MapKind::normal: return {false, true, true, false};
        case MapKind::roughness:
        case MapKind::cavity: return {false, false, true, true};
    }
    return {};
}

}  // namespace corvane
