// The real program under the virtual display: its window and its end.

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

TEST(Host, OpensTheWindowAtItsSizeAndQuitsWhenItCloses) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs a display (the test script provides a virtual one)";
    QProcess corvane;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("CORVANE_REPORT_WINDOW", "1");
    environment.insert("CORVANE_CLOSE_AFTER_MS", "2500");  // as a user closing the window
    corvane.setProcessEnvironment(environment);
    corvane.start(QStringLiteral(CORVANE_HOST_PATH), {});
    ASSERT_TRUE(corvane.waitForStarted(10000));
    ASSERT_TRUE(corvane.waitForFinished(30000)) << "closing the window did not end the program";
    const QString output = QString::fromUtf8(corvane.readAllStandardOutput());
    EXPECT_TRUE(output.contains("window 1280x800 minimum 1024x680 title Corvane")) << output.toStdString();
    EXPECT_TRUE(output.contains("icon 48x48 desktop " CORVANE_DESKTOP_ID)) << output.toStdString();
    EXPECT_EQ(corvane.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(corvane.exitCode(), 0) << corvane.readAllStandardError().toStdString();
}

}  // namespace
