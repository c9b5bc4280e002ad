// Recipes: the JSON text round-trips every double to the bit, refuses what it
// cannot use with one line naming the field, and the command line made from
// a recipe gives corvane-bake the same settings.
#include "cli/argument_parser.h"
#include "pipeline/number_text.h"
#include "recipe/command_line.h"
#include "recipe/recipe.h"
#include "recipe/recipe_file.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>

namespace corvane {
namespace {

// A recipe far from the defaults, with values no slider step gives.
Recipe tunedRecipe() {
    // Two tests share this recipe: one sends it through the JSON text, the other through the
    // command line. A value set here has to survive both ways, so it must be one that readRecipe
    // and parseArguments accept.
    Recipe recipe;
    recipe[MapKind::ao].searchRadius = 40.973152995109558;
    // The sum is 0.30000000000000004, not 0.3, so a writer that rounds to 15 or 16 digits loses
    // the last bit and the round trip fails.
    recipe[MapKind::ao].heightStrength = 0.1 + 0.2;
    recipe[MapKind::normal].directXGreen = true;
    recipe[MapKind::normal].slopeStrength = 5e-324;  // the smallest subnormal
    recipe[MapKind::height].midtoneGamma = 0.1 + 0.7;
    recipe[MapKind::bump].whitePoint = 1.0 / 3.0;
    // The largest finite double: text rounded upwards here would read back as infinity.
    recipe[MapKind::roughness].contrast = 1.7976931348623157e308;
    recipe[MapKind::cavity].seamless = false;
    applyPreset(stylePresets()[3], recipe[MapKind::cavity]);
    // Both kinds of quote and a letter outside ASCII are in the pattern, so JSON escaping, shell
    // quoting and UTF-8 are all put to the test by one value.
    recipe.exportOptions.namePattern = "{source}_\"{suffix}\"'é";
    recipe.exportOptions.orm = true;
    recipe.exportOptions.baseColour = true;
    recipe.exportOptions.metalness = 0.15;
    recipe.exportOptions.compression = "fast";
    recipe.exportOptions.maskMap = true;
    recipe.exportOptions.maskMetalness = 0.1 + 0.2;
    recipe.exportOptions.materials = "gltf,usd";  // two flags on the command line
    recipe.exportOptions.depth16 = true;
    recipe.exportOptions.depth16All = true;
    recipe[MapKind::ao].referenceQuality = true;
    recipe.source.makeTileable = true;
    recipe.source.blendWidth = 0.1 + 0.2;
    recipe.source.delight = 1.0 / 3.0;
    recipe.source.kind = SourceKind::normalDx;
    return recipe;
}

// Numbers are compared by bit pattern because == takes 0.0 and -0.0 for equal and would let a lost
// sign pass. The remaining fields are left to the == at the end.
bool sameBits(const MapSettings& a, const MapSettings& b) {
    for (const SettingField& field : settingFields()) {
        // This has to come before std::get, which throws when the field's member pointer is not
        // one to a double.
        if (!field.isNumber()) continue;
        const auto member = std::get<double MapSettings::*>(field.member);
        if (std::bit_cast<std::uint64_t>(a.*member) != std::bit_cast<std::uint64_t>(b.*member)) return false;
    }
    return a == b;
}

// Each recipe is written with recipeJson and read back with readRecipe. Beside the round trip, the
// test pins the exact text of the optional parts, spacing and field order included, so a change of
// layout shows up here too.
TEST(Recipe, EveryDoubleAndTextReadsBackToTheBit) {
    const Recipe tuned = tunedRecipe();
    const Recipe back = readRecipe(recipeJson(tuned));
    for (MapKind kind : kAllMapKinds) EXPECT_TRUE(sameBits(back[kind], tuned[kind])) << name(kind);
    EXPECT_EQ(back.exportOptions, tuned.exportOptions);
    EXPECT_EQ(back.source, tuned.source);
    // Reference quality is named only while on, so maps baked without it carry the text they always did.
    EXPECT_EQ(recipeJson(Recipe()).find("referenceQuality"), std::string::npos);
    Recipe reference;
    reference[MapKind::ao].referenceQuality = true;
    // The search covers the line break and indentation, so "referenceQuality" has to follow
    // "seamless" directly.
    EXPECT_NE(recipeJson(reference).find("\"seamless\": true,\n      \"referenceQuality\": true"), std::string::npos)
        << recipeJson(reference);
    EXPECT_EQ(readRecipe(recipeJson(reference)), reference);
    // With every source step off the text has no "source" section, as before the steps existed.
    EXPECT_EQ(recipeJson(Recipe()).find("\"source\""), std::string::npos);
    Recipe delitOnly;
    delitOnly.source.delight = 0.25;
    // One step that differs from its default brings out the whole section: only delight was set,
    // yet the other three fields are written with their defaults.
    EXPECT_NE(recipeJson(delitOnly).find("\"source\": {\n    \"makeTileable\": false,\n    \"blendWidth\": 0.15,\n    \"delight\": 0.25,\n    \"kind\": \"image\"\n  }"),
              std::string::npos)
        << recipeJson(delitOnly);
    EXPECT_EQ(readRecipe(recipeJson(delitOnly)), delitOnly);
    // JSON as Qt reads it has no negative zero; -0 comes back as the 0 every bake treats alike.
    Recipe negativeZero;
    // Compared with ==, for which 0.0 and -0.0 are equal; sameBits would refuse this pair.
    negativeZero[MapKind::height].blackPoint = -0.0;
    EXPECT_EQ(readRecipe(recipeJson(negativeZero)), negativeZero);

    // Random bit patterns across the whole finite range, and random values in the panel's ranges.
    std::mt19937_64 rng(20);
    std::uniform_real_distribution<double> panel(0, 64);
    for (int i = 0; i < 4000; ++i) {
        // Odd rounds draw from 0 to 64, even rounds take 64 random bits as a double, which reaches
        // subnormals, huge values and negative ones. The generator's seed is fixed, so a failing
        // value comes up again in the next run.
        double value = i % 2 ? panel(rng) : std::bit_cast<double>(rng());
        // About one random pattern in 2048 has all exponent bits set and is an infinity or a NaN,
        // for which JSON has no number.
        if (!std::isfinite(value)) continue;
        Recipe recipe;
        // The field used here must be one that readRecipe takes without a range check. With
        // blurRadius, values above 256 would be refused and the loop would end in an exception.
        recipe[MapKind::bump].detailScale = value;
        const double read = readRecipe(recipeJson(recipe))[MapKind::bump].detailScale;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(value)) << shortestText(value);
    }
}

TEST(Recipe, NamesTheStillHeldPresetAndAppliesAPresetBeforeTheFieldsBesideIt) {
    Recipe recipe;
    // The tests rely on the order of stylePresets(): 0 is "Soft", 1 is "Balanced" and 2 is "Deep
    // detail". Reordering the presets breaks the names expected below.
    applyPreset(stylePresets()[0], recipe[MapKind::ao]);
    applyPreset(stylePresets()[1], recipe[MapKind::height]);
    recipe[MapKind::height].blurRadius = 2.5;  // no longer "Balanced"
    const std::string json = recipeJson(recipe);
    // The preset has to be the first entry of its kind's section.
    EXPECT_NE(json.find("\"ao\": {\n      \"preset\": \"Soft\","), std::string::npos) << json;
    // One changed field is enough to drop the name. Keeping it would tell a reader of the file
    // that blurRadius is the preset's and not 2.5.
    EXPECT_EQ(json.find("\"Balanced\""), std::string::npos) << json;

    // Written by hand: what is left out takes its default; the preset, then the fields.
    const Recipe read = readRecipe(R"({"version": 1, "format": "corvane-recipe",
        "maps": {"cavity": {"contrast": 1.25, "preset": "Deep detail", "blurRadius": 0}}})");
    MapSettings expected = MapSettings::defaults(MapKind::cavity);
    // The same order as readRecipe must follow, whatever the order in the text: there "contrast"
    // stands before "preset", and 1.25 must still win over the preset's own contrast.
    applyPreset(stylePresets()[2], expected);
    expected.contrast = 1.25;
    expected.blurRadius = 0;
    EXPECT_EQ(read[MapKind::cavity], expected);
    EXPECT_EQ(read[MapKind::ao], MapSettings::defaults(MapKind::ao));
    EXPECT_EQ(read.exportOptions, ExportOptions());
}

// Every case pairs a recipe text with the start of the message it must give. Only the start is
// compared, so a case can stop where the rest is a parser's wording or a list of presets.
TEST(Recipe, RefusesWhatItCannotUseWithOneLineNamingTheField) {
    // The outer object is left open on purpose; each case that uses it adds one field and the
    // closing brace.
    const std::string head = R"({"format": "corvane-recipe", "version": 1, )";
    const std::pair<std::string, std::string> cases[] = {
        {R"({"format": "corvane-recipe", "version": 2})", "version 2 is not supported (this program reads version 1)"},
        {R"({"format": "corvane-recipe", "version": "1"})", R"(version "1" is not a number)"},
        {R"({"format": "corvane-recipe"})", R"("version" is missing)"},
        {R"({"version": 1})", R"(not a recipe: "format" is missing)"},
        {R"({"format": "other", "version": 1})", R"(not a recipe: format "other" is not "corvane-recipe")"},
        {"[1, 2]", "not a recipe: the text is no JSON object"},
        {R"({"format": "corvane-recipe", "version": 1,)", "not JSON: "},
        {head + R"("colour": 1})", R"(unknown field "colour")"},
        {head + R"("maps": {"albedo": {}}})", R"(unknown field "maps.albedo")"},
        {head + R"("maps": {"ao": {"searchRadiu": 3}}})", R"(unknown field "maps.ao.searchRadiu")"},
        {head + R"("maps": {"ao": {"searchRadius": "41"}}})", R"(maps.ao.searchRadius: "41" is not a number)"},
        {head + R"("maps": {"ao": {"searchRadius": null}}})", "maps.ao.searchRadius: null is not a number"},
        {head + R"("maps": {"ao": {"seamless": 1}}})", "maps.ao.seamless: 1 is not true or false"},
        {head + R"("maps": {"ao": {"blurRadius": 300}}})", "maps.ao.blurRadius: blur radius 300 is larger than 256 px"},
        {head + R"("maps": {"ao": {"preset": "Hard"}}})", R"(maps.ao.preset: unknown preset "Hard" (presets: "Soft")"},
        {head + R"("maps": {"ao": 3}})", "maps.ao: 3 is not an object"},
        {head + R"("export": {"orm": "yes"}})", R"(export.orm: "yes" is not true or false)"},
        {head + R"("export": {"metalness": 1.5}})", "export.metalness: 1.5 is not from 0 to 1"},
        {head + R"("export": {"compression": "zip"}})", "export.compression: unknown compression 'zip' (balanced, fast, small)"},
        {head + R"("export": {"compression": 2}})", "export.compression: 2 is not a text"},
        {head + R"("export": {"fileFormat": "bmp"}})", "export.fileFormat: unknown file format 'bmp' (png, tga, tiff, exr)"},
        {head + R"("export": {"namePattern": "a/b"}})", "export.namePattern: "},
        {head + R"("export": {"zip": true}})", R"(unknown field "export.zip")"},
        {head + R"("source": {"makeTileable": 1}})", "source.makeTileable: 1 is not true or false"},
        {head + R"("source": {"blendWidth": 0.6}})", "source.blendWidth: 0.6 is not from 0.02 to 0.5"},
        {head + R"("source": {"delight": -0.1}})", "source.delight: -0.1 is not from 0 to 1"},
        {head + R"("source": {"delight": "1"}})", R"(source.delight: "1" is not a number)"},
        {head + R"("source": {"tileable": true}})", R"(unknown field "source.tileable")"},
        {head + R"("source": []})", "source: a list is not an object"},
        {head + R"("source": {"kind": "normal"}})", "source.kind: unknown source kind 'normal' (image, normal-gl, normal-dx)"},
        {head + R"("source": {"kind": 1}})", "source.kind: 1 is not a text"},
        {head + "\"ma\\nps\": 1}", "unknown field \"ma\xef\xbf\xbdps\""},
    };
    for (const auto& [json, reason] : cases) {
        SCOPED_TRACE(json);
        try {
            // A text that is taken without an exception falls through to the failure below, and an
            // exception of another type than RecipeError fails the test as well.
            readRecipe(json);
            ADD_FAILURE() << "accepted";
        } catch (const RecipeError& e) {
            const std::string message = e.what();
            // rfind with position 0 can match at the very start only, so this asks whether the
            // message begins with the reason.
            EXPECT_EQ(message.rfind(reason, 0), 0u) << message;
            // The last case depends on this: its field name holds a line break, which must appear
            // in the message as the replacement character U+FFFD.
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

// A value of megabytes is quoted in a few dozen characters (it was echoed
// whole: 20 MB on one line), and a file beyond any settings file's size is
// refused by its size before it is read (a sparse 3 GB file was read whole).
TEST(Recipe, AHugeValueIsQuotedShortAndAHugeFileIsRefusedUnread) {
    const std::string head = R"({"format": "corvane-recipe", "version": 1, "export": {"namePattern": ")";
    // An unknown placeholder followed by 10,485,760 letters. The expected quote keeps 40
    // characters of it, the 3 of "{x}" and 37 times "n", and then an ellipsis.
    const std::string pattern = "{x}" + std::string(10 << 20, 'n');
    try {
        readRecipe(head + pattern + "\"}}");
        ADD_FAILURE() << "accepted";
    } catch (const RecipeError& e) {
        EXPECT_EQ(std::string(e.what()), "export.namePattern: unknown placeholder in '{x}" + std::string(37, 'n') +
                                             "…' (placeholders: {source}, {map}, {suffix})");
    }
    QTemporaryDir dir;
    const QString sparse = dir.filePath(QStringLiteral("sparse.corvane.json"));
    {
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The cast comes before the shift because 3 << 30 is 3,221,225,472, more than a 32-bit int
        // holds. The message calls this 3.0 GB, so its units are steps of 1024.
        ASSERT_TRUE(file.resize(qint64{3} << 30));  // no bytes on disk
    }
    const QString justOver = dir.filePath(QStringLiteral("big.corvane.json"));
    {
        QFile file(justOver);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the limit must read as 1.1 MB: rounded to the nearest tenth it would be
        // "1.0 MB; at most 1.0 MB". The content is blanks only, so a reader that parsed it before
        // checking the size would give another message.
        file.write(QByteArray(kMostRecipeFileBytes + 1, ' '));
    }
    for (const auto& [path, reason] : {std::pair{sparse, "too large: 3.0 GB; at most 1.0 MB"}, std::pair{justOver, "too large: 1.1 MB; at most 1.0 MB"}}) {
        SCOPED_TRACE(path.toStdString());
        try {
            readRecipeFile(path);
            ADD_FAILURE() << "accepted";
        } catch (const RecipeError& e) {
            EXPECT_EQ(std::string(e.what()), reason);
        }
    }
}

// recipeArguments turns the recipe into words, and parseArguments must turn them back into equal
// settings. The same words then go through shellCommand and a shell, which must hand them over
// unchanged.
TEST(Recipe, TheCommandLineGivesCorvaneBakeTheSameSettingsAndExports) {
    Recipe recipe = tunedRecipe();
    recipe[MapKind::cavity].heightStrength = 0.35;  // a default of other kinds, not of cavity's
    const std::vector<std::string> words = recipeArguments(recipe);
    // Only what differs: one word pair per changed field, none for the unchanged kinds' fields.
    EXPECT_EQ(std::count(words.begin(), words.end(), "--set"), 13);
    // depth16 and depth16All are both on and share this one word.
    EXPECT_NE(std::find(words.begin(), words.end(), "--depth16=all"), words.end());
    EXPECT_NE(std::find(words.begin(), words.end(), "ao.searchRadius=" + shortestText(recipe[MapKind::ao].searchRadius)),
              words.end());
    EXPECT_NE(std::find(words.begin(), words.end(), "height.midtoneGamma=0.7999999999999999"), words.end());

    QStringList arguments;
    for (const std::string& word : words) arguments << QString::fromStdString(word);
    // The << appends to arguments itself, so "in.png" stays in the list and has to be cut off
    // again before the comparison with the shell's output. The parser needs it, as it refuses a
    // command line without an input.
    const cli::ParsedArguments parsed = cli::parseArguments(arguments << QStringLiteral("in.png"));
    for (MapKind kind : kAllMapKinds) EXPECT_TRUE(sameBits(cli::settingsFor(kind, parsed.options), recipe[kind])) << name(kind);
    EXPECT_EQ(parsed.options.exportOptions, recipe.exportOptions);
    EXPECT_EQ(parsed.options.source, recipe.source);

    // Through a real shell: quoting keeps every word, quotes and backslashes included.
    QProcess shell;
    // printf repeats its format for each word and so prints one per line. The comparison holds as
    // long as no word is empty or contains a line break.
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QString::fromStdString("printf '%s\\n' " + shellCommand(words))});
    ASSERT_TRUE(shell.waitForFinished(10000));
    const QStringList echoed = QString::fromUtf8(shell.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(echoed, arguments.mid(0, arguments.size() - 1));
}

// The expected settings are built by hand in the layering order, recipe, preset, then single
// fields, and compared with what settingsFor makes of the options.
TEST(Recipe, CommandLineLayersTheRecipeThenThePresetThenEachSetForItsKinds) {
    QTemporaryDir dir;
    Recipe base;
    base[MapKind::ao].aoIntensity = 2.75;
    base[MapKind::normal].blurRadius = 7;
    base.exportOptions.depth16 = true;
    base.exportOptions.namePattern = "{map}";
    const QString file = dir.filePath(QStringLiteral("tuned.corvane.json"));
    writeRecipeFile(file, base);

    // The options are given in the reverse of the order in which they take effect, --set first and
    // --settings last, so a parser that applied them as they come would let the recipe overwrite
    // both the preset and the single fields.
    const cli::BakeOptions options =
        cli::parseArguments({QStringLiteral("--set"), QStringLiteral("normal.blurRadius=3"), QStringLiteral("--set"),
                             QStringLiteral("searchRadius=9"), QStringLiteral("--preset"), QStringLiteral("Soft"),
                             QStringLiteral("--settings"), file, QStringLiteral("--name"), QStringLiteral("{source}_{suffix}"),
                             QStringLiteral("--save-settings"), dir.filePath(QStringLiteral("out.corvane.json"))})
            .options;
    EXPECT_TRUE(options.inputs.isEmpty()) << "--save-settings alone needs no input";
    MapSettings ao = base[MapKind::ao];
    applyPreset(stylePresets()[0], ao);
    // "searchRadius=9" names no kind and so reaches ao and normal alike, while
    // "normal.blurRadius=3" must leave ao's blur radius alone.
    ao.searchRadius = 9;
    EXPECT_EQ(cli::settingsFor(MapKind::ao, options), ao);
    MapSettings normal = base[MapKind::normal];
    applyPreset(stylePresets()[0], normal);
    // The recipe file says 7 and the preset is laid over it, but the --set has the last word with
    // 3.
    normal.blurRadius = 3;
    normal.searchRadius = 9;
    EXPECT_EQ(cli::settingsFor(MapKind::normal, options), normal);
    EXPECT_TRUE(options.exportOptions.depth16) << "kept from the recipe";
    EXPECT_EQ(options.exportOptions.namePattern, "{source}_{suffix}") << "given on the command line";
    // recipeOf has to give the layered result, not the recipe that was loaded.
    EXPECT_EQ(cli::recipeOf(options)[MapKind::normal], normal);

    const std::pair<QStringList, std::string> refusals[] = {
        {{QStringLiteral("--set"), QStringLiteral("albedo.blurRadius=1"), QStringLiteral("in.png")},
         "--set 'albedo.blurRadius=1': unknown kind 'albedo'"},
        {{QStringLiteral("--set"), QStringLiteral("ao.radius=1"), QStringLiteral("in.png")}, "unknown field 'radius'"},
        {{QStringLiteral("--set"), QStringLiteral("ao.blurRadius=x"), QStringLiteral("in.png")},
         "--set ao.blurRadius: 'x' is not a finite number"},
        {{QStringLiteral("--settings"), dir.filePath(QStringLiteral("none.json")), QStringLiteral("in.png")},
         "--settings " + dir.filePath(QStringLiteral("none.json")).toStdString() + ": No such file or directory"},
        {{QStringLiteral("--set"), QStringLiteral("blurRadius=1")}, "no input file"},
    };
    // The last case is the counterpart of the accepted command line above: with neither an input
    // nor --save-settings there is nothing to do, and the parser says so.
    for (const auto& [arguments, reason] : refusals) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        try {
            cli::parseArguments(arguments);
            ADD_FAILURE() << "accepted";
        } catch (const cli::UsageError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(reason, 0), 0u) << e.what();
        }
    }
}

}  // namespace
}  // namespace corvane
