/*
 * Rules out two platforms by name before trying to create a context; the first answer is kept, so
 * QGuiApplication must exist by then.
 */
#include "ui/stage/gl_support.h"

#include <QGuiApplication>
#include <QOpenGLContext>

namespace corvane::stage {

bool openGlViewsAvailable() {
    static const bool available = [] {
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return false;
        QOpenGLContext probe;
        return probe.create();
    }();
    return available;
}

}  // namespace corvane::stage
