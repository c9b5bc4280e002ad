// Widget tests need a QApplication; without a display the offscreen platform
// serves. The theme loads the bundled font, so text measures as in the program.
#include "ui/theme.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    corvane::theme::applyTheme(app);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
