// labels: ui
// The launcher-icon progress: one state for every instance, nothing shown and ProgressActive false
// without a bus, and the launcher-entry signal as a dock on the session bus receives it (a private
// bus here).

#include "W7TaskBarList.h"
#include "WaitFor.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

// Function-local statics create the one QCoreApplication on first call and keep argc and argv
// alive for as long as it exists, because Qt keeps references to both.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "W7TaskBarListTest";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// A dock: hears every launcher-entry update on the bus.
class TDock : public QObject {
    Q_OBJECT
public slots:
    // Each Update signal received is appended, so tests count Updates to learn how many signals
    // have arrived and read the newest with last().
    void Update(const QDBusMessage& Message) { Updates << Message; }

public:
    QList<QDBusMessage> Updates;
};

class W7TaskBarListTest : public ::testing::Test {
protected:
    // The progress state is shared by every TW7TaskBarList, so a throwaway instance puts it back
    // to inactive at position 0 before each test.
    void SetUp() override {
        App();
        // Back to the values a program starts with.
        TW7TaskBarList reset;
        reset.SetProgressActive(false);
        reset.SetProgressPos(0);
    }
    // Clearing the bus address keeps later tests from reaching this bus. The named "dock"
    // connection is dropped before the daemon is killed, and only when StartBus actually started
    // one.
    void TearDown() override {
        TW7TaskBarList().SetProgressActive(false);
        TW7TaskBarList::SetBusAddress(QString());
        if (Daemon.state() != QProcess::NotRunning) {
            QDBusConnection::disconnectFromBus(QStringLiteral("dock"));
            Daemon.kill();
            Daemon.waitForFinished(5000);
        }
    }
    // A private bus with a dock listening on it; false when there is no dbus-daemon.
    bool StartBus() {
        // The config listens on a socket inside the temporary directory and allows all traffic.
        // --nofork keeps the daemon as the QProcess child so TearDown can kill it. Once a daemon
        // is found, later failures are recorded as expectations rather than a skip.
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !Dir.isValid()) {
            return false;
        }
        const QString address = QStringLiteral("unix:path=") + Dir.filePath(QStringLiteral("bus"));
        QFile config(Dir.filePath(QStringLiteral("bus.conf")));
        EXPECT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(
            "<busconfig><type>session</type><listen>" + address.toUtf8() +
            "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
            "<allow receive_sender=\"*\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        config.close();
        Daemon.setStandardErrorFile(QProcess::nullDevice());
        Daemon.start(daemon,
                     {QStringLiteral("--nofork"), QStringLiteral("--config-file=") + config.fileName()});
        EXPECT_TRUE(Daemon.waitForStarted(5000));
        // The socket file appears only once the daemon is listening, so connecting any earlier
        // could fail.
        EXPECT_TRUE(WaitFor([&] { return QFile::exists(Dir.filePath(QStringLiteral("bus"))); }, 5s));
        QDBusConnection dock = QDBusConnection::connectToBus(address, QStringLiteral("dock"));
        // Empty service and path mean the dock hears Update on this interface from any sender and
        // any object path.
        EXPECT_TRUE(dock.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                 QStringLiteral("Update"), &Dock, SLOT(Update(QDBusMessage))));
        TW7TaskBarList::SetBusAddress(address);
        return true;
    }
    // The properties of the last update the dock heard.
    QVariantMap LastProperties() const {
        // Argument 0 of Update is the application URI and argument 1 is the property map;
        // qdbus_cast unpacks it from its QDBusArgument. Updates must not be empty, since last() on
        // an empty list is undefined.
        const QList<QVariant> args = Dock.Updates.last().arguments();
        return qdbus_cast<QVariantMap>(args.value(1));
    }

    QTemporaryDir Dir;
    QProcess Daemon;
    TDock Dock;
};

// The setters on one instance are read back through the other. Constructing a third instance
// resets state to psNormal and the maximum to 10, but leaves the position at 7.
TEST_F(W7TaskBarListTest, TwoComponentsShareOneState) {
    TW7TaskBarList update;
    TW7TaskBarList injectorTest;
    EXPECT_EQ(injectorTest.GetProgressState(), psNormal);
    EXPECT_EQ(injectorTest.ProgressMax(), 10);
    update.SetProgressPos(7);
    update.SetProgressMax(40);
    update.SetProgressState(psPaused);
    EXPECT_EQ(injectorTest.ProgressPos(), 7);
    EXPECT_EQ(injectorTest.ProgressMax(), 40);
    EXPECT_EQ(injectorTest.GetProgressState(), psPaused);
    // A new component puts state and maximum back; the position stays.
    TW7TaskBarList third;
    EXPECT_EQ(update.GetProgressState(), psNormal);
    EXPECT_EQ(update.ProgressMax(), 10);
    EXPECT_EQ(update.ProgressPos(), 7);
}

TEST_F(W7TaskBarListTest, WithoutABusActivatingDoesNothing) {
    ASSERT_TRUE(Dir.isValid());
    // The address names a socket file that is never created, so no connection can be made.
    TW7TaskBarList::SetBusAddress(QStringLiteral("unix:path=") + Dir.filePath(QStringLiteral("none")));
    TW7TaskBarList list;
    list.SetProgressActive(true);
    // Activation fails without a bus, yet the position is still stored locally.
    EXPECT_FALSE(list.ProgressActive());
    list.SetProgressPos(4);
    EXPECT_EQ(list.ProgressPos(), 4);
}

TEST_F(W7TaskBarListTest, TheDockHearsProgressStateAndEnd) {
    if (!StartBus()) {
        GTEST_SKIP() << "dbus-daemon is not installed (scripts/setup.sh installs it)";
    }
    TW7TaskBarList list;
    // Inactive: kept, not sent.
    list.SetProgressState(psError);
    list.SetProgressState(psNormal);
    list.SetProgressPos(3);
    // Any queued send gets its chance to go out here, so the count below shows nothing was sent
    // while inactive.
    QCoreApplication::processEvents();
    list.SetProgressActive(true);
    ASSERT_TRUE(list.ProgressActive());
    // Activation sends exactly two updates. The first carries progress-visible true and urgent
    // false; the last carries progress 0.3, position 3 over the default maximum of 10.
    ASSERT_TRUE(WaitFor([&] { return Dock.Updates.size() >= 2; }, 5s));
    EXPECT_EQ(Dock.Updates.size(), 2);
    EXPECT_EQ(Dock.Updates[0].arguments().value(0).toString(), QStringLiteral("application://orvex.desktop"));
    EXPECT_EQ(Dock.Updates[0].path(), QStringLiteral("/com/canonical/unity/launcherentry/orvex"));
    const QVariantMap state = qdbus_cast<QVariantMap>(Dock.Updates[0].arguments().value(1));
    EXPECT_EQ(state.value(QStringLiteral("progress-visible")), QVariant(true));
    EXPECT_EQ(state.value(QStringLiteral("urgent")), QVariant(false));
    EXPECT_DOUBLE_EQ(LastProperties().value(QStringLiteral("progress")).toDouble(), 0.3);

    // While active, psError is sent at once as urgent true in a third update.
    list.SetProgressState(psError);
    ASSERT_TRUE(WaitFor([&] { return Dock.Updates.size() == 3; }, 5s));
    EXPECT_EQ(LastProperties().value(QStringLiteral("urgent")), QVariant(true));

    // Deactivating sends a fourth update that hides the progress.
    list.SetProgressActive(false);
    ASSERT_TRUE(WaitFor([&] { return Dock.Updates.size() == 4; }, 5s));
    EXPECT_EQ(LastProperties().value(QStringLiteral("progress-visible")), QVariant(false));
    EXPECT_FALSE(list.ProgressActive());
}

}  // namespace

#include "W7TaskBarListTest.moc"
