#include "ui/panel/setting_rows.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace corvane {

namespace {

// The panel's order, top to bottom, and each row's group; the label and the
// unit are the setting's own (settingFields()).
struct RowEntry {
    RowGroup group;
    std::string_view field;
};

constexpr RowEntry kRows[] = {
    {RowGroup::occlusion, "searchRadius"},
    {RowGroup::occlusion, "heightStrength"},
    {RowGroup::occlusion, "aoIntensity"},
    {RowGroup::occlusion, "referenceQuality"},
    {RowGroup::normal, "slopeStrength"},
    {RowGroup::normal, "directXGreen"},
    {RowGroup::levels, "blurRadius"},
    {RowGroup::levels, "detailScale"},
    {RowGroup::levels, "blackPoint"},
    {RowGroup::levels, "whitePoint"},
    {RowGroup::levels, "midtoneGamma"},
    {RowGroup::contrast, "contrast"},
    {RowGroup::options, "seamless"},
    {RowGroup::options, "invertHeight"},
};

const SettingField& settingNamed(std::string_view name) {
    const SettingField* setting = findSettingField(name);
    if (!setting) throw std::logic_error("no setting " + std::string(name));
    return *setting;
}

struct Tables {
    std::vector<SliderRow> sliders;
    std::vector<SwitchRow> switches;
    std::vector<PanelRow> rows;

    Tables() {
        for (const RowEntry& entry : kRows) {
            const SettingField& setting = settingNamed(entry.field);
            if (setting.isNumber()) {
                const double scale = setting.panelScale;
                // The products are whole numbers: the table's ranges are whole slider units divided by the scale.
                // The table's texts are literals: their views end in a NUL.
                sliders.push_back({setting.label.data(), std::get<double MapSettings::*>(setting.member), std::round(setting.panelMin * scale),
                                   std::round(setting.panelMax * scale), scale, setting.unit.data(), entry.group});
            } else {
                switches.push_back({setting.label.data(), std::get<bool MapSettings::*>(setting.member), entry.group});
            }
        }
        // Pointers into the vectors once they no longer grow.
        std::size_t slider = 0;
        std::size_t toggle = 0;
        for (const RowEntry& entry : kRows) {
            if (settingNamed(entry.field).isNumber()) rows.push_back({&sliders[slider++], nullptr});
            else rows.push_back({nullptr, &switches[toggle++]});
        }
    }
};

const Tables& tables() {
    static const Tables built;
    return built;
}

template <class Rows, class Field>
std::size_t indexOf(const Rows& rows, Field field) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].field == field) return i;
    }
    throw std::logic_error("the panel has no row for this field");
}

}  // namespace

bool groupShownFor(RowGroup group, MapKind kind) {
    switch (group) {
        case RowGroup::occlusion: return kind == MapKind::ao;
        case RowGroup::normal: return kind == MapKind::normal;
        case RowGroup::levels: return kind != MapKind::ao;
        case RowGroup::contrast: return kind == MapKind::roughness || kind == MapKind::cavity;
        case RowGroup::options: return true;
    }
    return false;
}

const char* blockHeading(RowGroup group) {
    switch (group) {
        case RowGroup::levels: return "Levels";
        case RowGroup::options: return "Options";
        default: return nullptr;
    }
}

const std::vector<PanelRow>& panelRows() { return tables().rows; }
const std::vector<SliderRow>& sliderRows() { return tables().sliders; }
const std::vector<SwitchRow>& switchRows() { return tables().switches; }

std::size_t rowIndex(SliderId id) { return indexOf(sliderRows(), id.field); }
std::size_t rowIndex(SwitchId id) { return indexOf(switchRows(), id.field); }
const SliderRow& sliderRow(SliderId id) { return sliderRows()[rowIndex(id)]; }

QString sliderValueText(const SliderRow& row, double fieldValue) {
    const double shown = std::round(fieldValue * row.scale);  // halves away from zero
    // A setting beyond any sensible range still reads as a number, not as undefined behaviour.
    QString number;
    if (std::isfinite(shown) && std::abs(shown) < 9.0e15) number = QString::number(static_cast<qint64>(shown));
    else number = QString::number(shown, 'g', 6);
    return number + QString::fromUtf8(row.unit);
}

}  // namespace corvane
