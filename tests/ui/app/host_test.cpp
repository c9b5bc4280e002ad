// The real program under the virtual display: its window, the file it is
// asked to open, and its end.

#include "tests/support/test_images.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the program with `arguments`, its settings kept in `config` (never the
// user's own), closes it as a user would and answers what it printed.
QString runCorvane(const QStringList& arguments, const QTemporaryDir& config, int closeAfterMs = 2500) {
    QProcess corvane;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("CORVANE_REPORT_WINDOW", "1");
    environment.insert("CORVANE_CLOSE_AFTER_MS", QString::number(closeAfterMs));
    environment.insert("XDG_CONFIG_HOME", config.path());
    corvane.setProcessEnvironment(environment);
    corvane.start(QStringLiteral(CORVANE_HOST_PATH), arguments);
    EXPECT_TRUE(corvane.waitForStarted(10000));
    EXPECT_TRUE(corvane.waitForFinished(30000)) << "closing the window did not end the program";
    EXPECT_EQ(corvane.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(corvane.exitCode(), 0) << corvane.readAllStandardError().toStdString();
    return QString::fromUtf8(corvane.readAllStandardOutput());
}

TEST(Host, OpensTheWindowAtItsSizeAndQuitsWhenItCloses) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs a display (the test script provides a virtual one)";
    QTemporaryDir config;
    const QString output = runCorvane({}, config);
    EXPECT_TRUE(output.contains("window 1280x800 minimum 1024x680 title Corvane")) << output.toStdString();
    EXPECT_TRUE(output.contains("icon 48x48 desktop " CORVANE_DESKTOP_ID)) << output.toStdString();
    EXPECT_TRUE(output.contains("source Example · brick colour | status Texture loaded. Ready to generate.")) << output.toStdString();
}

// `corvane FILE`, as the desktop entry starts it: that file instead of the
// first example, remembered among the recent files; a bad one leaves the
// first example and says why.
TEST(Host, StartsWithTheFileItIsGiven) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs a display (the test script provides a virtual one)";
    QTemporaryDir config;
    QTemporaryDir files;
    QImage image(12, 10, QImage::Format_RGBA8888);
    image.fill(Qt::darkGreen);
    const QString wall = files.filePath("wall.png");
    corvane::test::writeFileBytes(wall, corvane::test::encodeWithQt(image));
    const QString broken = files.filePath("broken.png");
    corvane::test::writeFileBytes(broken, "\x89PNG\r\n");

    const QString good = runCorvane({wall}, config, 4000);
    EXPECT_TRUE(good.contains("source wall.png | status Texture loaded. Ready to generate.")) << good.toStdString();
    QSettings kept(config.filePath("Corvane/Corvane.conf"), QSettings::IniFormat);
    EXPECT_EQ(kept.value("recentFiles").toStringList(), QStringList{wall});

    const QString bad = runCorvane({broken}, config, 4000);
    EXPECT_TRUE(bad.contains("source Example · brick colour | status Could not load broken.png: ")) << bad.toStdString();
}

}  // namespace
