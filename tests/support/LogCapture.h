#pragma once
// Every message Qt logs while a TLogCapture lives, as "<category> <text>", with the debug
// messages of the categories its rules switch on; any thread may log meanwhile. The previous
// message handler and the default rules come back when it goes. One at a time.

#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <mutex>

class TLogCapture {
public:
    explicit TLogCapture(const QString& Rules) {
        {
            std::lock_guard lock(Mutex());
            Store().clear();
        }
        QLoggingCategory::setFilterRules(Rules);
        FPrevious = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& Context,
                                              const QString& Msg) {
            std::lock_guard lock(Mutex());
            Store() << QString::fromLatin1(Context.category ? Context.category : "") + QLatin1Char(' ') + Msg;
        });
    }
    ~TLogCapture() {
        qInstallMessageHandler(FPrevious);
        QLoggingCategory::setFilterRules(QString());
    }
    TLogCapture(const TLogCapture&) = delete;
    TLogCapture& operator=(const TLogCapture&) = delete;

    QStringList Lines() const {
        std::lock_guard lock(Mutex());
        return Store();
    }

private:
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static QStringList& Store() {
        static QStringList lines;
        return lines;
    }
    QtMessageHandler FPrevious = nullptr;
};
