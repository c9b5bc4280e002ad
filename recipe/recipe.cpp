/*
 * Writes recipes as JSON text and reads them back with strict checks. Writing goes through
 * ObjectWriter, which appends to one shared string, and takes members in the order of the settings
 * tables. Reading parses with Qt, checks format and version first, then hands each section to its
 * own reader. These readers start from defaults, so a missing key keeps its default, while an
 * unknown key, a wrong type or a value out of range ends in a RecipeError that names the path. The
 * same tables serve both directions, which keeps names and types in step.
 */
#include "recipe/recipe.h"

#include "pipeline/number_text.h"
#include "pipeline/setting_limits.h"
#include "pipeline/value_kinds.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>

#include <cmath>
#include <type_traits>
#include <variant>

namespace corvane {

namespace {

// ---- Writing --------------------------------------------------------------

// Qt's reader keeps an integral number as an integer, which has no negative
// zero, so -0 is written as the 0 it would read back as anyway.
std::string jsonNumber(double value, std::string_view where) {
    // JSON has no way to write infinity or NaN. This is a std::invalid_argument, whereas the
    // reading side throws RecipeError, so code that writes a recipe has to expect this type as
    // well.
    if (!std::isfinite(value)) throw std::invalid_argument(std::string(where) + " is not a finite number");
    // Negative zero compares equal to 0 and is therefore caught by this test.
    return shortestText(value == 0 ? 0.0 : value);
}

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters in the test below. As unsigned they are copied unchanged, which keeps UTF-8
        // text whole.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out + '"';
}

// One object's members, one to a line, at the given depth.
class ObjectWriter {
public:
    // The opening brace is written at once, so the writer has to be made at the point where its
    // object belongs. Depth counts levels of two spaces; members stand one level further in.
    ObjectWriter(std::string& out, int depth) : out_(out), indent_(static_cast<std::size_t>(2 * depth), ' ') { out_ += "{"; }

    void member(std::string_view name, const std::string& value) {
        // The separator goes before each member and not after it, so no trailing comma can arise.
        out_ += first_ ? "\n" : ",\n";
        first_ = false;
        out_ += indent_ + "  " + jsonString(name) + ": " + value;
    }
    /// Opens a nested object as the next member; its writer closes it.
    ObjectWriter nested(std::string_view name) {
        // An empty value leaves the text ending in the name and colon, and the child's constructor
        // then adds its brace. The child must be closed before this writer is used again, since
        // both append to the same string.
        member(name, std::string());
        return ObjectWriter(out_, static_cast<int>(indent_.size() / 2) + 1);
    }
    // An object without members closes as {} on one line. No destructor does this, so a forgotten
    // call leaves the JSON unbalanced.
    void close() { out_ += first_ ? "}" : "\n" + indent_ + "}"; }

private:
    // Held by reference and shared by all nested writers; the string must outlive them.
    std::string& out_;
    std::string indent_;
    bool first_ = true;
};

// The word goes out unquoted, so switchText has to give JSON's own true and false.
std::string jsonTruth(bool value) { return std::string(switchText(value)); }

// ---- Reading --------------------------------------------------------------

[[noreturn]] void refuse(const std::string& reason) { throw RecipeError(reason); }

// A text from the file as a one-line message shows it: cut short, no line breaks or controls.
std::string shown(QString text) {
    // Shortened first, so the replacement loop has little to do. The size counts UTF-16 units, not
    // characters.
    if (text.size() > 40) text = text.left(40) + QStringLiteral("…");
    for (QChar& c : text) {
        // Besides the ASCII controls this replaces the Unicode line and paragraph separators,
        // which would also break the message's line.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar(0x2028) || c == QChar(0x2029)) c = QChar(0xfffd);
    }
    return text.toStdString();
}

std::string quotedName(const std::string& path) { return '"' + path + '"'; }

// A value as a message shows it: strings quoted and cut short, other kinds by name.
std::string described(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
            return '"' + shown(value.toString()) + '"';
        case QJsonValue::Double:
            return shortestText(value.toDouble());
        case QJsonValue::Bool:
            return value.toBool() ? "true" : "false";
        case QJsonValue::Null:
            return "null";
        case QJsonValue::Array:
            return "a list";
        case QJsonValue::Object:
            return "an object";
        case QJsonValue::Undefined:
            break;
    }
    return "nothing";
}

double numberAt(const QJsonValue& value, const std::string& path) {
    // Nothing is converted: a number written as a quoted text is refused like any other wrong
    // type.
    if (!value.isDouble()) refuse(path + ": " + described(value) + " is not a number");
    const double number = value.toDouble();
    // Qt reads a number too large for a double as infinity.
    if (!std::isfinite(number)) refuse(path + ": the number is too large");
    return number;
}

bool truthAt(const QJsonValue& value, const std::string& path) {
    if (!value.isBool()) refuse(path + ": " + described(value) + " is not true or false");
    return value.toBool();
}

QJsonObject objectAt(const QJsonValue& value, const std::string& path) {
    if (!value.isObject()) refuse(path + ": " + described(value) + " is not an object");
    return value.toObject();
}

std::string presetList() {
    std::string list;
    // The first name gets an opening quote, later ones a comma before it, which gives a list such
    // as "a", "b".
    for (const StylePreset& preset : stylePresets()) list += (list.empty() ? "\"" : ", \"") + std::string(preset.name) + '"';
    return list;
}

MapSettings readKind(MapKind kind, const QJsonObject& object, const std::string& path) {
    // Values are layered: the kind's defaults, then the preset, then the single fields. A field
    // named in none of the later layers keeps its default.
    MapSettings settings = MapSettings::defaults(kind);
    // The preset first, so that the fields written beside it stand.
    if (const QJsonValue preset = object.value(QStringLiteral("preset")); !preset.isUndefined()) {
        const std::string presetPath = path + ".preset";
        if (!preset.isString()) refuse(presetPath + ": " + described(preset) + " is not a preset name");
        const int presetIndex = presetIndexForName(preset.toString().toStdString());
        // Index 0 means that no preset has this name, so real presets count from 1 and the lookup
        // below subtracts 1.
        if (presetIndex == 0) refuse(presetPath + ": unknown preset " + described(preset) + " (presets: " + presetList() + ")");
        applyPreset(stylePresets()[static_cast<std::size_t>(presetIndex - 1)], settings);
    }
    // QJsonObject goes through its keys in sorted order, not in the order of the file. A preset
    // applied inside this loop would overwrite the fields that sort before it.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() == QLatin1String("preset")) continue;
        const std::string fieldPath = path + '.' + shown(it.key());
        // The lookup uses the full key, while messages use the shortened one in fieldPath.
        const SettingField* field = findSettingField(it.key().toStdString());
        if (!field) refuse("unknown field " + quotedName(fieldPath));
        std::visit(
            [&](auto member) {
                // The member's type in the table decides which JSON type is accepted: a number for
                // a double, otherwise true or false.
                if constexpr (std::is_same_v<decltype(member), double MapSettings::*>) {
                    const double number = numberAt(it.value(), fieldPath);
                    // The limits are checked before the value is stored, so no setting out of its
                    // range gets into the result.
                    if (const auto refusal = settingRefusal(*field, number)) refuse(fieldPath + ": " + *refusal);
                    settings.*member = number;
                } else {
                    settings.*member = truthAt(it.value(), fieldPath);
                }
            },
            field->member);
    }
    return settings;
}

ExportOptions readExport(const QJsonObject& object) {
    // Starts from the default options; keys the object does not have leave them as they are.
    ExportOptions options;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string path = "export." + shown(it.key());
        // The export options go by their members' names: every row of the table, a new one too.
        const ExportOptionRow* found = findExportOption(it.key().toStdString());
        if (!found) refuse("unknown field " + quotedName(path));
        std::visit(
            [&](auto member) {
                using Value = std::remove_reference_t<decltype(options.*member)>;
                if constexpr (std::is_same_v<Value, std::string>) {
                    if (!it.value().isString()) refuse(path + ": " + described(it.value()) + " is not a text");
                    const std::string text = it.value().toString().toStdString();
                    // Only the presence of a refusal is used here. The message is built separately
                    // from the shortened text, so that a long or many-lined value still fits on
                    // one line.
                    if (exportTextRefusal(*found, text)) {
                        refuse(path + ": " + choiceRefusal(found->choiceOf, found->choices, shown(it.value().toString())));
                    }
                    options.*member = text;
                } else if constexpr (std::is_same_v<Value, bool>) {
                    options.*member = truthAt(it.value(), path);
                } else {
                    const double number = numberAt(it.value(), path);
                    // The limits come from the option's row, so a changed range in the table
                    // applies to reading without a change here.
                    if (!inRange(number, found->min, found->max)) {
                        refuse(path + ": " + numberText(number) + " is not " + rangeText(found->min, found->max));
                    }
                    options.*member = number;
                }
            },
            found->member);
    }
    // The source's name is not known here; problems that do not depend on it are refused now.
    if (const auto problem = namePatternProblem(options.namePattern, "source")) refuse("export.namePattern: " + *problem);
    return options;
}

SourceSettings readSource(const QJsonObject& object) {
    SourceSettings source;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string path = "source." + shown(it.key());
        const SourceSettingRow* row = findSourceSetting(it.key().toStdString());
        if (!row) refuse("unknown field " + quotedName(path));
        std::visit(
            [&](auto member) {
                if constexpr (std::is_same_v<decltype(member), double SourceSettings::*>) {
                    const double number = numberAt(it.value(), path);
                    if (const auto refusal = sourceSettingRefusal(*row, number)) refuse(path + ": " + *refusal);
                    source.*member = number;
                } else if constexpr (std::is_same_v<decltype(member), SourceKind SourceSettings::*>) {
                    if (!it.value().isString()) refuse(path + ": " + described(it.value()) + " is not a text");
                    // The result holds either the kind or the reason it was refused. refuse() does
                    // not return, so std::get below finds the kind.
                    const auto kind = sourceKindOrRefusal(it.value().toString().toStdString());
                    if (const auto* refusal = std::get_if<std::string>(&kind)) refuse(path + ": " + *refusal);
                    source.*member = std::get<SourceKind>(kind);
                } else {
                    source.*member = truthAt(it.value(), path);
                }
            },
            row->member);
    }
    return source;
}

}  // namespace

Recipe::Recipe() {
    // The defaults depend on the kind, so each entry is set on its own. readRecipe builds on this:
    // kinds that a file does not mention keep these values.
    for (MapKind kind : kAllMapKinds) (*this)[kind] = MapSettings::defaults(kind);
}

// A preset matches when applying it to a copy changes nothing, so fields it does not touch cannot
// prevent a match. The first match in list order wins, and a null pointer means that none fits.
const StylePreset* matchingPreset(const MapSettings& settings) {
    for (const StylePreset& preset : stylePresets()) {
        MapSettings withPreset = settings;
        applyPreset(preset, withPreset);
        if (withPreset == settings) return &preset;
    }
    return nullptr;
}

std::string recipeJson(const Recipe& recipe) {
    std::string out;
    ObjectWriter root(out, 0);
    root.member("format", jsonString(kRecipeFormat));
    root.member("version", std::to_string(kRecipeVersion));
    ObjectWriter maps = root.nested("maps");
    for (MapKind kind : kAllMapKinds) {
        const MapSettings& settings = recipe[kind];
        ObjectWriter entry = maps.nested(name(kind));
        // The name is written beside the fields and does not replace them. On reading, the fields
        // that are written override the preset.
        if (const StylePreset* preset = matchingPreset(settings)) entry.member("preset", jsonString(preset->name));
        for (const SettingField& field : settingFields()) {
            std::visit(
                [&](auto member) {
                    if constexpr (std::is_same_v<decltype(member), double MapSettings::*>) {
                        entry.member(field.name, jsonNumber(settings.*member, field.name));
                    } else if (settings.*member || !field.namedOnlyWhenOn) {
                        // A switch that is named only when on vanishes from the text when off.
                        // Reading then falls back on the default or the preset, so such a switch
                        // must be off there, or the recipe would change on its way through a file.
                        entry.member(field.name, jsonTruth(settings.*member));
                    }
                },
                field.member);
        }
        // Closed before the next kind is opened, because the writers share one string and the
        // braces follow the order of the calls.
        entry.close();
    }
    maps.close();
    ObjectWriter exports = root.nested("export");
    for (const ExportOptionRow& row : exportOptionRows()) {
        std::visit(
            [&](auto member) {
                // The type is taken from the option itself, and a row with a further type would
                // end up in the number branch.
                const auto& value = recipe.exportOptions.*member;
                using Value = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<Value, std::string>) exports.member(row.name, jsonString(value));
                else if constexpr (std::is_same_v<Value, bool>) exports.member(row.name, jsonTruth(value));
                else exports.member(row.name, jsonNumber(value, row.name));
            },
            row.member);
    }
    exports.close();
    // Left out when equal to the defaults, which is what reading assumes for a missing section.
    // One differing value brings in the whole section with all its rows.
    if (recipe.source != SourceSettings{}) {
        ObjectWriter source = root.nested("source");
        for (const SourceSettingRow& row : sourceSettingRows()) {
            std::visit(
                [&](auto member) {
                    const auto& value = recipe.source.*member;
                    using Value = std::decay_t<decltype(value)>;
                    if constexpr (std::is_same_v<Value, bool>) source.member(row.name, jsonTruth(value));
                    else if constexpr (std::is_same_v<Value, SourceKind>) source.member(row.name, jsonString(name(value)));
                    else source.member(row.name, jsonNumber(value, row.name));
                },
                row.member);
        }
        source.close();
    }
    // The root closes last, after each section has closed, and the text ends with a line break.
    root.close();
    return out + '\n';
}

Recipe readRecipe(std::string_view json) {
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())), &error);
    // Parsing errors are reported first, as the document is of no use after one; the offset tells
    // where Qt stopped.
    if (error.error != QJsonParseError::NoError) {
        refuse("not JSON: " + error.errorString().toStdString() + " at character " + std::to_string(error.offset));
    }
    if (!document.isObject()) refuse("not a recipe: the text is no JSON object");
    const QJsonObject root = document.object();

    const QJsonValue format = root.value(QStringLiteral("format"));
    // The format is checked before the version, so that some other JSON file is reported as no
    // recipe and not as one of a wrong version.
    if (format.isUndefined()) refuse("not a recipe: \"format\" is missing");
    // toString() gives an empty text for a value of another type; the message still names what was
    // found, through described().
    if (format.toString().toStdString() != kRecipeFormat) {
        refuse("not a recipe: format " + described(format) + " is not \"" + std::string(kRecipeFormat) + '"');
    }
    const QJsonValue version = root.value(QStringLiteral("version"));
    if (version.isUndefined()) refuse("\"version\" is missing");
    if (!version.isDouble()) refuse("version " + described(version) + " is not a number");
    // Compared as a double, so that a version with a fraction is not cut to a whole number and
    // accepted.
    if (version.toDouble() != kRecipeVersion) {
        refuse("version " + described(version) + " is not supported (this program reads version " +
               std::to_string(kRecipeVersion) + ")");
    }

    // Starts as a complete recipe of defaults, and the sections found below replace parts of it.
    // An object with just a format and a version is therefore a valid recipe.
    Recipe recipe;
    for (auto it = root.begin(); it != root.end(); ++it) {
        const std::string key = it.key().toStdString();
        // Both were checked above; without this line they would be refused as unknown fields.
        if (key == "format" || key == "version") continue;
        if (key == "maps") {
            const QJsonObject maps = objectAt(it.value(), "maps");
            for (auto entry = maps.begin(); entry != maps.end(); ++entry) {
                const std::string path = "maps." + shown(entry.key());
                const auto kind = mapKindFromName(entry.key().toStdString());
                // A misspelt kind is refused and not skipped, as its settings would otherwise fall
                // back to defaults without notice.
                if (!kind) refuse("unknown field " + quotedName(path));
                // Replaces the whole entry with what readKind built from the kind's defaults.
                recipe[*kind] = readKind(*kind, objectAt(entry.value(), path), path);
            }
        } else if (key == "export") {
            recipe.exportOptions = readExport(objectAt(it.value(), "export"));
        } else if (key == "source") {
            recipe.source = readSource(objectAt(it.value(), "source"));
        } else {
            // Any other key at the top level ends the reading. The recipe is returned only once
            // the loop has passed, so a caller never gets a half-read one.
            refuse("unknown field " + quotedName(shown(it.key())));
        }
    }
    return recipe;
}

}  // namespace corvane
