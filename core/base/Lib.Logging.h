#pragma once
// The program's diagnostics: one Qt logging category per area. Warnings and above are on by
// default; debug lines (the communication trace) are off until QT_LOGGING_RULES turns them on,
// e.g. QT_LOGGING_RULES="orvex.link.debug=true".
//
// A trace line whose text costs something to build is formatted only inside
//     if (lcLink().isDebugEnabled()) { ... }
// (qCDebug does that test itself, but its arguments must stay cheap).

#include <QLoggingCategory>

// The serial link: transports, frames, the communication trace ("orvex.link").
Q_DECLARE_LOGGING_CATEGORY(lcLink)
// The polling thread, reconnects and the autosave ("orvex.polling").
Q_DECLARE_LOGGING_CATEGORY(lcPolling)
// Controller modules, variables and commands ("orvex.modules").
Q_DECLARE_LOGGING_CATEGORY(lcModules)
// The firmware update: its flow and the chunk stream ("orvex.update").
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)
// Forms, dialogs, settings and the program's start ("orvex.ui").
Q_DECLARE_LOGGING_CATEGORY(lcUi)
// The data recorder: its buffer and recorder files ("orvex.recorder").
Q_DECLARE_LOGGING_CATEGORY(lcRecorder)

// Inside a catch block only: a warning for the exception being dropped on purpose, with what was
// going on (Where) and the exception's text.
void LogDroppedException(const QLoggingCategory& Category, const char* Where);

// While an object of this class lives on a thread, the communication trace shows the frames that
// thread writes only up to their action byte (start, length, command, action); the data bytes and
// the CRC, from which short data is easily recovered, are shown as "$**". A frame that carries a
// secret (the controller's PIN) is written on the thread that builds it, inside such a scope.
class TTraceSecretScope {
public:
    TTraceSecretScope();
    ~TTraceSecretScope();
    TTraceSecretScope(const TTraceSecretScope&) = delete;
    TTraceSecretScope& operator=(const TTraceSecretScope&) = delete;
    // Whether the calling thread is inside such a scope.
    static bool Active();
    // The bytes of a frame the trace shows in the clear inside a scope.
    static constexpr int KClearBytes = 4;
};
