#include "cli/argument_parser.h"
#include "codec/file_set.h"
#include "codec/qt_text.h"

#include "cli/c_number.h"
#include "pipeline/setting_limits.h"
#include "recipe/recipe_file.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace corvane::cli {

namespace {

enum class OptionId { kind, out, settings, saveSettings, preset, set, histogram, threads, name, depth16, baseColour, orm, quiet, help, version };

struct OptionDefinition {
    OptionId id;
    char shortName;  // 0: none
    const char* longName;
    bool takesValue;
};

constexpr std::array<OptionDefinition, 15> kOptions{{
    {OptionId::kind, 'k', "kind", true},
    {OptionId::out, 'o', "out", true},
    {OptionId::settings, 0, "settings", true},
    {OptionId::saveSettings, 0, "save-settings", true},
    {OptionId::preset, 0, "preset", true},
    {OptionId::set, 0, "set", true},
    {OptionId::histogram, 0, "histogram", false},
    {OptionId::threads, 'j', "threads", true},
    {OptionId::name, 0, "name", true},
    {OptionId::depth16, 0, "depth16", false},
    {OptionId::baseColour, 0, "base-colour", false},
    {OptionId::orm, 0, "orm", false},  // its metalness is optional: see parseArguments
    {OptionId::quiet, 'q', "quiet", false},
    {OptionId::help, 'h', "help", false},
    {OptionId::version, 0, "version", false},
}};

[[noreturn]] void fail(const QString& message) { throw UsageError(message.toStdString()); }

QString quoted(const QString& text) { return QLatin1Char('\'') + text + QLatin1Char('\''); }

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
    if (index > 0) return &stylePresets()[static_cast<std::size_t>(index - 1)];
    fail(QStringLiteral("unknown preset %1 (presets: %2)")
             .arg(quoted(value), listOf(stylePresets(), [](const StylePreset& p) { return quoted(toQString(p.name)); })));
}

int parseThreadCount(const QString& value) {
    // Digits only: no sign, no spaces, no other base.
    const bool digits = !value.isEmpty() && std::all_of(value.begin(), value.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    bool ok = false;
    const int count = digits ? value.toInt(&ok) : 0;
    if (!ok || count <= 0) fail(QStringLiteral("--threads expects a whole number above 0, got %1").arg(quoted(value)));
    return count;
}

std::optional<double> parseMetalness(const QString& value) {
    const auto number = parseCNumber(value.toStdString());
    if (!number) return std::nullopt;
    if (*number < 0 || *number > 1) fail(QStringLiteral("--orm expects a metalness from 0 to 1, got %1").arg(quoted(value)));
    return number;
}

SettingAssignment parseAssignment(const QString& value) {
    const qsizetype equals = value.indexOf(QLatin1Char('='));
    if (equals < 0) fail(QStringLiteral("--set expects FIELD=VALUE or KIND.FIELD=VALUE, got %1").arg(quoted(value)));
    const QString spelled = value.left(equals);
    QString fieldName = spelled;
    const QString valueText = value.mid(equals + 1);

    SettingAssignment assignment;
    // "ao.searchRadius": no field name has a dot, so one names a kind.
    if (const qsizetype dot = fieldName.indexOf(QLatin1Char('.')); dot >= 0) {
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
    if (assignment.field->isNumber()) {
        const auto number = parseCNumber(valueText.toStdString());
        if (!number) fail(QStringLiteral("--set %1: %2 is not a finite number").arg(spelled, quoted(valueText)));
        // Known to fail every bake that reads it: refused now, not after the other kinds.
        if (const auto refusal = settingRefusal(*assignment.field, *number)) {
            fail(QStringLiteral("--set %1: %2").arg(spelled, QString::fromStdString(*refusal)));
        }
        assignment.number = *number;
    } else if (valueText == QLatin1String("true") || valueText == QLatin1String("false")) {
        assignment.truth = valueText == QLatin1String("true");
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
        fail(QStringLiteral("--settings %1: %2").arg(path, QString::fromStdString(e.what())));
    }
}

// The option an argument names, with its attached value if any ("--out=x", "-ox").
struct OptionUse {
    const OptionDefinition* option = nullptr;
    std::optional<QString> attached;
};

OptionUse identify(const QString& argument) {
    OptionUse use;
    if (argument.startsWith(QLatin1String("--"))) {
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        const QString longName = argument.mid(2, equals < 0 ? -1 : equals - 2);
        if (equals >= 0) use.attached = argument.mid(equals + 1);
        for (const OptionDefinition& option : kOptions) {
            if (longName == QLatin1String(option.longName)) use.option = &option;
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
    if (!use.option) fail(QStringLiteral("unknown option %1 (see --help)").arg(argument));
    if (!use.option->takesValue && use.attached && use.option->id != OptionId::orm) {
        fail(QStringLiteral("option --%1 takes no value").arg(use.option->longName));
    }
    return use;
}

}  // namespace

ParsedArguments parseArguments(const QStringList& arguments) {
    ParsedArguments parsed;
    BakeOptions& options = parsed.options;
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    std::vector<MapKind> kinds;
    // Export options given here override the recipe's, wherever --settings stands.
    std::optional<std::string> namePattern;
    bool depth16 = false;
    bool baseColour = false;
    std::optional<double> ormMetalness;

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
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
        if (use.option->takesValue) {
            if (use.attached) {
                value = *use.attached;
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                fail(QStringLiteral("option --%1 needs a value").arg(use.option->longName));
            }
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
            case OptionId::name:
                namePattern = value.toStdString();
                break;
            case OptionId::depth16:
                depth16 = true;
                break;
            case OptionId::baseColour:
                baseColour = true;
                break;
            case OptionId::orm:
                ormMetalness = 0.0;
                // "--orm=0.2", or "--orm 0.2" when the next argument is a number; otherwise the default 0.
                if (use.attached) {
                    const auto metalness = parseMetalness(*use.attached);
                    if (!metalness) fail(QStringLiteral("--orm expects a metalness from 0 to 1, got %1").arg(quoted(*use.attached)));
                    ormMetalness = *metalness;
                } else if (i + 1 < arguments.size()) {
                    if (const auto metalness = parseMetalness(arguments[i + 1])) {
                        ormMetalness = *metalness;
                        ++i;
                    }
                }
                break;
            case OptionId::quiet:
                options.quiet = true;
                break;
            case OptionId::help:
                help = true;
                break;
            case OptionId::version:
                version = true;
                break;
        }
    }

    if (help) {
        parsed.action = Action::help;
    } else if (version) {
        parsed.action = Action::version;
    } else if (options.inputs.isEmpty() && options.saveSettingsPath.isEmpty()) {
        fail(QStringLiteral("no input file (see --help)"));
    }

    options.exportOptions = options.base.exportOptions;
    if (namePattern) options.exportOptions.namePattern = *namePattern;
    if (depth16) options.exportOptions.depth16 = true;
    if (baseColour) options.exportOptions.baseColour = true;
    if (ormMetalness) {
        options.exportOptions.orm = true;
        options.exportOptions.metalness = *ormMetalness;
    }

    // Maps are baked and listed in the fixed kind order, whatever order -k gave.
    if (kinds.empty()) kinds.assign(kAllMapKinds.begin(), kAllMapKinds.end());
    std::sort(kinds.begin(), kinds.end(), [](MapKind a, MapKind b) { return index(a) < index(b); });
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
    options.kinds = std::move(kinds);

    // Names and the packed file are checked before any input is read, so nothing is written under a bad name.
    if (parsed.action == Action::bake && !options.histogramOnly) {
        const ExportOptions& exports = options.exportOptions;
        const auto baked = [&](MapKind kind) { return std::find(options.kinds.begin(), options.kinds.end(), kind) != options.kinds.end(); };
        if (exports.orm && !options.inputs.isEmpty() && !(baked(MapKind::ao) && baked(MapKind::roughness))) {
            fail(QStringLiteral("--orm needs the ao and roughness kinds"));
        }
        for (const QString& input : options.inputs) {
            const std::string stem = sourceStem(input).toStdString();
            if (const auto problem = namePatternProblem(exports.namePattern, stem)) {
                fail(QStringLiteral("--name: ") + QString::fromStdString(*problem));
            }
            // Each name the run would write, as the output folder's file system takes it.
            std::vector<std::string> names;
            for (MapKind kind : options.kinds) names.push_back(patternFileName(exports.namePattern, stem, kind));
            if (exports.orm) names.push_back(ormFileName(exports.namePattern, stem));
            for (const std::string& fileName : names) {
                if (const auto problem = fileNameProblem(options.outDir, QString::fromStdString(fileName))) {
                    fail(QStringLiteral("--name: ") + *problem);
                }
            }
        }
    }
    return parsed;
}

}  // namespace corvane::cli
