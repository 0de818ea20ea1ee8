/*
 * Defines the program's logging categories, a helper that reports an exception being swallowed,
 * and a per-thread counter of open secret scopes.
 */
#include "Lib.Logging.h"

#include <QString>
#include <exception>

// With QtInfoMsg as the default level, info, warning, critical and fatal messages are on, and
// debug stays off until logging rules enable it.
Q_LOGGING_CATEGORY(lcLink, "orvex.link", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPolling, "orvex.polling", QtInfoMsg)
Q_LOGGING_CATEGORY(lcModules, "orvex.modules", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUpdate, "orvex.update", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUi, "orvex.ui", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRecorder, "orvex.recorder", QtInfoMsg)

void LogDroppedException(const QLoggingCategory& Category, const char* Where) {
    const std::exception_ptr current = std::current_exception();
    // Outside a catch block there is no current exception and nothing is logged; a disabled
    // warning level also skips the rethrow.
    if (!current || !Category.isWarningEnabled()) {
        return;
    }
    QString text;
    try {
        // Rethrowing is the only way to reach the text inside an exception_ptr; anything not
        // derived from std::exception falls to the catch-all.
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("unknown exception");
    }
    // Built with the category's name so the line is filtered and tagged like qCWarning output; no
    // file, line or function is recorded.
    QMessageLogger(nullptr, 0, nullptr, Category.categoryName())
        .warning("%s: %s", Where, qUtf8Printable(text));
}

namespace {
// A counter rather than a flag, so nested scopes on one thread stay active until the outermost one
// ends; other threads keep their own count.
thread_local int SecretScopes = 0;
}  // namespace

TTraceSecretScope::TTraceSecretScope() {
    ++SecretScopes;
}

TTraceSecretScope::~TTraceSecretScope() {
    --SecretScopes;
}

bool TTraceSecretScope::Active() {
    return SecretScopes > 0;
}
