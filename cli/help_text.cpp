/*
 * Builds the command's help text and version line as strings and prints nothing itself. helpText
 * joins fixed text with sections generated from the tables of map kinds, setting fields, presets,
 * source settings and export options, so a row added to one of those tables shows up here without
 * an edit. The table sections turn each row into a term and a list of pieces, which definitionList
 * lines up and wrapped breaks into lines. Option rows go through optionLines instead, which keeps
 * the line breaks their help already has. Nothing is cached: each call reads the tables again.
 */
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
#include <utility>
#include <vector>

namespace corvane::cli {

namespace {

// The field holds a pointer to member, so one SettingField can read its value out of whichever
// MapSettings is passed: a kind's defaults in defaultsText, a preset's result in presetTable.
QString valueText(const SettingField& field, const MapSettings& settings) {
    return std::visit(
        [&](auto member) {
            // Without this branch a bool would convert to an integer and print as 1 or 0. A
            // further type added to the variant lands in the else branch and must be one
            // QString::number accepts.
            if constexpr (std::is_same_v<decltype(member), bool MapSettings::*>) {
                return toQString(switchText(settings.*member));
            } else {
                // For a double this gives at most six significant digits, with a point as the
                // decimal mark whatever the locale, so 0.5 prints as "0.5".
                return QString::number(settings.*member);
            }
        },
        field.member);
}

// Compared with QString::size(), which counts UTF-16 units, so it equals screen columns only for
// text whose characters take one unit and one column each.
constexpr qsizetype kWidth = 80;

// Pieces joined by `separator` in lines of at most 80 columns, a line broken
// only between pieces: the first line after `first`, the others indented by
// `indent` spaces.
QString wrapped(const QStringList& pieces, const QString& separator, const QString& first, qsizetype indent) {
    QString out;
    QString line = first;
    // The length of the line while it holds no piece yet. Comparing with it tells whether a space,
    // or a break, may come before the next piece.
    qsizetype start = line.size();
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // The separator goes on the end of its piece before measuring, so a comma counts toward
        // the width and never starts a line. ", " leaves "," here, and " " leaves nothing, since
        // the blank between pieces is added below.
        const QString piece = pieces[i] + (i + 1 < pieces.size() ? separator.trimmed() : QString());
        // The 1 is the joining space. At 70 columns a piece of 9 still fits (70 + 1 + 9 = 80),
        // while one of 10 moves down. A piece too long for a whole line stays on a line of its own
        // and runs over, because a line without pieces is never broken.
        if (line.size() > start && line.size() + 1 + piece.size() > kWidth) {
            out += line + QLatin1Char('\n');
            line = QString(indent, QLatin1Char(' '));
            start = indent;
        }
        if (line.size() > start) line += QLatin1Char(' ');
        line += piece;
    }
    // The last line is still pending here. With no pieces the result is just `first` and a line
    // break.
    return out + line + QLatin1Char('\n');
}

// Runs of spaces count as one and empty text gives no words. Only spaces split, so a line break in
// the text would stay inside a word and upset the column count.
QStringList wordsOf(const QString& text) { return text.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

QString wrapped(const QString& text) { return wrapped(wordsOf(text), QStringLiteral(" "), QStringLiteral("  "), 2); }

// Terms and what they stand for, as a definition list that reads at 80
// columns in a terminal and in the manual page help2man makes of this text
// (wide tables break there into a word a line): each term indented by two,
// its description beside it at one column for all, wrapped under itself.
// A description is pieces (words, or "name value" items) joined by `separator`.
QString definitionList(const std::vector<std::pair<QString, QStringList>>& entries, const QString& separator) {
    qsizetype column = 0;
    for (const auto& [term, description] : entries) column = std::max(column, term.size());
    // Two columns for the indent and at least two between the longest term and its description: a
    // longest term of 9 puts every description at column 13.
    column += 4;
    QString out;
    for (const auto& [term, description] : entries) {
        // The padded term is the first line's start and the same column is the indent of the rest,
        // which is what keeps the description in one block.
        out += wrapped(description, separator, (QStringLiteral("  ") + term).leftJustified(column), column);
    }
    return out;
}

QString kindTable() {
    std::vector<std::pair<QString, QStringList>> entries;
    for (MapKind kind : kAllMapKinds) {
        // The label is one piece even if it has several words, so a line can break only between it
        // and the file name.
        entries.emplace_back(toQString(name(kind)), QStringList{toQString(label(kind)), QString::fromStdString(mapFileName(kind))});
    }
    return definitionList(entries, QStringLiteral(", "));
}

// "2 (normal 1, bump 1, roughness 4)": the default most kinds share, then
// the kinds that differ.
QString defaultsText(const SettingField& field) {
    // One entry per kind, in the order of kAllMapKinds; the loop below relies on that to find the
    // kind's name by index. Values are compared as printed text, so defaults that print alike
    // count as equal.
    std::vector<QString> values;
    for (MapKind kind : kAllMapKinds) values.push_back(valueText(field, MapSettings::defaults(kind)));
    QString common = values.front();
    for (const QString& value : values) {
        // Only a strictly higher count replaces the choice, so a tie goes to the value that
        // appears first: 1, 2, 2, 4, 4 moves from 1 to 2 and stays there.
        if (std::count(values.begin(), values.end(), value) > std::count(values.begin(), values.end(), common)) common = value;
    }
    QStringList others;
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (values[k] != common) others << toQString(name(kAllMapKinds[k])) + QLatin1Char(' ') + values[k];
    }
    return others.isEmpty() ? common + QStringLiteral(" (every kind)") : common + QStringLiteral(" (") + others.join(QStringLiteral(", ")) + u')';
}

QString fieldTable() {
    std::vector<std::pair<QString, QStringList>> entries;
    for (const SettingField& field : settingFields()) {
        // The panel limits are read only for number fields. The range joins the defaults before
        // the split into words, so both wrap as one paragraph.
        const QString range = field.isNumber() ? QStringLiteral("; panel range ") + QString::number(field.panelMin) +
                                                     QStringLiteral(" to ") + QString::number(field.panelMax)
                                               : QStringLiteral("; true or false");
        entries.emplace_back(toQString(field.name), wordsOf(defaultsText(field) + range));
    }
    return definitionList(entries, QStringLiteral(" "));
}

QString fieldHelpTable() {
    std::vector<std::pair<QString, QStringList>> entries;
    for (const SettingField& field : settingFields()) entries.emplace_back(toQString(field.name), wordsOf(toQString(field.help)));
    return definitionList(entries, QStringLiteral(" "));
}

// The fields a preset sets, found by applying it to a record of NaNs, so this
// text follows applyPreset instead of repeating its list.
std::vector<const SettingField*> presetFields() {
    // NaN marks a field as untouched. This works as long as applyPreset assigns its values
    // outright: one computed from the old value would stay NaN and be missed.
    MapSettings probe;
    for (const SettingField& field : settingFields()) {
        if (field.isNumber()) probe.*std::get<double MapSettings::*>(field.member) = std::numeric_limits<double>::quiet_NaN();
    }
    // The first preset stands for all of them, so the preset list must not be empty and every
    // preset must set the same fields for the table to be complete.
    applyPreset(stylePresets().front(), probe);
    std::vector<const SettingField*> fields;
    for (const SettingField& field : settingFields()) {
        // Switch fields have no NaN to mark them and are left out. The stored pointers refer to
        // the elements of settingFields(), which must outlive the returned list.
        if (field.isNumber() && !std::isnan(probe.*std::get<double MapSettings::*>(field.member))) fields.push_back(&field);
    }
    return fields;
}

QString presetTable() {
    const std::vector<const SettingField*> fields = presetFields();
    std::vector<std::pair<QString, QStringList>> entries;
    for (const StylePreset& preset : stylePresets()) {
        // Fields the preset leaves alone keep their default values, but they are not printed,
        // since only those from presetFields() are.
        MapSettings settings;
        applyPreset(preset, settings);
        QStringList values;
        // Name and value form one piece, so a line break never parts them.
        for (const SettingField* field : fields) values << toQString(field->name) + QLatin1Char(' ') + valueText(*field, settings);
        entries.emplace_back(QLatin1Char('"') + toQString(preset.name) + QLatin1Char('"'), values);
    }
    return definitionList(entries, QStringLiteral(", "));
}

// One option's lines: the flag and its argument, then the help beside it,
// its further lines under the first.
QString optionLines(const QString& flag, std::string_view help) {
    // Matches the column where the help starts in the fixed option text of helpText; change both
    // together.
    constexpr qsizetype kHelpColumn = 25;
    const QString indent(kHelpColumn, QLatin1Char(' '));
    // A long flag still gets two blanks: one of 26 characters starts its help at column 28, while
    // its further lines stay at 25.
    QString out = flag.leftJustified(std::max(kHelpColumn, flag.size() + 2));
    // Lines are taken as written and not wrapped, so a help line over 55 characters passes column
    // 80.
    const QStringList lines = toQString(help).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) out += (i ? indent : QString()) + lines[i] + QLatin1Char('\n');
    return out;
}

QString exportOptionLines() {
    QString out;
    for (const ExportOptionRow& row : exportOptionRows()) {
        if (row.flag.empty()) continue;  // given through another row's flag
        // Six blanks take the place of "  -k, ", so long flags line up with those that have a
        // short form.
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
        // A value name starting with '[' is joined to the flag without a space: "[=N]" would give
        // "--flag[=N]". The emptiness test must come first, as front() needs a character.
        if (!row.valueName.empty()) flag += (row.valueName.front() == '[' ? QString() : QStringLiteral(" ")) + toQString(row.valueName);
        out += optionLines(flag, row.help);
    }
    return out;
}

}  // namespace

// The generated option lines sit in the middle of the option list, between --recover and --quiet.
// Each generated section ends with a line break, so the "\n" that opens the next heading makes the
// blank line between them. The fixed part is laid out by hand and does not pass through wrapped.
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
               "Kinds (each writes the file named):\n") +
           kindTable() + QStringLiteral("\nInput formats (told by the file's bytes; a TGA without its 2.0 footer by its .tga name):\n") +
           wrapped(readableImageFormatNames()) + QStringLiteral("\nFields, their default (and the kinds whose default differs) and the panel's range:\n") + fieldTable() +
           QStringLiteral("\nWhat the fields do:\n") + fieldHelpTable() +
           QStringLiteral("\nPresets (the fields they set):\n") + presetTable() +
           QStringLiteral(
               "\nExit status: 0 when every input was baked, 1 when a file could not be read,\n"
               "decoded, baked or written (the other inputs are still processed), 2 for a usage error.\n");
}

// Unlike helpText, the result has no line break at its end.
QString versionText() { return QStringLiteral("corvane-bake ") + QString::fromUtf8(product::kVersion); }

}  // namespace corvane::cli
