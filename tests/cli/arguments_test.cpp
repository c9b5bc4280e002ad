/*
 * Checks the command-line layer in process, without starting the program or reading an image:
 * numbers, arguments, target folders, shards, and the wording of durations and summaries. Parser
 * tests hand a QStringList to parseArguments and compare the options it returns with values built
 * by hand or through applyPreset and settingsFor. Mistakes are expected as UsageError, for the
 * source flags down to the exact message. The tests share no state, so their order does not
 * matter.
 */
#include "cli/argument_parser.h"
#include "cli/batch_report.h"
#include "cli/shard.h"
#include "cli/c_number.h"
#include "cli/help_text.h"
#include "cli/output_layout.h"
#include "pipeline/export_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace corvane::cli {
namespace {

// The whole text has to be one number: a leading space, a trailing letter or a decimal comma is
// refused. 0x1p3 is hexadecimal floating point, 1 × 2^3 = 8. 1e999 is too large for a double and
// is refused instead of becoming infinity.
TEST(CliNumber, AcceptsWholeFiniteCNumbersOnly) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"3", 3.0},     {"-0.5", -0.5},      {"+2", 2.0},         {".5", 0.5},         {"5.", 5.0},
        {"1e-3", 1e-3}, {"0x1p3", 8.0},      {"3x", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt},
        {"-inf", std::nullopt}, {"1e999", std::nullopt}, {"", std::nullopt}, {" 3", std::nullopt}, {"3 ", std::nullopt},
        {"3,5", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        // Comparing optionals covers both outcomes in one check, since nullopt stands for a
        // refusal. Exact equality is meant: the text and the literal must give the same double.
        EXPECT_EQ(parseCNumber(text), expected) << '"' << text << '"';
    }
}

// The list holds the arguments alone, with no program name in front.
QStringList words(const std::vector<const char*>& list) {
    QStringList out;
    for (const char* word : list) out << QString::fromUtf8(word);
    return out;
}

// The kinds typed are normal, ao, normal and the result is ao, normal, so neither typing order nor
// repetition counts. For --out and --preset the last one given wins. After "--" the word -q is an
// input, which is why quiet stays false.
TEST(CliArguments, KindsFollowTheFixedOrderOnceEachAndAssignmentsKeepTheirs) {
    const ParsedArguments parsed = parseArguments(words({"-k", "normal", "in.png", "--kind=ao", "-knormal", "--set",
                                                         "blurRadius=3", "--set=seamless=false", "--set", "blurRadius=0x1p1",
                                                         "-o", "first", "--out=maps", "--preset", "Soft", "--preset",
                                                         "Wood / fabric", "--", "-q"}));
    const BakeOptions& o = parsed.options;
    EXPECT_EQ(parsed.action, Action::bake);
    EXPECT_EQ(o.kinds, (std::vector<MapKind>{MapKind::ao, MapKind::normal}));
    EXPECT_EQ(o.inputs, words({"in.png", "-q"}));
    EXPECT_EQ(o.outDir, QStringLiteral("maps"));
    // Fatal on null, because the lines below dereference the preset.
    ASSERT_NE(o.preset, nullptr);
    EXPECT_EQ(o.preset->name, "Wood / fabric");
    EXPECT_FALSE(o.quiet);

    // Preset first, then each assignment in order: the last blurRadius wins.
    const MapSettings s = settingsFor(MapKind::normal, o);
    // The expected settings are built step by step without the parser: defaults, preset, then
    // assignments. 0x1p1 is 1 × 2^1 = 2 and replaces the 3 given earlier.
    MapSettings expected = MapSettings::defaults(MapKind::normal);
    applyPreset(*o.preset, expected);
    expected.seamless = false;
    expected.blurRadius = 2.0;
    EXPECT_EQ(s, expected);
}

// A lone "-" counts as an input and not as an option. Help and version need no input, and version
// stays the action when one is given.
TEST(CliArguments, DefaultsToAllKindsInTheCurrentFolder) {
    const BakeOptions o = parseArguments(words({"a.png", "-"})).options;
    EXPECT_EQ(o.kinds, std::vector<MapKind>(kAllMapKinds.begin(), kAllMapKinds.end()));
    EXPECT_EQ(o.outDir, QStringLiteral("."));
    EXPECT_EQ(o.inputs, words({"a.png", "-"}));
    EXPECT_EQ(parseArguments(words({"--help"})).action, Action::help);
    EXPECT_EQ(parseArguments(words({"--version", "x.png"})).action, Action::version);
}

// The table is the command line's only list of export options: each row is
// a flag of its own (with its help) or the value of another row's flag, and
// giving it on the command line changes exactly its member.
TEST(CliArguments, EveryExportOptionRowIsReachedFromTheCommandLine) {
    const QString help = helpText();
    for (const ExportOptionRow& row : exportOptionRows()) {
        SCOPED_TRACE(std::string(row.name));
        QStringList arguments;
        // Starts from the defaults for each row, so the comparison at the end also fails if a flag
        // touches a member it should leave alone.
        ExportOptions expected;
        if (const auto text = std::get_if<std::string ExportOptions::*>(&row.member)) {
            // Any text, or the last of its choices; a repeatable flag once for each part of it.
            const std::string value = row.choices.empty() ? "x{map}" : std::string(row.choices.back().value);
            // A repeatable flag takes one part at a time: the value "a,b" is passed as --flag a
            // --flag b, and the member must then hold "a,b" again.
            const QStringList parts = row.repeatable ? QString::fromStdString(value).split(u',') : QStringList{QString::fromStdString(value)};
            for (const QString& part : parts) arguments << QStringLiteral("--%1").arg(QString::fromUtf8(row.flag.data(), row.flag.size())) << part;
            expected.*(*text) = value;
            // Giving this flag also sets a second text row to a fixed value, so the expectation
            // needs both members.
            if (!row.impliesRow.empty()) {
                expected.*std::get<std::string ExportOptions::*>(findExportOption(row.impliesRow)->member) = std::string(row.impliesValue);
            }
        } else if (const auto truth = std::get_if<bool ExportOptions::*>(&row.member)) {
            // A switch of its own flag, or the word "all" after the truth row that owns it.
            const auto owner = std::find_if(exportOptionRows().begin(), exportOptionRows().end(),
                                            [&](const ExportOptionRow& r) { return r.valueRow == row.name; });
            if (row.flag.empty()) {
                ASSERT_NE(owner, exportOptionRows().end()) << "no flag sets " << row.name;
                arguments << QStringLiteral("--%1=all").arg(QString::fromUtf8(owner->flag.data(), owner->flag.size()));
                // The word "all" sets two members: the owner's switch and the row looked at here.
                expected.*std::get<bool ExportOptions::*>(owner->member) = true;
            } else {
                arguments << QStringLiteral("--%1").arg(QString::fromUtf8(row.flag.data(), row.flag.size()));
            }
            expected.*(*truth) = true;
        } else {
            // A number: its own flag, or the optional value of the truth row that owns it.
            const auto owner = std::find_if(exportOptionRows().begin(), exportOptionRows().end(),
                                            [&](const ExportOptionRow& r) { return r.valueRow == row.name; });
            // A row with its own flag uses it; otherwise the flag of the row that names it in
            // valueRow is taken. With neither, the name stays empty and the next check stops the
            // test.
            const std::string_view flag = row.flag.empty() && owner != exportOptionRows().end() ? owner->flag : row.flag;
            ASSERT_FALSE(flag.empty()) << "no flag sets it";
            arguments << QStringLiteral("--%1=%2").arg(QString::fromUtf8(flag.data(), flag.size())).arg(row.max);
            expected.*std::get<double ExportOptions::*>(row.member) = row.max;
            // A value attached to a switch turns the switch on as well.
            if (owner != exportOptionRows().end()) expected.*std::get<bool ExportOptions::*>(owner->member) = true;
        }
        if (!row.flag.empty()) {
            // Cuts an attached value off, so --flag=3 is looked up as --flag. The space added in
            // the search keeps a flag from being found inside a longer one that begins with it.
            const QString flag = arguments.front().section(u'=', 0, 0);
            EXPECT_TRUE(help.contains(flag + u' ')) << flag.toStdString() << " is not in the help";
        }
        arguments << QStringLiteral("in.png");
        EXPECT_EQ(parseArguments(arguments).options.exportOptions, expected) << arguments.join(u' ').toStdString();
    }
}

// The source flags: a switch with an attached width, a number after its flag;
// mistakes refused with the range.
TEST(CliArguments, SourceFlagsSetTheSourceSettings) {
    struct Case {
        std::vector<const char*> arguments;
        // In order: whether the source is made tileable, the blend width, which is 0.15 when none
        // is given, and the de-light strength.
        SourceSettings expected;
        QStringList inputs;
    };
    const Case cases[] = {
        {{"a.png"}, {}, {"a.png"}},
        {{"--make-tileable", "a.png"}, {true, 0.15, 0}, {"a.png"}},
        {{"--make-tileable=0.3", "a.png"}, {true, 0.3, 0}, {"a.png"}},
        // Only the attached form takes the width: a following word stays an input.
        {{"--make-tileable", "0.3"}, {true, 0.15, 0}, {"0.3"}},
        {{"--delight", "0.5", "a.png"}, {false, 0.15, 0.5}, {"a.png"}},
        {{"--delight=1", "--make-tileable=0.02", "a.png"}, {true, 0.02, 1}, {"a.png"}},
    };
    for (const Case& c : cases) {
        const BakeOptions options = parseArguments(words(c.arguments)).options;
        EXPECT_EQ(options.source, c.expected) << words(c.arguments).join(u' ').toStdString();
        EXPECT_EQ(options.inputs, c.inputs);
        // The recipe has to carry the same source settings as the options, or a saved recipe would
        // bake another source.
        EXPECT_EQ(recipeOf(options).source, c.expected);
    }
    // An attached but empty width is a mistake, unlike the bare switch, which takes 0.15.
    const std::pair<std::vector<const char*>, const char*> refused[] = {
        {{"--make-tileable=0.6", "a.png"}, "--make-tileable expects a number from 0.02 to 0.5, got '0.6'"},
        {{"--make-tileable=", "a.png"}, "--make-tileable expects a number from 0.02 to 0.5, got ''"},
        {{"--delight", "1.5", "a.png"}, "--delight expects a number from 0 to 1, got '1.5'"},
        {{"--delight", "nan", "a.png"}, "--delight expects a number from 0 to 1, got 'nan'"},
        {{"a.png", "--delight"}, "option --delight needs a value"},
    };
    for (const auto& [arguments, message] : refused) {
        try {
            parseArguments(words(arguments));
            // Reached only when nothing was thrown, so an accepted mistake fails here.
            ADD_FAILURE() << message;
        } catch (const UsageError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
    const QString help = helpText();
    EXPECT_TRUE(help.contains(QStringLiteral("--make-tileable[=WIDTH]")));
    EXPECT_TRUE(help.contains(QStringLiteral("--delight STRENGTH")));
}

TEST(CliLayout, SeveralInputsGetSubfoldersThatMustNotCoincide) {
    const auto one = planTargets(words({"dir/brick.v2.png"}), QStringLiteral("out"));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].folder, QStringLiteral("out"));

    // Only the last extension is dropped, so brick.v2.png gives brick.v2. Nothing stands before
    // the dot in .png, and its folder becomes png.
    const auto two = planTargets(words({"dir/brick.v2.png", "wood.jpg", ".png"}), QStringLiteral("out"));
    ASSERT_EQ(two.size(), 3u);
    EXPECT_EQ(two[0].folder, QStringLiteral("out/brick.v2"));
    EXPECT_EQ(two[1].folder, QStringLiteral("out/wood"));
    EXPECT_EQ(two[2].folder, QStringLiteral("out/png"));  // as the window names its maps

    // Case-insensitive file systems would merge these two.
    EXPECT_THROW(planTargets(words({"a/Brick.png", "b/brick.jpg"}), QStringLiteral("out")), UsageError);
}

TEST(CliShard, ReadsIndexOverCountAndSplitsEvenlyByName) {
    // The index counts from 0, so 6/7 is the last of seven shards and 2/2 is out of range. Signs,
    // spaces, hexadecimal and non-ASCII digits are refused, as is 2147483648, one more than a
    // 32-bit int holds.
    EXPECT_EQ(parseShard(QStringLiteral("0/1")).count, 1);
    EXPECT_EQ(parseShard(QStringLiteral("6/7")).index, 6);
    for (const char* bad : {"", "/", "1/", "/2", "2/2", "-1/2", "+1/2", "1/0", " 1/2", "1/2 ", "1/2/3", "a/b", "0x1/2",
                            "0/2147483648", "١/٢"}) {
        EXPECT_THROW(parseShard(QString::fromUtf8(bad)), UsageError) << bad;
    }
    // Names alone decide: the same name in another folder falls in the same shard.
    const Shard shard{1, 4};
    EXPECT_EQ(inShard(QStringLiteral("/mnt/a/brick.png"), shard), inShard(QStringLiteral("brick.png"), shard));
    std::array<int, 4> counts{};
    for (int i = 0; i < 4000; ++i) {
        // Each name is offered to all four shards; the bool adds 1 where it belongs.
        for (int s = 0; s < 4; ++s) counts[static_cast<std::size_t>(s)] += inShard(QStringLiteral("t%1.png").arg(i), Shard{s, 4});
    }
    // An even split gives 1000 each. A random one would stray by about 27 (the root of 4000 × 1/4
    // × 3/4), so 120 leaves more than four times that.
    for (int count : counts) EXPECT_NEAR(count, 1000, 120);
    // A name that fell in no shard, or in two, would move this sum.
    EXPECT_EQ(counts[0] + counts[1] + counts[2] + counts[3], 4000);
}

TEST(CliReport, DurationsAndTheSummaryReadAsPeopleWriteThem) {
    struct Case {
        double seconds;
        const char* text;
    };
    // 59.996 would round to 60.00 s, so it is written as a minute. 3719 s is 61.98 minutes,
    // rounded to 62, hence 1 h 02 min. A negative time is shown as zero.
    for (const Case& c : {Case{0.414, "0.41 s"}, Case{59.99, "59.99 s"}, Case{59.996, "1 min 00 s"}, Case{185, "3 min 05 s"},
                          Case{3719, "1 h 02 min"}, Case{-1, "0.00 s"}}) {
        EXPECT_EQ(durationText(c.seconds), c.text) << c.seconds;
    }
    // Untouched outcomes count as baked: 10,000 less 2 failures is 9,998. The line break in the
    // first failed name is written as \n, which keeps the summary on one line.
    std::vector<InputOutcome> outcomes(10000);
    outcomes[17].status = InputStatus::failed;
    outcomes[17].input = QStringLiteral("a\nb.png");
    outcomes[90].status = InputStatus::failed;
    outcomes[90].input = QStringLiteral("c.png");
    EXPECT_EQ(summaryLine(outcomes, 3719), "Baked 9,998 of 10,000 inputs in 1 h 02 min; 2 failed: a\\nb.png, c.png");
    // Entries 0 to 10 add 11 failures to the 2 above, making 13, and one entry is up to date:
    // 10,000 − 13 − 1 = 9,986. With this many failures the names are left out.
    for (int i = 0; i < 11; ++i) outcomes[static_cast<std::size_t>(i)].status = InputStatus::failed;
    outcomes[20].status = InputStatus::upToDate;
    EXPECT_EQ(summaryLine(outcomes, 2), "Baked 9,986 of 10,000 inputs in 2.00 s; 1 up to date; 13 failed");
}

}  // namespace
}  // namespace corvane::cli
