// Widget tests need a GUI application with the window's theme and its core GL
// profile. Under a virtual display the real platform runs; without one, offscreen.
#include "ui/theme/theme.h"

#include <QApplication>
#include <QSurfaceFormat>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QSurfaceFormat::setDefaultFormat(format);
    // Every GL view's context shares with the one the 3D view's shaders are built in at the start.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    corvane::theme::applyTheme(app);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
