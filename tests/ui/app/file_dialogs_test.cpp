// The host's file dialogs as real widgets: which files they offer, and that
// cancelling answers with nothing.

#include "host/file_dialogs.h"

#include "codec/image_formats.h"
#include "tests/studio/studio_fixture.h"

#include <QFileDialog>
#include <QMainWindow>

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

TEST_F(HostFileDialogs, SaveKeepsTheFiveImageExtensions) {
    const QFuture<std::optional<QString>> answer = dialogs.saveImage(QStringLiteral("Export Normal map"), QStringLiteral("normal.png"));
    ASSERT_NE(openDialog(), nullptr);
    EXPECT_EQ(openDialog()->windowTitle(), "Export Normal map");
    EXPECT_EQ(openDialog()->nameFilters(), QStringList{"Images (*.bmp *.gif *.jpeg *.jpg *.png)"});
    cancel(answer);
}

}  // namespace
}  // namespace corvane::test
