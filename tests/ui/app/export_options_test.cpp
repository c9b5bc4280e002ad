// File ▸ "Export options…" driven as a user would: the dialog's choices reach
// the page's exports and are remembered for the next run; a pattern that
// cannot name the files keeps the dialog open with the reason.

#include "tests/ui/app/page_fixture.h"

#include "codec/map_export.h"
#include "pipeline/export_maps.h"
#include "ui/dialogs/export_options_dialog.h"
#include "ui/shell/menu_bar.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace corvane::test {
namespace {

// Drives the dialog through the window's real File menu. A test must call buildMenuBar with its
// settings before openDialog, which finds the entry by its visible text.
class ExportOptionsMenu : public PageTest {
protected:
    QString settingsPath() const { return tempDir.filePath(QStringLiteral("settings.ini")); }

    // Opens the dialog from the File menu and returns it.
    ExportOptionsDialog* openDialog() {
        QAction* entry = nullptr;
        for (QAction* top : window.menuBar()->actions()) {
            // The ampersand only marks the keyboard shortcut, so it is dropped before the title is
            // compared.
            if (top->text().remove(u'&') != QLatin1String("File")) continue;
            for (QAction* action : top->menu()->actions()) {
                if (action->text() == QStringLiteral("Export options…")) entry = action;
            }
        }
        // A missing entry comes back as null, which the tests turn into a failure with ASSERT_NE
        // before they use the dialog.
        if (!entry) return nullptr;
        entry->trigger();
        // The dialog is looked up straight after the trigger, so the menu action has to return
        // while the dialog is still open.
        return window.findChild<ExportOptionsDialog*>();
    }

    // Clicks the real button instead of calling accept, so the dialog's own checks on OK run as
    // they do for a user.
    static void clickOk(QDialog& dialog) {
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }
};

TEST_F(ExportOptionsMenu, ChoicesReachTheExportsAndAreRememberedBetweenRuns) {
    // The settings live in an ini file in the test's temporary folder, so the run starts without
    // remembered options. They are declared before the menu that is given their address.
    QSettings settings(settingsPath(), QSettings::IniFormat);
    buildMenuBar(window, page(), nullptr, &settings);
    waitForFirstSource();
    EXPECT_EQ(state().exportOptions(), ExportOptions{});

    ExportOptionsDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // The mouse clicks below need a window that is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    auto* pattern = dialog->findChild<QLineEdit*>(QStringLiteral("namePattern"));
    EXPECT_EQ(pattern->text(), QStringLiteral("{map}-map"));
    // A preset names the files by itself: the pattern is not offered then.
    auto* naming = dialog->findChild<QComboBox*>(QStringLiteral("naming"));
    EXPECT_TRUE(pattern->isEnabled());
    // Choices are picked by their stored data where the test needs the option's value, so a
    // reworded label does not break this step.
    naming->setCurrentIndex(naming->findData(QStringLiteral("engine")));
    EXPECT_FALSE(pattern->isEnabled());
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("nameExample"))->text(),
              QStringLiteral("For example example-brick-colour_height.png, example-brick-colour_roughness.png"));
    dialog->findChild<QCheckBox*>(QStringLiteral("depth16"))->click();
    auto* baseColour = dialog->findChild<QCheckBox*>(QStringLiteral("baseColour"));
    EXPECT_EQ(baseColour->text(), QStringLiteral("Also write the source as base colour"));
    baseColour->click();
    auto* metalness = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("metalness"));
    // Metalness only matters to the packed file: its editor stays disabled until the orm box is
    // ticked.
    EXPECT_FALSE(metalness->isEnabled());
    dialog->findChild<QCheckBox*>(QStringLiteral("orm"))->click();
    EXPECT_TRUE(metalness->isEnabled());
    metalness->setValue(0.4);
    auto* compression = dialog->findChild<QComboBox*>(QStringLiteral("compression"));
    EXPECT_EQ(compression->currentText(), QStringLiteral("Balanced · the default"));
    compression->setCurrentIndex(compression->findText(QStringLiteral("Fast · about a quarter of the processor time, larger files")));
    dialog->grab().save(QStringLiteral(CORVANE_TEST_ARTIFACTS "/export-options.png"));  // for review
    clickOk(*dialog);
    // The dialog closes through the event loop, so the test spins until the window no longer has
    // such a child.
    ASSERT_TRUE(spinUntil([&] { return window.findChild<ExportOptionsDialog*>() == nullptr; }));

    // Starts from the defaults and changes only what was chosen above, so the comparison also
    // fails if the dialog altered another option, such as the name pattern.
    ExportOptions expected;
    expected.naming = "engine";
    expected.depth16 = true;
    expected.baseColour = true;
    expected.orm = true;
    expected.metalness = 0.4;
    expected.compression = "fast";
    EXPECT_EQ(state().exportOptions(), expected);

    // The single export suggests the pattern's name.
    bake(false);
    // The answer is queued before the export asks for it. Cancelling still records the suggested
    // name, which is all this step checks.
    dialogs->saveAnswers.push_back(ScriptedDialogs::cancelled());
    waitFor(state().exportMap());
    EXPECT_EQ(dialogs->saveSuggestions, QStringList{QStringLiteral("example-brick-colour_ao.png")});

    // The next run starts with them.
    QSettings nextRun(settingsPath(), QSettings::IniFormat);
    EXPECT_EQ(rememberedExportOptions(nextRun), expected);
}

TEST_F(ExportOptionsMenu, TheFileFormatNamesTheFilesAndOffersSixteenBitsWhereItFits) {
    QSettings settings(settingsPath(), QSettings::IniFormat);
    buildMenuBar(window, page(), nullptr, &settings);
    waitForFirstSource();

    ExportOptionsDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    auto* format = dialog->findChild<QComboBox*>(QStringLiteral("fileFormat"));
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->currentText(), QStringLiteral("PNG"));
    auto* depth16 = dialog->findChild<QCheckBox*>(QStringLiteral("depth16"));
    auto* example = dialog->findChild<QLabel*>(QStringLiteral("nameExample"));
    // Ticked while the format is still PNG, so that the later formats are tried with a 16-bit wish
    // already made.
    depth16->click();
    // TIFF comes last on purpose for the check: the box must become enabled again after two
    // formats that disabled it.
    const struct {
        const char* label;
        bool sixteenBits;
        const char* example;
    } cases[] = {
        {"TGA", false, "For example height-map.tga, roughness-map.tga"},
        {"OpenEXR", false, "For example height-map.exr, roughness-map.exr"},
        {"TIFF", true, "For example height-map.tif, roughness-map.tif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        format->setCurrentText(QString::fromUtf8(c.label));
        EXPECT_EQ(depth16->isEnabled(), c.sixteenBits);
        EXPECT_EQ(example->text(), QString::fromUtf8(c.example));
    }
    format->setCurrentText(QStringLiteral("TGA"));
    // A glTF material reads PNG alone: OK says so and keeps the dialog open.
    auto* material = dialog->findChild<QComboBox*>(QStringLiteral("materials"));
    // The clash is between two choices that are each valid alone, glTF materials and TGA files, so
    // it shows up only when OK checks them together.
    material->setCurrentIndex(material->findData(QStringLiteral("gltf")));
    clickOk(*dialog);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("nameProblem"))->text(),
              QStringLiteral("A glTF 2.0 material reads PNG textures; its maps need the PNG format, not TGA."));
    EXPECT_TRUE(dialog->isVisible());
    // Changing the material alone resolves the clash, and the same dialog then accepts OK with TGA
    // still selected.
    material->setCurrentIndex(material->findData(QStringLiteral("usd")));
    clickOk(*dialog);
    ASSERT_TRUE(spinUntil([&] { return window.findChild<ExportOptionsDialog*>() == nullptr; }));
    EXPECT_EQ(state().exportOptions().materials, "usd");
    EXPECT_EQ(state().exportOptions().fileFormat, "tga");
    // The box was ticked under PNG, yet the accepted options drop the wish along with the format
    // that could hold it.
    EXPECT_FALSE(state().exportOptions().depth16);  // a TGA cannot hold it

    bake(false);
    dialogs->saveAnswers.push_back(ScriptedDialogs::cancelled());
    waitFor(state().exportMap());
    EXPECT_EQ(dialogs->saveSuggestions, QStringList{QStringLiteral("ambient-occlusion.tga")});
    QSettings nextRun(settingsPath(), QSettings::IniFormat);
    EXPECT_EQ(rememberedExportOptions(nextRun).fileFormat, "tga");
}

TEST_F(ExportOptionsMenu, APatternThatCannotNameTheFilesKeepsTheDialogOpen) {
    QSettings settings(settingsPath(), QSettings::IniFormat);
    buildMenuBar(window, page(), nullptr, &settings);
    waitForFirstSource();

    ExportOptionsDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    auto* pattern = dialog->findChild<QLineEdit*>(QStringLiteral("namePattern"));
    auto* problem = dialog->findChild<QLabel*>(QStringLiteral("nameProblem"));
    // The patterns fail in three ways: no name at all, a name that would reach into a folder, and
    // one name shared by several maps because only the source varies it.
    const std::pair<const char*, const char*> cases[] = {
        {"", "The file-name pattern is empty."},
        {"maps/{map}", "A file-name pattern cannot hold a folder separator (/ or \\)."},
        {"{source}", "The pattern '{source}' gives ao and height the same name, example-brick-colour.png (put {map} or {suffix} in it)."},
    };
    // Taken before any reason is shown, as the width that each message and the long example must
    // leave unchanged.
    const int width = dialog->width();
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        pattern->setText(QString::fromUtf8(text));
        clickOk(*dialog);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(problem->isVisible());
        EXPECT_EQ(problem->text(), QString::fromUtf8(reason));
        EXPECT_EQ(dialog->width(), width);  // the reason wraps instead
    }
    // A long pattern's example wraps too: the dialog keeps its width.
    pattern->setText(QStringLiteral("{source}_a_rather_long_name_for_every_map_of_the_set_{suffix}"));
    // Lets pending layout work run first; otherwise the width could be read before the new example
    // has had its effect.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->width(), width);
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return window.findChild<ExportOptionsDialog*>() == nullptr; }));
    // Cancel must leave both the page's options and the settings file untouched, even after
    // several refused attempts at OK.
    EXPECT_EQ(state().exportOptions(), ExportOptions{});
    EXPECT_FALSE(settings.contains(QStringLiteral("export/namePattern")));
}

// The compression changes PNG files alone: the dialog greys it out for a
// set that writes none, and offers it again when the packed file beside
// OpenEXR maps is a PNG.
TEST(ExportOptionsDialogRows, CompressionIsOfferedWhereItChangesAFile) {
    const std::pair<const char*, bool> formats[] = {{"png", true}, {"tga", false}, {"tiff", false}, {"exr", false}};
    for (const auto& [format, offered] : formats) {
        SCOPED_TRACE(format);
        ExportOptions options;
        options.fileFormat = format;
        // The dialog is never shown here: whether a row is enabled does not depend on its being
        // visible.
        ExportOptionsDialog dialog(options, QStringLiteral("brick"));
        auto* compression = dialog.findChild<QComboBox*>(QStringLiteral("compression"));
        ASSERT_NE(compression, nullptr);
        EXPECT_EQ(compression->isEnabled(), offered);
        // Ticking orm adds the packed file. For exr this turns the compression row on, while tga
        // and tiff stay off and png stays on.
        dialog.findChild<QCheckBox*>(QStringLiteral("orm"))->click();
        EXPECT_EQ(compression->isEnabled(), offered || std::string_view(format) == "exr");
    }
}

// Every row of the table has its editor in the dialog, named after it, that
// shows and returns its member, and a key of its own it is remembered under.
TEST(ExportOptionRows, EachHasAnEditorAndAKeyOfItsOwn) {
    // Filled from the table itself, so a new row is covered without a change here.
    ExportOptions chosen;  // every member away from its default
    QSet<QString> keys;
    for (const ExportOptionRow& row : exportOptionRows()) {
        SCOPED_TRACE(std::string(row.name));
        if (const auto text = std::get_if<std::string ExportOptions::*>(&row.member)) {
            // The first choice is provisional: it may equal the default or clash with another
            // option, and the second loop replaces it where it finds a better one.
            chosen.*(*text) = row.choices.empty() ? "x_{suffix}" : std::string(row.choices.front().value);  // then one that fits, below
        }
        else if (const auto truth = std::get_if<bool ExportOptions::*>(&row.member)) chosen.*(*truth) = true;
        else chosen.*std::get<double ExportOptions::*>(row.member) = row.max;
        const QString key = QString::fromUtf8(row.settingsKey.data(), qsizetype(row.settingsKey.size()));
        EXPECT_FALSE(key.isEmpty());
        EXPECT_FALSE(keys.contains(key)) << key.toStdString() << " twice";
        keys.insert(key);
    }
    // A row of choices takes one away from its default that the other options fit with.
    for (const ExportOptionRow& row : exportOptionRows()) {
        const auto text = std::get_if<std::string ExportOptions::*>(&row.member);
        if (!text || row.choices.empty()) continue;
        for (const Choice& choice : row.choices) {
            ExportOptions candidate = chosen;
            candidate.*(*text) = std::string(choice.value);
            // A choice counts only if it differs from the default, since a lost default would go
            // unnoticed, and if the whole set of options is still valid with it.
            if (candidate.*(*text) != ExportOptions{}.*(*text) && !exportOptionsProblem(candidate)) {
                // Kept at once, so later rows are tested against the choices already made for
                // earlier ones.
                chosen = candidate;
                break;
            }
        }
    }
    ExportOptionsDialog dialog(chosen, QStringLiteral("brick"));
    for (const ExportOptionRow& row : exportOptionRows()) {
        EXPECT_NE(dialog.findChild<QWidget*>(QString::fromUtf8(row.name.data(), qsizetype(row.name.size()))), nullptr) << row.name;
    }
    // Nothing was edited, so any difference means an editor failed to show its member or to hand
    // it back.
    EXPECT_EQ(dialog.options(), chosen);

    QTemporaryDir dir;
    {
        // The inner scope destroys this object, which writes its values to disk before the next
        // one opens the file.
        QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        EXPECT_EQ(rememberedExportOptions(settings), ExportOptions{});
        rememberExportOptions(settings, chosen);
    }
    QSettings nextRun(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    EXPECT_EQ(rememberedExportOptions(nextRun), chosen);
    const QStringList written = nextRun.allKeys();
    // Compared as sets because the order of keys does not matter. Equality catches both a row that
    // was not written and a key that no row declares.
    EXPECT_EQ(QSet<QString>(written.begin(), written.end()), keys);
}

}  // namespace
}  // namespace corvane::test
