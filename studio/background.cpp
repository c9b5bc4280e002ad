#include "studio/background.h"

#include "codec/printable_text.h"

namespace corvane {

QString currentExceptionText() {
    const std::exception_ptr current = std::current_exception();
    if (!current) return QStringLiteral("unknown error");
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        // Reasons name files, and the status shows one line.
        return printableText(QString::fromUtf8(e.what()));
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace corvane
