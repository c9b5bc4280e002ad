/*
 * Turns a command line's arguments into the action, inputs and options of one run. parseArguments
 * goes through the list once: identify matches each option against three tables (run options,
 * export option rows, source setting rows), and the take and parse functions check its value.
 * Export and source values are held aside with a mark for each row given, then laid over the
 * settings file's values after the loop. Only then are the kinds put in order and, for a bake, the
 * output names checked, since both need the final options. Problems found here leave through
 * fail() as a UsageError, so no half-filled result is returned.
 */
#include "cli/argument_parser.h"
#include "cli/shard.h"
#include "codec/file_set.h"
#include "codec/map_export.h"
#include "pipeline/clipped_text.h"
#include "codec/qt_text.h"

#include "cli/c_number.h"
#include "pipeline/setting_limits.h"
#include "pipeline/value_kinds.h"
#include "recipe/recipe_file.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <variant>

namespace corvane::cli {

namespace {

// The options of the run itself; the export options are exportOptionRows().
enum class OptionId { kind, out, settings, saveSettings, preset, set, histogram, threads, update, shard, flat, report, recover, quiet, verbose, help, version };

struct OptionDefinition {
    OptionId id;
    char shortName;  // 0: none
    const char* longName;
    bool takesValue;
};

// identify() finds a row by comparing names, not by position, so the order here is free but both
// names must stay unique: the scan has no early exit and the last match would win. The array size
// has to grow with the table, as a size larger than the list would leave zeroed rows at the end.
constexpr std::array<OptionDefinition, 17> kOptions{{
    {OptionId::kind, 'k', "kind", true},
    {OptionId::out, 'o', "out", true},
    {OptionId::settings, 0, "settings", true},
    {OptionId::saveSettings, 0, "save-settings", true},
    {OptionId::preset, 0, "preset", true},
    {OptionId::set, 0, "set", true},
    {OptionId::histogram, 0, "histogram", false},
    {OptionId::threads, 'j', "threads", true},
    {OptionId::update, 'u', "update", false},
    {OptionId::shard, 0, "shard", true},
    {OptionId::flat, 0, "flat", false},
    {OptionId::report, 0, "report", true},
    {OptionId::recover, 0, "recover", true},
    {OptionId::quiet, 'q', "quiet", false},
    {OptionId::verbose, 'v', "verbose", false},
    {OptionId::help, 'h', "help", false},
    {OptionId::version, 0, "version", false},
}};

// Being noreturn lets functions such as parseKind end in a call to it without a return value, and
// lets code after a failed check rely on that check.
[[noreturn]] void fail(const QString& message) { throw UsageError(message.toStdString()); }

// A value as a message quotes it, cut short: one line however long the value.
QString quoted(const QString& text) { return QLatin1Char('\'') + QString::fromStdString(clippedText(text.toStdString())) + QLatin1Char('\''); }

template <class Range, class Spell>
QString listOf(const Range& range, Spell spell) {
    QStringList names;
    for (const auto& item : range) names << spell(item);
    return names.join(QStringLiteral(", "));
}

MapKind parseKind(const QString& value) {
    if (const auto kind = mapKindFromName(value.toStdString())) return *kind;
    fail(QStringLiteral("unknown kind %1 (kinds: %2)")
             .arg(quoted(value), listOf(kAllMapKinds, [](MapKind kind) { return toQString(name(kind)); })));
}

const StylePreset* parsePreset(const QString& value) {
    const int index = presetIndexForName(value.toStdString());
    // Indexes from presetIndexForName count from 1 here, so 1 is the first entry of stylePresets()
    // and 0 or less is refused. The result points at the table's entry and is not a copy.
    if (index > 0) return &stylePresets()[static_cast<std::size_t>(index - 1)];
    fail(QStringLiteral("unknown preset %1 (presets: %2)")
             .arg(quoted(value), listOf(stylePresets(), [](const StylePreset& p) { return quoted(toQString(p.name)); })));
}

int parseThreadCount(const QString& value) {
    // Digits only: no sign, no spaces, no other base.
    const bool digits = !value.isEmpty() && std::all_of(value.begin(), value.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    bool ok = false;
    const int count = digits ? value.toInt(&ok) : 0;
    // Two kinds of digit-only text still fail: a number too large for int, such as 99999999999,
    // leaves ok false, and 0 or 000 gives a count of 0. Leading zeros are otherwise harmless, so
    // 007 means 7.
    if (!ok || count <= 0) fail(QStringLiteral("--threads expects a whole number above 0, got %1").arg(quoted(value)));
    return count;
}

[[noreturn]] void failRange(std::string_view flag, const ExportOptionRow& row, const QString& value) {
    fail(QStringLiteral("--%1 expects a %2 from %3 to %4, got %5")
             .arg(toQString(flag), toQString(row.name), QString::number(row.min), QString::number(row.max), quoted(value)));
}

// A number for `row` given to --flag, in the row's range; nothing when `value` is no number at all.
std::optional<double> parseOptionNumber(std::string_view flag, const ExportOptionRow& row, const QString& value) {
    const auto number = parseCNumber(value.toStdString());
    // A number outside the range throws instead of coming back as nothing. A caller trying the
    // next argument as an optional value therefore reports it, and does not leave it to be read as
    // an input file.
    if (number && (*number < row.min || *number > row.max)) failRange(flag, row, value);
    return number;
}

// For values that must be there: text that is no number and a number out of range end in the same
// message, which states the allowed range.
double requireOptionNumber(std::string_view flag, const ExportOptionRow& row, const QString& value) {
    if (const auto number = parseOptionNumber(flag, row, value)) return *number;
    failRange(flag, row, value);
}

SettingAssignment parseAssignment(const QString& value) {
    // Only the first equals sign splits, so the value may contain more of them. In
    // ao.searchRadius=4 it stands at 15, giving the spelling ao.searchRadius and the value 4. The
    // dot is later looked for in the spelling alone, so a value such as 0.5 is not mistaken for a
    // kind prefix.
    const qsizetype equals = value.indexOf(QLatin1Char('='));
    if (equals < 0) fail(QStringLiteral("--set expects FIELD=VALUE or KIND.FIELD=VALUE, got %1").arg(quoted(value)));
    const QString spelled = value.left(equals);
    QString fieldName = spelled;
    const QString valueText = value.mid(equals + 1);

    SettingAssignment assignment;
    // "ao.searchRadius": no field name has a dot, so one names a kind.
    if (const qsizetype dot = fieldName.indexOf(QLatin1Char('.')); dot >= 0) {
        // Stays empty when the spelling has no dot, which is how an assignment without a kind is
        // told from one for a single kind. A prefix that names no kind fails here and is not tried
        // as part of a field name.
        assignment.kind = mapKindFromName(fieldName.left(dot).toStdString());
        if (!assignment.kind) {
            fail(QStringLiteral("--set %1: unknown kind %2 (kinds: %3)")
                     .arg(quoted(value), quoted(fieldName.left(dot)),
                          listOf(kAllMapKinds, [](MapKind kind) { return toQString(name(kind)); })));
        }
        fieldName = fieldName.mid(dot + 1);
    }
    assignment.field = findSettingField(fieldName.toStdString());
    if (!assignment.field) {
        fail(QStringLiteral("unknown field %1 (fields: %2)")
                 .arg(quoted(fieldName), listOf(settingFields(), [](const SettingField& f) { return toQString(f.name); })));
    }
    // The field's type decides which member is filled: number for a numeric field, truth for a
    // switch. Whoever reads the assignment has to ask the field the same question first.
    if (assignment.field->isNumber()) {
        const auto number = parseCNumber(valueText.toStdString());
        if (!number) fail(QStringLiteral("--set %1: %2 is not a finite number").arg(spelled, quoted(valueText)));
        // Known to fail every bake that reads it: refused now, not after the other kinds.
        if (const auto refusal = settingRefusal(*assignment.field, *number)) {
            fail(QStringLiteral("--set %1: %2").arg(spelled, QString::fromStdString(*refusal)));
        }
        assignment.number = *number;
    } else if (const auto on = parseSwitch(valueText.toStdString())) {
        assignment.truth = *on;
    } else {
        fail(QStringLiteral("--set %1: %2 is not true or false").arg(spelled, quoted(valueText)));
    }
    return assignment;
}

Recipe readSettings(const QString& path) {
    if (path.isEmpty()) fail(QStringLiteral("option --settings needs a file name"));
    try {
        return readRecipeFile(path);
    } catch (const RecipeError& e) {
        // Only a RecipeError becomes a usage error, with the path put in front; other exceptions
        // pass through unchanged.
        fail(QStringLiteral("--settings %1: %2").arg(path, QString::fromStdString(e.what())));
    }
}

// The option an argument names, with its attached value if any ("--out=x", "-ox").
struct OptionUse {
    // After identify() at least one of these three pointers is set, and the methods below depend
    // on it: with neither option nor exportRow they read sourceRow without a check. They point
    // into the tables, whose rows must outlive this object.
    const OptionDefinition* option = nullptr;
    const ExportOptionRow* exportRow = nullptr;  ///< an export option instead
    const SourceSettingRow* sourceRow = nullptr; ///< or a source setting
    std::optional<QString> attached;

    QString longName() const {
        if (option) return QLatin1String(option->longName);
        return toQString(exportRow ? exportRow->flag : sourceRow->flag);
    }
    /// A value that must follow: a run option's, an export option's text or number, a source setting's number.
    bool takesValue() const {
        if (option) return option->takesValue;
        if (sourceRow) return sourceRow->isNumber() || sourceRow->isChoice();
        // The type of the member pointer tells what the flag needs: a bool is a switch that stands
        // alone, while text and numbers need a value.
        return !std::holds_alternative<bool ExportOptions::*>(exportRow->member);
    }
    /// A flag whose value may be attached or follow, or be left out ("--orm",
    /// "--orm 0.2"); a source switch's only attached ("--make-tileable=0.2").
    bool takesOptionalValue() const {
        return (exportRow && !exportRow->valueRow.empty()) || (sourceRow && !sourceRow->valueRow.empty());
    }
};

// Needs an argument of at least two characters starting with a dash, which parseArguments makes
// sure of, because the short form reads the character at 1. For --threads=4 the equals sign is at
// 9, so the name is the 7 characters from 2 and the attached value is 4. An attached value may be
// empty, as in --out=, and that differs from none. In the short form everything after the letter
// is the value, so -j=4 attaches "=4", which parseThreadCount refuses.
OptionUse identify(const QString& argument) {
    OptionUse use;
    if (argument.startsWith(QLatin1String("--"))) {
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        const QString longName = argument.mid(2, equals < 0 ? -1 : equals - 2);
        if (equals >= 0) use.attached = argument.mid(equals + 1);
        for (const OptionDefinition& option : kOptions) {
            if (longName == QLatin1String(option.longName)) use.option = &option;
        }
        for (const ExportOptionRow& row : exportOptionRows()) {
            // Rows without a flag cannot be named on the command line. Without the emptiness test,
            // --=x, whose name is empty, would match such a row.
            if (!row.flag.empty() && longName == toQString(row.flag)) use.exportRow = &row;
        }
        for (const SourceSettingRow& row : sourceSettingRows()) {
            if (!row.flag.empty() && longName == toQString(row.flag)) use.sourceRow = &row;
        }
    } else {
        const QChar shortName = argument.at(1);
        if (argument.size() > 2) use.attached = argument.mid(2);
        for (const OptionDefinition& option : kOptions) {
            if (option.shortName != 0 && shortName == QLatin1Char(option.shortName)) use.option = &option;
        }
        // "-qx" is no cluster of flags here: only an option with a value takes more characters.
        if (use.option && !use.option->takesValue && use.attached) use.option = nullptr;
    }
    if (!use.option && !use.exportRow && !use.sourceRow) fail(QStringLiteral("unknown option %1 (see --help)").arg(argument));
    if (!use.takesValue() && !use.takesOptionalValue() && use.attached) {
        fail(QStringLiteral("option --%1 takes no value").arg(use.longName()));
    }
    return use;
}

// Export options as the command line gives them: the rows it names, with
// their values; they override a settings file's, wherever --settings stands.
struct GivenExportOptions {
    ExportOptions values;
    // One mark for each row, by its index in exportOptionRows(). The marks are needed because
    // values starts out with the defaults: an option given with its default value must still
    // override the settings file, and the value alone would not show that it was given.
    std::vector<bool> given = std::vector<bool>(exportOptionRows().size());

    /// Rows set by another row's flag, unless given themselves ("--name" sets the plain naming).
    std::vector<std::pair<const ExportOptionRow*, std::string>> implied;

    // The index comes from subtracting addresses, so row must be a reference into
    // exportOptionRows() itself; a copy of a row would give a meaningless index.
    void mark(const ExportOptionRow& row) { given[static_cast<std::size_t>(&row - exportOptionRows().data())] = true; }

    void applyTo(ExportOptions& options) const {
        for (std::size_t r = 0; r < given.size(); ++r) {
            // Each row holds a pointer to a member of one of several types; the visit copies that
            // one member whatever its type and leaves the others as the settings file had them.
            if (given[r]) std::visit([&](auto member) { options.*member = values.*member; }, exportOptionRows()[r].member);
        }
        for (const auto& [row, value] : implied) {
            // Runs after the given rows, and skips a row whose own flag was used, so the explicit
            // flag wins in either order on the command line. An implied value still replaces the
            // settings file's. Implied rows must be text members, or std::get throws.
            if (!given[static_cast<std::size_t>(row - exportOptionRows().data())]) {
                options.*std::get<std::string ExportOptions::*>(row->member) = value;
            }
        }
    }
};

// Takes the export option `use` names; `i` moves past an optional value it took.
void takeExportOption(const OptionUse& use, const QString& value, const QStringList& arguments, qsizetype& i, GivenExportOptions& out) {
    const ExportOptionRow& row = *use.exportRow;
    ExportOptions& options = out.values;
    out.mark(row);
    if (const auto text = std::get_if<std::string ExportOptions::*>(&row.member)) {
        // A repeatable flag takes one choice at a time ("--material gltf --material usd").
        std::vector<Choice> choices;
        for (const Choice& c : row.choices) {
            // For a repeatable row, the empty choice and those joining several names with a comma
            // are left out, so each use of the flag adds one name. If no choices remain, the text
            // is accepted as it is.
            if (!row.repeatable || (!c.value.empty() && c.value.find(',') == std::string_view::npos)) choices.push_back(c);
        }
        if (!choices.empty() && !findChoice(choices, value.toStdString())) {
            fail(QStringLiteral("--%1: ").arg(toQString(row.flag)) +
                 QString::fromStdString(choiceRefusal(row.choiceOf, choices, value.toStdString())));
        }
        if (row.repeatable) {
            // Kept in the choices' order, each once: the same options whatever order they came in.
            const QStringList had = QString::fromStdString(options.*(*text)).split(u',', Qt::SkipEmptyParts);
            QStringList joined;
            for (const Choice& c : choices) {
                // Rebuilds the list by walking the choices and keeping those already there or just
                // named. If gltf stands before usd in the row, --material usd --material gltf goes
                // from "usd" to "gltf,usd", and naming usd again changes nothing. The earlier
                // names come from this command line's values, so the result replaces a settings
                // file's list and does not extend it.
                if (had.contains(toQString(c.value)) || toQString(c.value) == value) joined << toQString(c.value);
            }
            options.*(*text) = joined.join(u',').toStdString();
        } else {
            options.*(*text) = value.toStdString();
        }
        if (!row.impliesRow.empty()) out.implied.emplace_back(findExportOption(row.impliesRow), std::string(row.impliesValue));
    } else if (const auto number = std::get_if<double ExportOptions::*>(&row.member)) {
        options.*(*number) = requireOptionNumber(row.flag, row, value);
    } else {
        options.*std::get<bool ExportOptions::*>(row.member) = true;
        if (row.valueRow.empty()) return;
        const ExportOptionRow& valueRow = *findExportOption(row.valueRow);
        // The value row is marked even when the flag is bare, so a bare flag puts that row back to
        // off or to its default and does not keep what the settings file says.
        out.mark(valueRow);
        if (const auto truth = std::get_if<bool ExportOptions::*>(&valueRow.member)) {
            // "--depth16=all" or "--depth16 all" turns the value row on; the bare flag leaves it off.
            options.*(*truth) = false;
            if (use.attached) {
                if (*use.attached != QLatin1String("all")) {
                    fail(QStringLiteral("--%1 takes no value but all, got %2").arg(toQString(row.flag), quoted(*use.attached)));
                }
                options.*(*truth) = true;
            } else if (i + 1 < arguments.size() && arguments[i + 1] == QLatin1String("all")) {
                options.*(*truth) = true;
                // Steps past the word so the main loop does not take it as an input. A file really
                // called all can be given as ./all after this flag.
                ++i;
            }
            return;
        }
        // "--orm=0.2", or "--orm 0.2" when the next argument is a number; otherwise the value row's default.
        double ExportOptions::*target = std::get<double ExportOptions::*>(valueRow.member);
        // Set before a value is looked for, so in --orm 0.2 --orm the second, bare use returns to
        // the default and does not keep 0.2.
        options.*target = ExportOptions{}.*target;
        if (use.attached) {
            options.*target = requireOptionNumber(row.flag, valueRow, *use.attached);
        } else if (i + 1 < arguments.size()) {
            // Looks ahead without committing: in --orm 0.2 wood.png the number is taken and i
            // moves on, while in --orm wood.png nothing is parsed, i stays, and the main loop
            // takes wood.png as an input.
            if (const auto given = parseOptionNumber(row.flag, valueRow, arguments[i + 1])) {
                options.*target = *given;
                ++i;
            }
        }
    }
}

// Source settings as the command line gives them; like the export options,
// they override a settings file's wherever --settings stands.
struct GivenSourceSettings {
    SourceSettings values;
    std::vector<bool> given = std::vector<bool>(sourceSettingRows().size());

    void mark(const SourceSettingRow& row) { given[static_cast<std::size_t>(&row - sourceSettingRows().data())] = true; }

    // Copies only the marked rows, so settings not named on the command line keep the file's
    // values.
    void applyTo(SourceSettings& settings) const {
        for (std::size_t r = 0; r < given.size(); ++r) {
            if (given[r]) std::visit([&](auto member) { settings.*member = values.*member; }, sourceSettingRows()[r].member);
        }
    }
};

double requireSourceNumber(std::string_view flag, const SourceSettingRow& row, const QString& value) {
    const auto number = parseCNumber(value.toStdString());
    // No caller tries the next argument as an optional number here, so text that is no number and
    // a refused number can share one message.
    if (!number || sourceSettingRefusal(row, *number)) {
        fail(QStringLiteral("--%1 expects a number from %2 to %3, got %4")
                 .arg(toQString(flag), QString::number(row.min), QString::number(row.max), quoted(value)));
    }
    return *number;
}

void takeSourceSetting(const OptionUse& use, const QString& value, GivenSourceSettings& out) {
    const SourceSettingRow& row = *use.sourceRow;
    out.mark(row);
    if (const auto number = std::get_if<double SourceSettings::*>(&row.member)) {
        out.values.*(*number) = requireSourceNumber(row.flag, row, value);
        return;
    }
    if (const auto choice = std::get_if<SourceKind SourceSettings::*>(&row.member)) {
        const auto kind = sourceKindOrRefusal(value.toStdString());
        // The result holds either the kind or the text of a refusal. fail() does not return, so
        // the std::get below finds a kind.
        if (const auto* refusal = std::get_if<std::string>(&kind)) fail(QStringLiteral("--%1: %2").arg(toQString(row.flag), toQString(*refusal)));
        out.values.*(*choice) = std::get<SourceKind>(kind);
        return;
    }
    out.values.*std::get<bool SourceSettings::*>(row.member) = true;
    if (row.valueRow.empty()) return;
    // "--make-tileable=0.2" sets the width; bare, the width's default.
    const SourceSettingRow& valueRow = *findSourceSetting(row.valueRow);
    out.mark(valueRow);
    double SourceSettings::*target = std::get<double SourceSettings::*>(valueRow.member);
    // Only an attached value counts, as this function does not see the following arguments: in
    // --make-tileable 0.2 the width is the default and 0.2 is read as an input.
    out.values.*target = use.attached ? requireSourceNumber(row.flag, valueRow, *use.attached) : SourceSettings{}.*target;
}

}  // namespace

// Reads the whole list before choosing an action, so an invalid argument still fails a command
// line that also has --help. When an option with a single value is repeated, the last one wins;
// kinds, --set assignments and recover folders add up.
ParsedArguments parseArguments(const QStringList& arguments) {
    ParsedArguments parsed;
    BakeOptions& options = parsed.options;
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    std::vector<MapKind> kinds;
    GivenExportOptions exportsGiven;
    GivenSourceSettings sourceGiven;

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // An empty argument and a lone dash are inputs too. The size test also keeps identify()
        // from reading a second character that is not there.
        if (optionsEnded || argument.size() < 2 || !argument.startsWith(QLatin1Char('-'))) {
            options.inputs << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        const OptionUse use = identify(argument);
        QString value;
        if (use.takesValue()) {
            if (use.attached) {
                value = *use.attached;
            } else if (i + 1 < arguments.size()) {
                // The next argument is taken whatever it looks like: --out --flat names a folder
                // called --flat and does not turn on the flat option.
                value = arguments[++i];
            } else {
                fail(QStringLiteral("option --%1 needs a value").arg(use.longName()));
            }
        }
        if (use.exportRow) {
            takeExportOption(use, value, arguments, i, exportsGiven);
            continue;
        }
        if (use.sourceRow) {
            takeSourceSetting(use, value, sourceGiven);
            continue;
        }
        switch (use.option->id) {
            case OptionId::kind:
                kinds.push_back(parseKind(value));
                break;
            case OptionId::out:
                if (value.isEmpty()) fail(QStringLiteral("option --out needs a folder name"));
                options.outDir = value;
                break;
            case OptionId::settings:
                // The file is read at this point, so a bad one is reported before later arguments
                // are looked at. A second --settings replaces the whole base and is not merged
                // with the first.
                options.base = readSettings(value);
                break;
            case OptionId::saveSettings:
                if (value.isEmpty()) fail(QStringLiteral("option --save-settings needs a file name"));
                options.saveSettingsPath = value;
                break;
            case OptionId::preset:
                options.preset = parsePreset(value);
                break;
            case OptionId::set:
                options.assignments.push_back(parseAssignment(value));
                break;
            case OptionId::histogram:
                options.histogramOnly = true;
                break;
            case OptionId::threads:
                options.threads = parseThreadCount(value);
                break;
            case OptionId::update:
                options.update = true;
                break;
            case OptionId::shard:
                options.shard = parseShard(value);
                break;
            case OptionId::flat:
                options.flat = true;
                break;
            case OptionId::report:
                if (value.isEmpty()) fail(QStringLiteral("option --report needs a file name"));
                options.reportPath = value;
                break;
            case OptionId::recover:
                if (value.isEmpty()) fail(QStringLiteral("option --recover needs a folder name"));
                parsed.recoverFolders << value;
                break;
            case OptionId::quiet:
                options.quiet = true;
                break;
            case OptionId::verbose:
                options.verbose = true;
                break;
            case OptionId::help:
                help = true;
                break;
            case OptionId::version:
                version = true;
                break;
        }
    }

    // Help wins over version, and version over recover. None of the three needs an input; a run
    // that only saves settings does not either, and otherwise a missing input is an error.
    if (help) {
        parsed.action = Action::help;
    } else if (version) {
        parsed.action = Action::version;
    } else if (!parsed.recoverFolders.isEmpty()) {
        if (!options.inputs.isEmpty()) fail(QStringLiteral("--recover bakes nothing; give the inputs to a run of their own"));
        parsed.action = Action::recover;
    } else if (options.inputs.isEmpty() && options.saveSettingsPath.isEmpty()) {
        fail(QStringLiteral("no input file (see --help)"));
    }

    // The file's options have to be copied first and the command line's laid on top; the other way
    // round the file would undo the flags. The base itself keeps the file's values.
    options.exportOptions = options.base.exportOptions;
    exportsGiven.applyTo(options.exportOptions);
    options.source = options.base.source;
    sourceGiven.applyTo(options.source);

    // Maps are baked and listed in the fixed kind order, whatever order -k gave.
    if (kinds.empty()) kinds.assign(kAllMapKinds.begin(), kAllMapKinds.end());
    // Sorting has to come before std::unique, which drops only neighbouring duplicates: -k ao -k
    // normal -k ao leaves two kinds because the two ao entries are brought together first.
    std::sort(kinds.begin(), kinds.end(), [](MapKind a, MapKind b) { return index(a) < index(b); });
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
    options.kinds = std::move(kinds);

    // Names and the packed file are checked before any input is read, so nothing is written under a bad name.
    if (parsed.action == Action::bake && !options.histogramOnly) {
        const ExportOptions& exports = options.exportOptions;
        const auto baked = [&](MapKind kind) { return std::find(options.kinds.begin(), options.kinds.end(), kind) != options.kinds.end(); };
        // Without inputs nothing is packed, so a run that only saves settings may store this
        // option whatever kinds were chosen.
        if (exports.orm && !options.inputs.isEmpty() && !(baked(MapKind::ao) && baked(MapKind::roughness))) {
            fail(QStringLiteral("--orm needs the ao and roughness kinds"));
        }
        if (exports.maskMap && !options.inputs.isEmpty() && !(baked(MapKind::ao) && baked(MapKind::roughness))) {
            fail(QStringLiteral("--mask-map needs the ao and roughness kinds"));
        }
        if (const auto problem = materialFormatProblem(exports)) fail(QStringLiteral("--material: ") + QString::fromStdString(*problem));
        if (const auto problem = exportOptionsProblem(exports)) fail(QStringLiteral("--format: ") + QString::fromStdString(*problem));
        const bool bakedDirectX = settingsFor(MapKind::normal, options).directXGreen;
        for (const QString& input : options.inputs) {
            const QString stem = sourceStem(input);
            // The naming pattern is checked for this source before plannedFiles builds names from
            // it, so a bad pattern is reported as such and not through a name made from it.
            if (const auto problem = namingProblem(exports, stem.toStdString())) {
                fail(QStringLiteral("--name: ") + QString::fromStdString(*problem));
            }
            // Each name the run would write, as the output folder's file system takes it.
            for (const PlannedFile& file : plannedFiles(options.kinds, exports, stem, bakedDirectX)) {
                if (const auto problem = fileNameProblem(options.outDir, file.fileName)) fail(QStringLiteral("--name: ") + *problem);
            }
        }
        // Without {source} every input would write the same names.
        std::string pattern;
        // Called only for the pattern it writes. The test below does not count the inputs, so
        // --flat with a pattern lacking {source} is refused for a single input as well.
        namingOf(exports, &pattern);
        if (options.flat && pattern.find("{source}") == std::string::npos) {
            fail(QStringLiteral("--flat needs a --name pattern with {source}, such as '{source}_{suffix}'"));
        }
    }
    return parsed;
}

}  // namespace corvane::cli
