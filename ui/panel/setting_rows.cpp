#include "ui/panel/setting_rows.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace corvane {

namespace {

SliderRow slider(const char* label, std::string_view fieldName, const char* unit) {
    const SettingField* setting = findSettingField(fieldName);
    if (!setting || !setting->isNumber()) throw std::logic_error("no number setting " + std::string(fieldName));
    const double scale = setting->panelScale;
    // The products are whole numbers: the table's ranges are whole slider units divided by the scale.
    return {label, std::get<double MapSettings::*>(setting->member), std::round(setting->panelMin * scale),
            std::round(setting->panelMax * scale), scale, unit};
}

}  // namespace

const std::array<SliderRow, 10>& sliderRows() {
    static const std::array<SliderRow, 10> rows{{
        slider("Search radius", "searchRadius", " px"),
        slider("Height strength", "heightStrength", "%"),
        slider("AO intensity", "aoIntensity", "%"),
        slider("Slope strength ×100", "slopeStrength", "%"),
        slider("Blur radius", "blurRadius", " px"),
        slider("Detail scale", "detailScale", "%"),
        slider("Black point", "blackPoint", ""),
        slider("White point", "whitePoint", ""),
        slider("Midtone gamma", "midtoneGamma", "%"),
        slider("Contrast", "contrast", "%"),
    }};
    return rows;
}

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

QString sliderValueText(const SliderRow& row, double fieldValue) {
    const double shown = std::round(fieldValue * row.scale);  // halves away from zero
    // A setting beyond any sensible range still reads as a number, not as undefined behaviour.
    QString number;
    if (std::isfinite(shown) && std::abs(shown) < 9.0e15) number = QString::number(static_cast<qint64>(shown));
    else number = QString::number(shown, 'g', 6);
    return number + QString::fromUtf8(row.unit);
}

KindRows rowsFor(MapKind kind) {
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
