#pragma once
// Steps the end-to-end tests share when they drive the real main window.

#include "App.Preferences.h"
#include "App.Startup.h"
#include "GlowButtonMenu.h"
#include "Lib.BaseView.h"
#include "Lib.Common.h"
#include "Lib.ModuleCommands.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.PlatformUtil.h"
#include "Modules.Types.h"
#include "Platform.Qt.h"
#include "Platform.SerialPorts.h"
#include "SimDi.h"
#include "SimEmul.h"
#include "SimObd.h"
#include "SimTarvo.h"
#include "SimulatedController.h"
#include "WaitFor.h"
#include "Win.FormMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

// The machine's serial ports as the simulated controller's pseudo-terminal alone (listed Listed
// times under Name), so a port search (the connect action, the reconnection after an update) finds it.
class TSimPortPlatform : public TPlatformQt {
public:
    QString Port;
    QString Name = QStringLiteral("Sim");
    int Listed = 1;
    void ListCommunicationPorts(TCommunicator* Communicator, TCommunicationPortList& CommPorts) override {
        auto* serial =
            Communicator ? Communicator->findChild<TCommunicator*>(CommunicatorSerialComName) : nullptr;
        for (int i = 0; serial && i < Listed; ++i) {
            CommPorts.push_back(std::make_unique<TCommunicationPort>(serial, Port, Name));
        }
    }
};

class TSimPortStartup : public TStartup {
public:
    QString Port;
    QString Name = QStringLiteral("Sim");
    int Listed = 1;

protected:
    void CreatePlatform() override {
        auto* platform = new TSimPortPlatform;
        platform->Port = Port;
        platform->Name = Name;
        platform->Listed = Listed;
        FPlatform = Own(platform, "TPlatformQt");
    }
};

// Connects the program to Port through the serial communicator, as choosing it in the Port menu
// does; whether it connected is the caller's to check.
inline void ConnectToPort(TStartup& Startup, const QString& Port) {
    auto* composite = Startup.Manager()->Communicator();
    auto* serial = composite ? composite->findChild<TCommunicator*>(CommunicatorSerialComName) : nullptr;
    OrvexControllerVcl->ActGasEcuChangePortExecute(serial, Port);
}

// What holds a running program: its visible windows, the modal dialog with its texts and buttons,
// and the link's state (the settings writes still queued, the polling thread).
inline QString DescribeWindows() {
    QString held;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible()) {
            held += QStringLiteral("window %1 \"%2\"; ")
                        .arg(QString::fromLatin1(top->metaObject()->className()), top->objectName());
        }
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        held += QStringLiteral("modal %1 \"%2\"")
                    .arg(QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle());
        for (QLabel* label : modal->findChildren<QLabel*>()) {
            held += QStringLiteral(" [%1]").arg(label->text());
        }
        for (QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
            held += QStringLiteral(" <%1>").arg(button->objectName());
        }
    } else {
        held += QStringLiteral("no modal dialog");
    }
    if (OrvexManager) {
        held += QStringLiteral("; off-line %1, application mode %2, settings write pending %3")
                    .arg(OrvexManager->IsOffLineModeActive())
                    .arg(OrvexManager->IsApplicationModeActive())
                    .arg(OrvexManager->GetPendingSettingsWrite());
        for (TReadWriteCommand* command : OrvexManager->PendingSettingsWriteCommands()) {
            held += QStringLiteral(" <%1>").arg(command->Name());
        }
        held += QStringLiteral(", polling thread %1").arg(OrvexManager->GetTimerThreadEnabled());
    }
    return held;
}

// Asks the window to close every 100 ms until it goes: a settings write still queued refuses the
// close meanwhile. While a modal dialog is up (a question of the main tick, the close question)
// nothing is asked: a user cannot close the window behind it, and a close accepted then would end
// the polling thread under the question, whose answer may still queue writes. With Quiet the close
// question and the settings and recording save questions are switched off first.
// Once the window is gone, any other window still open is closed too. A program still running
// 90 s after the first ask fails the test with what held it (its windows, the modal dialog and its
// texts, the link's state) and ends every event loop, so a refused close never hangs the suite.
inline void KeepClosing(QWidget* Form, bool Quiet = true) {
    if (Quiet) {
        Config->Preferences()->StoreConfirmApplicationClose(false);
        Config->Preferences()->StoreAskIfSaveSettings(false);
        Config->Preferences()->StoreAskIfSaveRecorder(false);
    }
    auto* closer = new QTimer(Form);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(closer, &QTimer::timeout, Form, [Form, closer, since] {
        if (!QApplication::activeModalWidget()) {
            Form->close();
        }
        if (!Form->isVisible()) {
            // A window left open (a search or tool window) would keep the program running.
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->isVisible() && top->isWindow()) {
                    top->close();
                }
            }
        }
        if (since->elapsed() < 90000) {
            return;
        }
        closer->stop();
        const QString held = DescribeWindows();
        ADD_FAILURE() << "the program did not end 90 s after its window was asked to close: "
                      << held.toStdString();
        QCoreApplication::exit(99);
    });
    closer->start(100);
}

// Wraps one of the controller's hooks so that Ran is set once the hook's own work has run.
inline void NoteWhenRun(TObjectProcedure& Hook, bool& Ran) {
    Hook = [&Ran, hook = Hook] {
        if (hook) {
            hook();
        }
        Ran = true;
    };
}

// The program with a platform object that notes every warning beep's caller; the beeps still sound.
class TBeepRecordingStartup : public TStartup {
public:
    class TPlatform : public TPlatformQt {
    public:
        void WarningBeep(const QString& Caller, bool DebugComm) override {
            Beeps << Caller;
            TPlatformQt::WarningBeep(Caller, DebugComm);
        }
        QStringList Beeps;
    };
    TPlatform* Beeper = nullptr;

protected:
    void CreatePlatform() override {
        Beeper = new TPlatform;
        FPlatform = Own(Beeper, "TPlatformQt");
    }
};

// The active view of class T (a page the switcher shows now), or nullptr.
template <class T>
T* ShownView() {
    auto* switcher = dynamic_cast<TViewSwitcher*>(ViewSwitcher);
    for (QObject* view : switcher ? switcher->ActiveViews() : std::vector<QObject*>{}) {
        if (auto* page = qobject_cast<T*>(view)) {
            return page;
        }
    }
    return nullptr;
}

// Answers every modal dialog (task dialogs included) by the first of Buttons it offers, every
// 5 ms while Timer runs.
inline void AnswerModalDialogs(QTimer& Timer, const QStringList& Buttons = {"Yes", "OK"}) {
    QObject::connect(&Timer, &QTimer::timeout, [Buttons] {
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            for (const QString& name : Buttons) {
                if (auto* button = box->findChild<QPushButton*>(name)) {
                    button->click();
                    return;
                }
            }
        }
    });
    Timer.start(5);
}

// The main window's ribbon button that runs ActionName; nullptr when there is none.
inline QAbstractButton* RibbonButton(QWidget* Form, const char* ActionName) {
    for (QAbstractButton* button : Form->findChildren<QAbstractButton*>()) {
        if (button->property("ActionName").toString() == QLatin1String(ActionName)) {
            return button;
        }
    }
    return nullptr;
}

// The user's side of the modal dialogs while Timer runs (every 10 ms): a file dialog named in
// FileDialogs takes File (any other is cancelled), a question is answered Yes, a message OK.
inline void AnswerDialogs(QTimer& Timer, const QString& File, const QStringList& FileDialogs) {
    QObject::connect(&Timer, &QTimer::timeout, [File, FileDialogs] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            if (!FileDialogs.contains(files->objectName())) {
                files->reject();
                return;
            }
            files->selectFile(File);
            // Queued: accepting may ask whether to replace the file, in a loop of its own.
            QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
            return;
        }
        if (auto* box = qobject_cast<QDialog*>(modal)) {
            for (const char* name : {"Yes", "OK"}) {
                if (auto* button = box->findChild<QPushButton*>(QLatin1String(name))) {
                    button->click();
                    return;
                }
            }
            if (auto* message = qobject_cast<QMessageBox*>(box)) {
                if (QAbstractButton* yes = message->button(QMessageBox::Yes)) {
                    yes->click();
                } else if (QAbstractButton* ok = message->button(QMessageBox::Ok)) {
                    ok->click();
                }
            }
        }
    });
    Timer.start(10);
}

// Every file dialog takes the file that Path names at that moment (every 10 ms while Owner lives).
inline QTimer* ChooseFileInDialogs(QObject* Owner, const QString& Path) {
    auto* timer = new QTimer(Owner);
    QObject::connect(timer, &QTimer::timeout, Owner, [&Path] {
        if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            files->selectFile(Path);
            // Queued: accepting may ask whether to replace the file, in a loop of its own.
            QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
        }
    });
    timer->start(10);
    return timer;
}

// Answers the platform's message boxes, questions and task dialogs every 5 ms while Owner lives: each box's
// text is appended to Texts, then the button Choose names for it is clicked (without Choose, or when it names
// nothing: "Yes" where the box has it, else "OK"). Other modal dialogs are left alone.
inline QTimer* AnswerPlatformDialogs(QObject* Owner, QStringList& Texts,
                                     const std::function<QString(const QString& Text)>& Choose = {}) {
    auto* timer = new QTimer(Owner);
    QObject::connect(timer, &QTimer::timeout, Owner, [&Texts, Choose] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box || (box->objectName() != QLatin1String("PlatformDialog") &&
                     box->objectName() != QLatin1String("TaskDialog"))) {
            return;
        }
        auto* message = box->findChild<QLabel*>(QStringLiteral("Message"));
        const QString text = message ? message->text() : QString();
        QStringList names;
        if (Choose) {
            names << Choose(text);
        }
        names << QStringLiteral("Yes") << QStringLiteral("OK");
        for (const QString& name : names) {
            if (auto* button = box->findChild<QPushButton*>(name)) {
                Texts << text;
                button->click();
                return;
            }
        }
    });
    timer->start(5);
    return timer;
}

// Runs Inside once the modal dialog of class T that Open shows is up, then closes it with Esc
// unless Inside closed it; Failure tells when it never opened. Returns when Open has returned and
// Inside has run.
template <class T>
void WithModalDialog(const std::function<void()>& Open, const std::function<void(T* Dialog)>& Inside,
                     QString& Failure) {
    using namespace std::chrono_literals;
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto done = qScopeGuard([&] { ran = true; });
        T* dialog = nullptr;
        WaitFor([&] { return (dialog = qobject_cast<T*>(QApplication::activeModalWidget())) != nullptr; },
                10s);
        if (!dialog) {
            Failure = QStringLiteral("the dialog did not open");
            return;
        }
        Inside(dialog);
        if (dialog->isVisible() && QApplication::activeModalWidget() == dialog) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
    });
    Open();
    // Open may have shown nothing: the check above still runs before its references go.
    WaitFor([&] { return ran; }, 30s);
}

// Fills Menu as opening it does (its aboutToShow handlers run) and triggers the item whose text is
// Text; false when the menu offers none.
inline bool TriggerMenuItem(QMenu* Menu, const QString& Text) {
    if (!Menu) {
        return false;
    }
    emit Menu->aboutToShow();
    for (QAction* item : Menu->actions()) {
        if (!item->isSeparator() && item->text() == Text) {
            item->trigger();
            return true;
        }
    }
    return false;
}

// --- the on-line updater's update service

// The program with Service as its update service (a test's local one, or an address nothing answers
// on); everything else as installed.
class TWebServiceStartup : public TStartup {
public:
    TWebUpdateService Service;

protected:
    TWebUpdateService WebUpdateService() const override { return Service; }
};

// Runs Scenario once DelayMs have passed and no modal dialog or message box is up, or on its way
// out. A question the start-up asks (missing catalogues, for one) may still be open then: a scenario
// started from inside its loop would keep that loop from ending and find each question of its own
// refused while that one stands. After 10 s it runs anyway.
// Whether no modal dialog is up and no message box is open or on its way out (hidden, its loop not
// yet left).
inline bool NoDialogOpen() {
    return !QApplication::activeModalWidget() && (!PlatformUtil || PlatformUtil->MessageCount() == 0);
}

inline void StartScenario(QObject* Context, const std::function<void()>& Scenario, int DelayMs = 300) {
    auto* timer = new QTimer(Context);
    QElapsedTimer since;
    since.start();
    QObject::connect(timer, &QTimer::timeout, Context, [timer, Scenario, since, DelayMs] {
        const bool dialogUp =
            QApplication::activeModalWidget() || (PlatformUtil && PlatformUtil->MessageCount() > 0);
        if (since.elapsed() < DelayMs || (dialogUp && since.elapsed() < 10000)) {
            return;
        }
        timer->stop();  // kept until Context goes: the scenario runs inside this slot
        Scenario();
    });
    timer->start(10);
}

// Runs the whole program (App, started by Startup, which the run takes over), OFF-LINE at first;
// once its window Form shows, Scenario runs. ChecksDone turns true each time the checks after a
// connect have ended.
inline void RunProgramOffLine(TOrvexApplication& App, TStartup* Startup, TFormMainOrvex*& Form,
                              bool& ChecksDone, const std::function<void()>& Scenario) {
    const auto onShown = [&](TFormMainOrvex* Shown) {
        Form = Shown;
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, ChecksDone);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Shown, Scenario);
    };
    EXPECT_EQ(RunProgram(App, onShown, {}, Startup), 0);
}

// The view switcher's pages that have contents, in its order, each by name with its view and
// contents: listed before the first switch, which may add views.
inline std::vector<std::tuple<QString, TBaseView*, QWidget*>> SwitcherPages() {
    std::vector<std::tuple<QString, TBaseView*, QWidget*>> pages;
    for (const auto& info : dynamic_cast<TViewSwitcher*>(ViewSwitcher)->ViewInfos()) {
        if (info->View && info->ViewContents) {
            pages.emplace_back(info->ViewName, info->View, info->ViewContents);
        }
    }
    return pages;
}

// Runs the whole program (App, started by Startup, which the run takes over) connected to Port;
// once the checks after connecting have ended (or, with Ready, once it holds: a locked controller
// is not checked) and no dialog is open, Step runs with the window up and may set Failure. The
// window then closes through KeepClosing, also after a failure. Returns Failure, or what kept Step
// from running.
inline QString RunConnected(TOrvexApplication& App, TStartup* Startup, const QString& Port,
                            const std::function<void(QString& Failure)>& Step,
                            const std::function<bool()>& Ready = {}) {
    using namespace std::chrono_literals;
    TFormMainOrvex* form = nullptr;
    bool checksDone = false;
    QString failure;
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        ConnectToPort(*Startup, Port);
        if (!Startup->Manager()->IsApplicationModeActive()) {
            failure = QStringLiteral("not connected to the simulated controller");
            return;
        }
        if (!WaitFor([&] { return (Ready ? Ready() : checksDone) && !QApplication::activeModalWidget(); },
                     20s)) {
            failure = QStringLiteral("the checks after connecting did not end");
            return;
        }
        Step(failure);
    };
    RunProgramOffLine(App, Startup, form, checksDone, scenario);
    return failure;
}

// The simulated controller with its main, DI, OBD and emulation modules at the identity's
// versions. Direct makes it a direct-injection controller: the DI software's firmware type and
// targets, and the application type that turns the program's direct-injection flag on. The identity
// is complete before the modules are made, so each serves the version the controller reports.
struct TSimControllerRig {
    explicit TSimControllerRig(bool Direct = false,
                               std::uint8_t DiVersion = TSimDeviceRecord{}.AppExt1ModuleVersion)
        : identity(MakeIdentity(Direct, DiVersion)) {
        sim.SetIdentity(identity);
    }
    // A controller of the identity given (board, module versions).
    explicit TSimControllerRig(const TSimIdentity& Identity) : identity(Identity) {
        sim.SetIdentity(identity);
    }
    static TSimIdentity MakeIdentity(bool Direct, std::uint8_t DiVersion) {
        TSimIdentity made;
        if (Direct) {
            made.Record.AppType = 2;
            made.Record.AppTarget = 1;
            made.Record.BootTarget = 1;
            made.Record.ApplicationType = AT_DI_M48_std;
        }
        made.Record.AppExt1ModuleVersion = DiVersion;
        return made;
    }
    // The requests with Code the controller has got so far.
    int Requests(std::uint8_t Code) const {
        int count = 0;
        for (const TSimRequest& request : sim.Requests()) {
            count += request.Code() == Code ? 1 : 0;
        }
        return count;
    }
    TSimulatedController sim;
    TSimIdentity identity;
    TSimTarvo tarvo{sim, identity.Record.AppMainModuleVersion};
    TSimDi di{sim, identity.Record.AppExt1ModuleVersion};
    TSimObd obd{sim, identity.Record.AppExt2ModuleVersion};
    TSimEmul emul{sim, identity.Record.AppExt3ModuleVersion};
};
