/*
 * Turns a recipe into the command-line words that reproduce it, and joins words into a line a
 * shell can split again. The settings tables drive the output: each row holds a pointer to a
 * member, and std::visit picks the form of the word by that member's type. Values equal to their
 * defaults are mostly left out, so the words rely on the reader starting from the same defaults.
 * Quoting happens in shellCommand alone; the words from recipeArguments are raw.
 */
#include "recipe/command_line.h"

#include "pipeline/number_text.h"
#include "pipeline/value_kinds.h"

#include <type_traits>
#include <variant>

namespace corvane {

namespace {

// Characters outside this list make shellWord quote the whole word, so one may be added here only
// if the shell gives it no special meaning. The ranges are spelled out, which keeps the locale out
// of it and gets non-ASCII bytes quoted.
bool isPlain(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::string_view("-_./=:+@%").find(c) != std::string_view::npos;
}

std::string shellWord(const std::string& word) {
    // An empty word has to be written as a pair of quotes, or the shell would drop it.
    bool plain = !word.empty();
    for (const char c : word) plain = plain && isPlain(c);
    if (plain) return word;
    std::string quoted = "'";
    for (const char c : word) {
        // Nothing can be escaped inside single quotes, so the quoted part is interrupted: it's
        // becomes 'it'\''s'.
        if (c == '\'') quoted += "'\\''";  // close, an escaped quote, reopen
        else quoted += c;
    }
    return quoted + '\'';
}

}  // namespace

std::vector<std::string> recipeArguments(const Recipe& recipe) {
    std::vector<std::string> words;
    for (MapKind kind : kAllMapKinds) {
        const MapSettings& settings = recipe[kind];
        const MapSettings defaults = MapSettings::defaults(kind);
        for (const SettingField& field : settingFields()) {
            std::visit(
                [&](auto member) {
                    // This leaves the lambda, not the function: the loop goes on with the next
                    // field.
                    if (settings.*member == defaults.*member) return;
                    std::string value;
                    if constexpr (std::is_same_v<decltype(member), double MapSettings::*>) value = shortestText(settings.*member);
                    else value = switchText(settings.*member);
                    words.push_back("--set");
                    words.push_back(std::string(name(kind)) + '.' + std::string(field.name) + '=' + value);
                },
                field.member);
        }
    }
    for (const SourceSettingRow& row : sourceSettingRows()) {
        if (row.flag.empty()) continue;  // a value another row's flag carries
        const std::string flag = "--" + std::string(row.flag);
        std::visit(
            [&](auto member) {
                if constexpr (std::is_same_v<decltype(member), bool SourceSettings::*>) {
                    // A switch is written when it is on, without a comparison with its default.
                    if (!(recipe.source.*member)) return;
                    const SourceSettingRow* value = row.valueRow.empty() ? nullptr : findSourceSetting(row.valueRow);
                    // The number from the row named by valueRow travels with the switch, even when
                    // it equals its default. That row must hold a double, as std::get throws for
                    // another type.
                    if (value) words.push_back(flag + '=' + shortestText(recipe.source.*std::get<double SourceSettings::*>(value->member)));
                    else words.push_back(flag);
                } else if constexpr (std::is_same_v<decltype(member), SourceKind SourceSettings::*>) {
                    if (recipe.source.*member == SourceSettings{}.*member) return;
                    words.push_back(flag + '=' + std::string(name(recipe.source.*member)));
                } else {
                    if (recipe.source.*member == SourceSettings{}.*member) return;
                    words.push_back(flag + '=' + shortestText(recipe.source.*member));
                }
            },
            row.member);
    }
    const ExportOptions& options = recipe.exportOptions;
    const ExportOptions defaults;
    for (const ExportOptionRow& row : exportOptionRows()) {
        if (row.flag.empty()) continue;  // a value another row's flag carries
        const std::string flag = "--" + std::string(row.flag);
        std::visit(
            [&](auto member) {
                using Value = std::decay_t<decltype(options.*member)>;
                if constexpr (std::is_same_v<Value, bool>) {
                    if (!(options.*member)) return;
                    // The attached form: a bare flag would take a following number as its value.
                    const ExportOptionRow* value = row.valueRow.empty() ? nullptr : findExportOption(row.valueRow);
                    // Three forms are possible: a bare flag without a value row; for a true or
                    // false value row, "=all" when it is on and the bare flag when off; otherwise
                    // the number attached with an equals sign.
                    if (!value) words.push_back(flag);
                    else if (const auto truth = std::get_if<bool ExportOptions::*>(&value->member)) words.push_back(options.*(*truth) ? flag + "=all" : flag);
                    else words.push_back(flag + '=' + shortestText(options.*std::get<double ExportOptions::*>(value->member)));
                } else if constexpr (std::is_same_v<Value, std::string>) {
                    if (options.*member == defaults.*member) return;
                    // A repeatable flag once per value: "--material gltf --material usd".
                    const std::string& value = options.*member;
                    // For "gltf,usd" the first round takes 0 to 4 and moves to 5, the second takes
                    // 5 to 8 and moves to 9, past the size of 8. The test is <= so that an empty
                    // value still yields the flag and an empty word. A row that is not repeatable
                    // keeps its commas in one word.
                    for (std::size_t from = 0; from <= value.size();) {
                        const std::size_t comma = row.repeatable ? value.find(',', from) : std::string::npos;
                        const std::size_t to = comma == std::string::npos ? value.size() : comma;
                        words.push_back(flag);
                        words.push_back(value.substr(from, to - from));
                        from = to + 1;
                    }
                } else {
                    if (options.*member == defaults.*member) return;
                    words.push_back(flag + '=' + shortestText(options.*member));
                }
            },
            row.member);
    }
    return words;
}

std::string shellCommand(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        // shellWord never returns an empty text, so the line is empty just before the first word
        // and no separator gets lost.
        if (!line.empty()) line += ' ';
        line += shellWord(word);
    }
    return line;
}

}  // namespace corvane
