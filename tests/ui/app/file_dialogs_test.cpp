// The host's file dialogs as real widgets: which files they offer, and that
// cancelling answers with nothing.

#include "host/file_dialogs.h"

#include "codec/image_formats.h"
#include "tests/studio/studio_fixture.h"
#include "tests/support/test_images.h"

#include <QFileDialog>
#include <QDir>
#include <QMainWindow>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane::test {
namespace {

class HostFileDialogs : public ::testing::Test {
protected:
    QMainWindow window;
    FileDialogs dialogs{&window};

    QFileDialog* openDialog() { return window.findChild<QFileDialog*>(); }

    void cancel(QFuture<std::optional<QString>> answer) {
        QFileDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->reject();
        ASSERT_TRUE(spinUntil([&] { return answer.isFinished(); }));
        EXPECT_EQ(answer.result(), std::nullopt);
    }
};

TEST_F(HostFileDialogs, OpenOffersEverySupportedImageAndAllFiles) {
    const QFuture<std::optional<QString>> answer = dialogs.openImage();
    ASSERT_NE(openDialog(), nullptr);
    const QStringList filters = openDialog()->nameFilters();
    ASSERT_EQ(filters.size(), 2) << filters.join(" | ").toStdString();
    EXPECT_TRUE(filters[0].startsWith("All supported images (*.png ")) << filters[0].toStdString();
    const QStringList patterns = filters[0].section(u'(', 1).chopped(1).split(u' ');
    QStringList expected;
    for (const QString& extension : readableImageExtensions()) expected << "*." + extension;
    for (const QString& extension : readableImageExtensions()) expected << "*." + extension.toUpper();
    EXPECT_EQ(patterns, expected);
    for (const char* common : {"*.jpg", "*.JPG", "*.jpeg", "*.tif", "*.tiff", "*.webp", "*.bmp", "*.gif", "*.tga"}) {
        EXPECT_TRUE(patterns.contains(common)) << common;
    }
    EXPECT_EQ(filters[1], "All files (*)");
    cancel(answer);
}

// The filter shows the files of the format about to be written, those an export would replace among them.
TEST_F(HostFileDialogs, SaveShowsTheFilesOfTheChosenFormat) {
    const std::pair<const char*, const char*> cases[] = {
        {"normal-map.png", "PNG (*.png)"},
        {"normal-map.tga", "TGA (*.tga)"},
        {"normal-map.tif", "TIFF (*.tif)"},
        {"normal-map.exr", "OpenEXR (*.exr)"},
    };
    for (const auto& [name, filter] : cases) {
        SCOPED_TRACE(name);
        const QFuture<std::optional<QString>> answer = dialogs.saveImage(QStringLiteral("Export Normal map"), QString::fromUtf8(name));
        ASSERT_NE(openDialog(), nullptr);
        EXPECT_EQ(openDialog()->windowTitle(), "Export Normal map");
        EXPECT_EQ(openDialog()->nameFilters(), (QStringList{QString::fromUtf8(filter), "All files (*)"}));
        cancel(answer);
        delete openDialog();  // as deleteLater would, before the next dialog is looked for
    }
}

// Each dialog starts in the folder last used with it, in this run or an
// earlier one: the open dialog where a texture came from, the save and
// folder dialogs where maps went.
TEST(HostFileDialogFolders, EachStartsWhereItWasLastUsed) {
    QTemporaryDir dir;
    const QString textures = dir.filePath("textures");
    const QString maps = dir.filePath("maps");
    QDir().mkpath(textures);
    QDir().mkpath(maps);
    const QString bricks = textures + "/bricks.png";
    writeFileBytes(bricks, "png");
    const QString settingsFile = dir.filePath("settings.ini");
    QMainWindow window;
    const auto dialogsOn = [&] { return std::make_unique<FileDialogs>(&window, std::make_shared<QSettings>(settingsFile, QSettings::IniFormat)); };
    const auto answer = [&](QFuture<std::optional<QString>> asked, const QString& choice) {
        auto* dialog = window.findChild<QFileDialog*>();
        EXPECT_NE(dialog, nullptr);
        if (!dialog) return QString();
        const QString startedIn = dialog->directory().absolutePath();
        if (choice.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(choice);
            static_cast<QDialog*>(dialog)->accept();  // as the Open or Choose button does
        }
        EXPECT_TRUE(spinUntil([&] { return asked.isFinished(); }));
        delete dialog;  // as deleteLater would, before the next dialog is looked for
        return startedIn;
    };

    auto dialogs = dialogsOn();
    answer(dialogs->openImage(), bricks);
    answer(dialogs->chooseFolder(), maps);
    EXPECT_EQ(answer(dialogs->openImage(), QString()), textures);  // a cancelled dialog changes nothing
    EXPECT_EQ(answer(dialogs->openImage(), QString()), textures);

    auto nextRun = dialogsOn();
    EXPECT_EQ(answer(nextRun->openImage(), QString()), textures);
    EXPECT_EQ(answer(nextRun->saveImage("Export Normal map", "normal.png"), QString()), maps);
    EXPECT_EQ(answer(nextRun->chooseFolder(), QString()), maps);
}

}  // namespace
}  // namespace corvane::test
