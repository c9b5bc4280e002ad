#include "cli/help_text.h"
#include "codec/image_formats.h"
#include "codec/qt_text.h"

#include "pipeline/export_options.h"
#include "pipeline/map_kind.h"
#include "pipeline/map_settings.h"
#include "pipeline/source_settings.h"
#include "pipeline/style_presets.h"
#include "pipeline/value_kinds.h"
#include "product/product_info.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <variant>
#include <vector>

namespace corvane::cli {

namespace {

using Row = QStringList;

// Columns left-aligned, two spaces apart, each line indented.
QString formatTable(const std::vector<Row>& rows) {
    std::vector<qsizetype> widths;
    for (const Row& row : rows) {
        widths.resize(std::max<std::size_t>(widths.size(), static_cast<std::size_t>(row.size())));
        for (qsizetype c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
    }
    QString out;
    for (const Row& row : rows) {
        QString line = QStringLiteral("  ");
        for (qsizetype c = 0; c < row.size(); ++c) {
            line += c + 1 < row.size() ? row[c].leftJustified(widths[c] + 2) : row[c];
        }
        out += line + QLatin1Char('\n');
    }
    return out;
}

QString valueText(const SettingField& field, const MapSettings& settings) {
    return std::visit(
        [&](auto member) {
            if constexpr (std::is_same_v<decltype(member), bool MapSettings::*>) {
                return toQString(switchText(settings.*member));
            } else {
                return QString::number(settings.*member);
            }
        },
        field.member);
}

// Words as indented lines of at most 80 columns.
QString wrapped(const QString& text) {
    constexpr qsizetype kWidth = 80;
    QString out;
    QString line = QStringLiteral("  ");
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (line.size() > 2 && line.size() + 1 + word.size() > kWidth) {
            out += line + QLatin1Char('\n');
            line = QStringLiteral("  ");
        }
        if (line.size() > 2) line += QLatin1Char(' ');
        line += word;
    }
    return out + line + QLatin1Char('\n');
}

QString kindTable() {
    std::vector<Row> rows;
    for (MapKind kind : kAllMapKinds) {
        rows.push_back({toQString(name(kind)), toQString(label(kind)), QString::fromStdString(mapFileName(kind))});
    }
    return formatTable(rows);
}

QString fieldTable() {
    Row header{QStringLiteral("field")};
    for (MapKind kind : kAllMapKinds) header << toQString(name(kind));
    header << QStringLiteral("panel range");
    std::vector<Row> rows{header};
    for (const SettingField& field : settingFields()) {
        Row row{toQString(field.name)};
        for (MapKind kind : kAllMapKinds) row << valueText(field, MapSettings::defaults(kind));
        row << (field.isNumber() ? QString::number(field.panelMin) + QStringLiteral(" to ") + QString::number(field.panelMax)
                                 : QStringLiteral("true or false"));
        rows.push_back(row);
    }
    return formatTable(rows);
}

QString fieldHelpTable() {
    std::vector<Row> rows;
    for (const SettingField& field : settingFields()) rows.push_back({toQString(field.name), toQString(field.help)});
    return formatTable(rows);
}

// The fields a preset sets, found by applying it to a record of NaNs, so this
// text follows applyPreset instead of repeating its list.
std::vector<const SettingField*> presetFields() {
    MapSettings probe;
    for (const SettingField& field : settingFields()) {
        if (field.isNumber()) probe.*std::get<double MapSettings::*>(field.member) = std::numeric_limits<double>::quiet_NaN();
    }
    applyPreset(stylePresets().front(), probe);
    std::vector<const SettingField*> fields;
    for (const SettingField& field : settingFields()) {
        if (field.isNumber() && !std::isnan(probe.*std::get<double MapSettings::*>(field.member))) fields.push_back(&field);
    }
    return fields;
}

QString presetTable() {
    const std::vector<const SettingField*> fields = presetFields();
    Row header{QStringLiteral("preset")};
    for (const SettingField* field : fields) header << toQString(field->name);
    std::vector<Row> rows{header};
    for (const StylePreset& preset : stylePresets()) {
        MapSettings settings;
        applyPreset(preset, settings);
        Row row{QLatin1Char('"') + toQString(preset.name) + QLatin1Char('"')};
        for (const SettingField* field : fields) row << valueText(*field, settings);
        rows.push_back(row);
    }
    return formatTable(rows);
}

// One option's lines: the flag and its argument, then the help beside it,
// its further lines under the first.
QString optionLines(const QString& flag, std::string_view help) {
    constexpr qsizetype kHelpColumn = 25;
    const QString indent(kHelpColumn, QLatin1Char(' '));
    QString out = flag.leftJustified(std::max(kHelpColumn, flag.size() + 2));
    const QStringList lines = toQString(help).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) out += (i ? indent : QString()) + lines[i] + QLatin1Char('\n');
    return out;
}

QString exportOptionLines() {
    QString out;
    for (const ExportOptionRow& row : exportOptionRows()) {
        if (row.flag.empty()) continue;  // given through another row's flag
        QString flag = QStringLiteral("      --") + toQString(row.flag);
        if (!row.valueName.empty()) flag += QLatin1Char(' ') + toQString(row.valueName);
        out += optionLines(flag, row.help);
    }
    return out;
}

QString sourceSettingLines() {
    QString out;
    for (const SourceSettingRow& row : sourceSettingRows()) {
        if (row.flag.empty()) continue;  // given through another row's flag
        QString flag = QStringLiteral("      --") + toQString(row.flag);
        if (!row.valueName.empty()) flag += (row.valueName.front() == '[' ? QString() : QStringLiteral(" ")) + toQString(row.valueName);
        out += optionLines(flag, row.help);
    }
    return out;
}

}  // namespace

QString helpText() {
    return QStringLiteral(
               "Usage: corvane-bake [options] INPUT...\n"
               "       corvane-bake [options] --save-settings FILE\n"
               "Bakes material maps from texture images: one 8-bit RGBA PNG per kind by default.\n"
               "With several inputs, each input's maps go to a subfolder of the output\n"
               "folder named after the input's file name without its last extension.\n"
               "\n"
               "Options:\n"
               "  -k, --kind KIND        bake this kind (repeatable; default: every kind)\n"
               "  -o, --out DIR          output folder, created if missing (default: the current folder)\n"
               "      --settings FILE    start from a recipe (a .corvane.json file the window saves):\n"
               "                         every kind's settings and the export options, instead of the\n"
               "                         defaults; --preset, --set and the export options apply on top\n"
               "      --save-settings FILE  write the recipe the other options give; without an INPUT,\n"
               "                         only that\n"
               "      --preset NAME      apply a style preset's fields first\n"
               "      --set FIELD=VALUE  set a field for every kind baked, after the preset (repeatable);\n"
               "                         KIND.FIELD=VALUE sets it for that kind alone; numbers in C\n"
               "                         syntax, booleans true/false\n"
               "      --histogram        print each input's 64 histogram values on one line instead of baking\n"
               "                         (with several inputs, each line starts with the input and a colon)\n"
               "  -j, --threads N        use N threads (default: the CPUs this process may use; at most\n"
               "                         four per such CPU; -j 1 runs everything on one thread)\n"
               "  -u, --update           skip an input whose files all exist and were made from the same\n"
               "                         source (size and modification time), settings and options\n"
               "      --shard I/N        bake only part I of N (0 <= I < N); parts go by the inputs'\n"
               "                         file names, so N runs over one list bake each input once\n"
               "      --flat             every input's files in the output folder itself (needs a\n"
               "                         --name PATTERN with {source}; clashing names are refused)\n"
               "      --report FILE      one JSON line per input: input, outputs, status (baked, up to\n"
               "                         date, failed), reason, seconds, peakResidentBytes, and with\n"
               "                         --make-tileable seamBefore and seamAfter\n"
               "      --recover DIR      finish the commit a killed run left unfinished in DIR, and bake\n"
               "                         nothing (every run that writes into DIR does so first)\n") +
           sourceSettingLines() + exportOptionLines() +
           QStringLiteral(
               "  -q, --quiet            no progress lines and no summary, only errors\n"
               "  -v, --verbose          a line per kind besides the line per input\n"
               "  -h, --help             this text\n"
               "      --version          the version\n"
               "\n"
               "Kinds (each writes the file shown):\n") +
           kindTable() + QStringLiteral("\nInput formats (told by the file's bytes; a TGA without its 2.0 footer by its .tga name):\n") +
           wrapped(readableImageFormatNames()) + QStringLiteral("\nFields and their defaults per kind:\n") + fieldTable() +
           QStringLiteral("\nWhat the fields do:\n") + fieldHelpTable() +
           QStringLiteral("\nPresets (the fields they set):\n") + presetTable() +
           QStringLiteral(
               "\nExit status: 0 when every input was baked, 1 when a file could not be read,\n"
               "decoded, baked or written (the other inputs are still processed), 2 for a usage error.\n");
}

QString versionText() { return QStringLiteral("corvane-bake ") + QString::fromUtf8(product::kVersion); }

}  // namespace corvane::cli
