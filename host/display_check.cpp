#include "host/display_check.h"

#include <QGuiApplication>
#include <QList>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace corvane {

namespace {

struct HeldMessage {
    QtMsgType type;
    QString category;
    QString text;
};

QtMessageHandler previousHandler = nullptr;
QList<HeldMessage>& heldMessages() {
    static QList<HeldMessage> messages;
    return messages;
}

// The display the session names, as the platform plugins read it.
QString displayDescription() {
    QStringList names;
    if (const QByteArray wayland = qgetenv("WAYLAND_DISPLAY"); !wayland.isEmpty()) {
        names << QStringLiteral("Wayland display \"%1\"").arg(QString::fromLocal8Bit(wayland));
    }
    if (const QByteArray x11 = qgetenv("DISPLAY"); !x11.isEmpty()) {
        names << QStringLiteral("X11 display \"%1\"").arg(QString::fromLocal8Bit(x11));
    }
    if (names.isEmpty()) return QStringLiteral("any display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    return names.join(QStringLiteral(" or the "));
}

[[noreturn]] void failToConnect(const char* why) {
    std::fprintf(stderr, "corvane: cannot connect to the %s%s\n", qPrintable(displayDescription()), why);
    std::fflush(stderr);
    std::_Exit(1);
}

void holdOrFail(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        heldMessages().append({type, QString::fromUtf8(context.category ? context.category : ""), text});
        return;
    }
    failToConnect("");
}

// A Wayland display named relative to XDG_RUNTIME_DIR cannot be found without
// it, and the Wayland library would say so on stderr before Qt does. Without
// it the X11 display is the one to try; with none, that is the failure.
void leaveOutUnreachableWayland() {
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    if (wayland.isEmpty() || wayland.startsWith('/') || !qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) failToConnect(" (XDG_RUNTIME_DIR is not set)");
    qunsetenv("WAYLAND_DISPLAY");
}

}  // namespace

DisplayFailureReport::DisplayFailureReport() {
    leaveOutUnreachableWayland();
    previousHandler = qInstallMessageHandler(holdOrFail);
}

DisplayFailureReport::~DisplayFailureReport() { reached(); }

void DisplayFailureReport::reached() {
    if (!active_) return;
    active_ = false;
    qInstallMessageHandler(previousHandler);
    const QList<HeldMessage> messages = std::exchange(heldMessages(), {});
    for (const HeldMessage& message : messages) {
        const QByteArray category = message.category.toUtf8();
        const QMessageLogContext context(nullptr, 0, nullptr, category.isEmpty() ? "default" : category.constData());
        qt_message_output(message.type, context, message.text);
    }
}

int checkDisplay(int argc, char** argv) {
    DisplayFailureReport report;
    const QGuiApplication application(argc, argv);
    report.reached();
    return 0;
}

}  // namespace corvane
