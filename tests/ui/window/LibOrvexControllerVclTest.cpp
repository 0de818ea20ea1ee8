// labels: ui
// The controller's form part over the program's device side and its real action list: the
// OFF-LINE mark following the state, the questions before closing (also for a change the
// controller refused), the window placement kept at close, a refused close and the close that
// waits for a write, the message-queue subscriptions, and the installation check at start.

#include "App.ActionCatalogue.h"
#include "App.DataConfig.h"
#include "App.Preferences.h"
#include "ConnectionRig.h"
#include "Lib.Binder.h"
#include "Lib.ControlRttiWidgets.h"
#include "Lib.DataRecorder.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.PortFinder.h"
#include "Lib.Updater.h"
#include "Modules.DI.Module.h"
#include "Modules.DI.Oscilloscope.h"
#include "RActions.h"
#include "WaitFor.h"
#include "Win.CtlRecorderView.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <cstdlib>

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "LibOrvexControllerVclTest";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The controller looking for its installation's catalogue and code texts where the test put them.
class TInstalledControllerVcl : public TOrvexControllerVcl {
public:
    using TOrvexControllerVcl::TOrvexControllerVcl;
    QString Locale;
    QString Resources;

protected:
    QString LocaleFolder() const override { return Locale; }
    QString ResourceFolder() const override { return Resources; }
};

void WriteFile(const QString& Path, const QByteArray& Content) {
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Content);
}

// A firmware image with a valid trailer: "###", type and target set, the sum of bytes 3..56, the
// size's low byte.
QByteArray FirmwareImage() {
    QByteArray trailer(59, '\0');
    trailer[0] = trailer[1] = trailer[2] = '#';
    trailer[3] = 3;
    trailer[4] = 1;
    trailer[57] = 4;
    trailer[58] = static_cast<char>(16 + 59);
    return QByteArray(16, '\x5a') + trailer;
}

struct ControllerVcl : ::testing::Test {
    explicit ControllerVcl(bool RealTarvo = false) : Rig(60, false, RealTarvo) {
        App();
        Config.SetPreventSaveIniFile(true);
        Rig.Platform.OnListCommunicationPorts = [this](TCommunicator* Member, TCommunicationPortList& List) {
            if (Member == &Rig.Serial) {
                for (const QString& path : Ports) {
                    List.push_back(std::make_unique<TCommunicationPort>(Member, path, path));
                }
            }
        };
        BuildActionCatalogue(&Actions, {});
    }
    ~ControllerVcl() override {
        if (Ctl) {
            Ctl->ProgramClose();
        }
        Rig.Manager->TimerThread->WaitFor();
        Ctl.reset();
        Finder.reset();
    }
    // A complete installation: one update file the updater lists, the English interface catalogue,
    // both trouble-code lists.
    void Make() {
        Finder = std::make_unique<TPortFinder>(Rig.Manager.get());
        auto ctl = std::make_unique<TInstalledControllerVcl>(Rig.Manager.get(), &Rig.Logic, &Binder,
                                                             Finder.get(), &Config, &Queue);
        ctl->Locale = Install.filePath("locale");
        ctl->Resources = Install.filePath("Resource");
        Ctl = std::move(ctl);
        Ctl->AttachActionList(&Actions);
        WriteFile(FirmwareFile(), FirmwareImage());
        Upd.AddExtraFile(FirmwareFile());
        WriteFile(Install.filePath("locale/en/LC_MESSAGES/Darudedo.mo"), "catalogue");
        WriteFile(Install.filePath("Resource/OBD-Codes-en.lng"), "codes");
        WriteFile(Install.filePath("Resource/OBD-Codes-AutoClear.lng"), "codes");
    }
    QString FirmwareFile() const { return Install.filePath("Data/fw.sua"); }
    TAction* Act(const char* Name) { return Actions.findChild<TAction*>(QLatin1String(Name)); }
    // The device module holds an application's identity (what a settings file could be made of).
    void PlausibleData() {
        TUIStateDevice* s = Rig.Device->UIState();
        s->FAppType->SetIntValue(3);
        s->FAppTarget->SetIntValue(1);
        s->FAppMainVersion->SetIntValue(2);
        s->FAppReleaseVersion->SetIntValue('B');
    }
    // Connected to the simulated controller, with a change of the stand-in's first parameter to
    // Value queued for the autosave.
    void ConnectWithAChange(int Value) {
        Rig.Serve(TSimIdentity{});
        Rig.Manager->OnOfflineModeChange(false);
        Rig.Connect();
        ASSERT_TRUE(Rig.Manager->IsApplicationModeActive());
        TVariable::TSectionLock section;
        Rig.Tarvo->UIState->FConfigParam->SetIntValue(Value);
        ASSERT_TRUE(Rig.Manager->GetPendingSettingsWrite());
    }
    QStringList TaskDialogTexts() const {
        QStringList texts;
        for (const auto& call : Rig.Platform.TaskDialogs) {
            texts << call.Text;
        }
        return texts;
    }

    QTemporaryDir Install;
    TConnectionRig Rig;
    TConfig Config;
    TUpdater Upd;
    TBinder Binder;
    TMessageQueue Queue;
    QObject Actions;
    QStringList Ports;
    std::unique_ptr<TPortFinder> Finder;
    std::unique_ptr<TOrvexControllerVcl> Ctl;
};

TEST_F(ControllerVcl, TheOffLineMarkFollowsTheStateAndTheActionsRunTheController) {
    Config.Preferences()->StoreGasEcuAutoConnect(false);
    Make();
    // Its handlers are the controller's now: no longer waiting for one.
    for (const char* name : {"ActGasEcuConnect", "ActGasEcuDisconnect", "ActGasEcuOffline", "ActGasEcuPort",
                             "ActFTDISpeedUp", "ActFTDIResetDefaultSpeed"}) {
        EXPECT_FALSE(Act(name)->property("PendingHandler").toBool()) << name;
    }
    Ctl->ProgramInit();
    EXPECT_TRUE(Act("ActGasEcuOffline")->isChecked());
    EXPECT_TRUE(Act("ActTwoStGasEcuOffline")->isChecked());

    Ctl->MarkGasEcuOffline(false, false, false);
    EXPECT_FALSE(Act("ActGasEcuOffline")->isChecked());
    EXPECT_FALSE(Act("ActTwoStGasEcuOffline")->isChecked());
    EXPECT_FALSE(Rig.Manager->IsOffLineModeActive());

    // The user checks "Off-line": the program goes OFF-LINE and remembers it.
    Config.Settings()->StoreOfflineMode(false);
    Act("ActGasEcuOffline")->Execute();
    EXPECT_TRUE(Act("ActGasEcuOffline")->isChecked());
    EXPECT_TRUE(Rig.Manager->IsOffLineModeActive());
    EXPECT_TRUE(Config.Settings()->OfflineMode());

    // "Disconnect" while OFF-LINE changes nothing.
    Act("ActGasEcuDisconnect")->Execute();
    EXPECT_TRUE(Act("ActGasEcuOffline")->isChecked());
    EXPECT_TRUE(Rig.Platform.TaskDialogs.empty());
}

TEST_F(ControllerVcl, TheBusyPanelShowsItsTextOnlyWhileItsWindowIsInFront) {
    Make();
    QWidget form;
    form.resize(600, 400);
    auto* panel = new QWidget(&form);
    panel->resize(10, 10);
    panel->hide();
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, QColor(1, 2, 3));
    panel->setPalette(palette);
    Ctl->SetWaitPanel(panel);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &form; }, std::chrono::seconds(5)));

    Rig.Logic.SetReadingSettingsFromFile(true);
    Ctl->ShowWaitStatusPanel();
    ASSERT_TRUE(panel->isVisible());
    auto* label = panel->findChild<QLabel*>(QStringLiteral("LblWaitStatus"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Reading settings from file..."));
    EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(1, 2, 3));  // the panel's own colour
    EXPECT_GT(panel->width(), label->fontMetrics().horizontalAdvance(label->text()));
    EXPECT_LE(std::abs(panel->geometry().center().x() - form.rect().center().x()), 1);
    EXPECT_LE(std::abs(panel->geometry().center().y() - form.rect().center().y()), 1);

    // A modal dialog in front: the panel goes until the window is in front again.
    QDialog dialog(&form);
    dialog.setModal(true);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &dialog; }, std::chrono::seconds(5)));
    Ctl->ShowWaitStatusPanel();
    EXPECT_FALSE(panel->isVisible());
    dialog.hide();
    form.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &form; }, std::chrono::seconds(5)));
    Ctl->ShowWaitStatusPanel();
    EXPECT_TRUE(panel->isVisible());

    Rig.Logic.SetReadingSettingsFromFile(false);
    Ctl->ShowWaitStatusPanel();
    EXPECT_FALSE(panel->isVisible());

    // The link's own states bring their colours ($00BBGGRR 0xF9C8E0 and 0x9FCFFF).
    Rig.Manager->SetHardwareRestarted(true);
    Rig.Manager->SetInitCommunicationInProgress(true);
    Ctl->ShowWaitStatusPanel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(label->text(), QStringLiteral("Reading settings after hardware restart..."));
    EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(224, 200, 249));
    Rig.Manager->SetInitCommunicationInProgress(false);
    Rig.Manager->SetHardwareRestarted(false);
    // A polling step that finds no controller restores the connection.
    Rig.Manager->OnOfflineModeChange(false);
    Rig.Manager->TimerThreadWorkStep();
    ASSERT_TRUE(Rig.Manager->RestoringCommunicationByThread());
    Ctl->ShowWaitStatusPanel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(label->text(), QStringLiteral("Restoring connection after communication error..."));
    EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(255, 207, 159));
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &dialog; }, std::chrono::seconds(5)));
    Ctl->ShowWaitStatusPanel();
    EXPECT_FALSE(panel->isVisible());
    dialog.hide();
    Rig.Manager->OnOfflineModeChange(true);
}

// The controller takes the main form's context menu: a form that arranged one of its own is
// refused, and the registered form's own menu handler never runs.
TEST_F(ControllerVcl, AMainFormWithAContextMenuOfItsOwnIsRefused) {
    struct TMenuForm : QWidget {
        int Menus = 0;
        void contextMenuEvent(QContextMenuEvent*) override { ++Menus; }
    };
    Make();
    for (Qt::ContextMenuPolicy policy : {Qt::CustomContextMenu, Qt::ActionsContextMenu}) {
        QWidget own;
        own.setContextMenuPolicy(policy);
        try {
            Ctl->RegisterMainForm(&own);
            ADD_FAILURE() << "a form with its own context menu was taken, policy " << policy;
        } catch (const EProgrammingError& E) {
            EXPECT_TRUE(QString::fromUtf8(E.what()).endsWith("Unable to set OnContextPopup on FMain"))
                << E.what();
        }
    }
    TMenuForm form;
    Ctl->RegisterMainForm(&form);  // the refused ones left nothing registered
    EXPECT_EQ(Ctl->MainForm(), &form);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), form.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&form, &menu);
    EXPECT_EQ(form.Menus, 0);
}

TEST_F(ControllerVcl, RecorderOptionsAreStoredAndAutostartOffLineDoesNotRecord) {
    Make();
    TDataRecorder recorder(nullptr, &Rig.Logic, Rig.Manager.get());
    TConfigSectionRecorder* settings = recorder.RecorderSettings();
    ASSERT_NE(settings, nullptr);
    settings->SetAutoStart(false);
    settings->SetShowGrid(true);
    Ctl->InstallRecorderActionHandlers();
    // The actions show the stored options from the start.
    EXPECT_FALSE(Act("ActRecorderAutostart")->isChecked());
    EXPECT_TRUE(Act("ActRecorderShowGrid")->isChecked());

    Act("ActRecorderShowGrid")->Execute();
    EXPECT_FALSE(settings->ShowGrid());
    EXPECT_FALSE(Act("ActRecorderShowGrid")->isChecked());

    ASSERT_FALSE(Rig.Manager->IsApplicationModeActive());
    Act("ActRecorderAutostart")->Execute();
    EXPECT_TRUE(settings->AutoStart());
    EXPECT_TRUE(Act("ActRecorderAutostart")->isChecked());
    EXPECT_FALSE(recorder.Recording());

    // A marker needs a running recording of the controller's application.
    Act("ActMarkingsAdd")->Execute();
    ASSERT_EQ(Rig.Platform.WarningBeeps.size(), 1u);
    EXPECT_EQ(Rig.Platform.WarningBeeps[0].first, QStringLiteral("ActMarkingsAddExecute"));
    EXPECT_TRUE(Rig.Platform.Tones.empty());
    EXPECT_EQ(recorder.MarkingsToAdd(), 0);
}

// The zoom doubles and halves between 1 and 16, telling the views at each change and beeping at the
// ends; connected and recording, a marker is published with its sender and sounds 2000 Hz for 450 ms.
TEST_F(ControllerVcl, ZoomStaysWithinOneToSixteenAndAMarkerSoundsWhileRecording) {
    Make();
    TDataRecorder recorder(nullptr, &Rig.Logic, Rig.Manager.get());
    Ctl->InstallRecorderActionHandlers();
    Queue.TimerMessages->start();
    QStringList messages;
    QObject* markerSender = nullptr;
    for (const char* name : {"REC_ZOOM_CHANGE", "MARKINGS_ADD"}) {
        Queue.Subscribe(QLatin1String(name), false,
                        TMessageHandler(this, name, [&](const TMessageParams& Params) {
                            messages << Params.MessageName();
                            markerSender = Params.Sender();
                        }));
    }
    const int savedZoom = RecorderZoom;
    auto restoreZoom = qScopeGuard([&] { RecorderZoom = savedZoom; });
    RecorderZoom = 1;
    QList<int> zooms;
    // Delivered after each step: the queue holds one of each name until its delivery.
    for (int i = 0; i < 5; ++i) {
        Act("ActRecorderZoomIn")->Execute();
        Queue.DispatchNow();
        zooms << RecorderZoom;
    }
    EXPECT_EQ(zooms, (QList<int>{2, 4, 8, 16, 16}));
    EXPECT_EQ(messages.count(QStringLiteral("REC_ZOOM_CHANGE")), 4);
    ASSERT_EQ(Rig.Platform.WarningBeeps.size(), 1u);
    EXPECT_EQ(Rig.Platform.WarningBeeps[0].first, QStringLiteral("ActRecorderZoomInExecute"));
    zooms.clear();
    for (int i = 0; i < 5; ++i) {
        Act("ActRecorderZoomOut")->Execute();
        zooms << RecorderZoom;
    }
    EXPECT_EQ(zooms, (QList<int>{8, 4, 2, 1, 1}));
    ASSERT_EQ(Rig.Platform.WarningBeeps.size(), 2u);
    EXPECT_EQ(Rig.Platform.WarningBeeps[1].first, QStringLiteral("ActRecorderZoomOutExecute"));

    Rig.Serve(TSimIdentity{});
    Rig.Manager->OnOfflineModeChange(false);
    Rig.Connect();
    ASSERT_TRUE(Rig.Manager->IsApplicationModeActive());
    // Connected but not recording: still only the beep.
    Rig.Platform.WarningBeeps.clear();
    Act("ActMarkingsAdd")->Execute();
    ASSERT_EQ(Rig.Platform.WarningBeeps.size(), 1u);
    EXPECT_EQ(Rig.Platform.WarningBeeps[0].first, QStringLiteral("ActMarkingsAddExecute"));
    EXPECT_TRUE(Rig.Platform.Tones.empty());
    recorder.StartRecording(false);
    ASSERT_TRUE(recorder.Recording());
    messages.clear();
    Act("ActMarkingsAdd")->Execute();
    Queue.DispatchNow();
    recorder.StopRecording();
    EXPECT_EQ(messages, QStringList{QStringLiteral("MARKINGS_ADD")});
    EXPECT_EQ(markerSender, Act("ActMarkingsAdd"));
    EXPECT_EQ(Rig.Platform.Tones, (std::vector<std::pair<int, int>>{{2000, 450}}));
    EXPECT_EQ(Rig.Platform.WarningBeeps.size(), 1u);
}

TEST_F(ControllerVcl, AnEmptyOscilloscopeIsNotSavedAndNoDialogOpens) {
    Make();
    Ctl->InstallRecorderActionHandlers();
    int dialogs = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            ++dialogs;
            dialog->reject();
        }
    });
    watch.start(5);
    Act("ActOscilloscopeSaveFile")->Execute();
    ASSERT_EQ(Rig.Platform.MessageBoxes.size(), 1u);
    EXPECT_EQ(Rig.Platform.MessageBoxes[0].Msg, QStringLiteral("Cannot save empty file."));
    EXPECT_EQ(dialogs, 0);
}

// An oscilloscope file damaged since it was saved, through "From file...": what was read is taken
// and one warning names the damage and what was read; a file rejected for its damage names it too
// and leaves the measurements held; the whole file loads without a word.
TEST_F(ControllerVcl, AnOscilloscopeFileDamagedSinceItWasSavedSaysSo) {
    Make();
    Ctl->InstallRecorderActionHandlers();
    TOscilloscope* scope = Rig.DI->Oscilloscope();
    // Two measurements, sample i = i / 100 and i / 50.
    for (int j = 1; j <= 2; ++j) {
        TOscilloscopeValueBuffer values{};
        for (int i = 0; i < KOscSampleCount; ++i) {
            values[static_cast<std::size_t>(i)] = i * j / 100.0;
        }
        scope->AddData(std::make_unique<TOscilloscopeData>(
            QStringLiteral("M%1").arg(j), values, 20, QStringLiteral("A"), QStringLiteral("I"), otcChannel1,
            QStringLiteral("C1"), QStringLiteral("C2"), 3.95, 40, 500, 150, j, 7));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("scope.osc");
    scope->WriteDataToFile(path);
    QFile savedFile(path);
    ASSERT_TRUE(savedFile.open(QIODevice::ReadOnly));
    const QByteArray saved = savedFile.readAll();
    savedFile.close();
    // Line 1 the header, 2 the separator, 3..16 the key rows, 17..24 the trigger offsets, 25 + i
    // sample row i.
    auto lineStart = [&saved](int Line) {
        qsizetype at = 0;
        for (int l = 1; l < Line; ++l) {
            at = saved.indexOf("\r\n", at) + 2;
        }
        return at;
    };
    ASSERT_TRUE(saved.mid(lineStart(325)).startsWith("300;3;6;\r\n"));
    const QString damaged = "Damaged oscilloscope file: \r\n\r\n * ";
    const QString rejected = "Invalid oscilloscope file: \r\n\r\n * [B3] - File corrupted";
    const struct {
        const char* Name;
        QByteArray Bytes;
        QString Warning;  // before the file's name; empty: none
        int Samples;      // of each measurement read; -1: none taken
    } shapes[] = {
        {"whole", saved, {}, 512},
        {"cut in sample row 300", saved.left(lineStart(325) + 5),
         damaged + "The file ends early, in the middle of line 325.\r\n * Sample rows from 300 on are "
                   "missing.\r\n\r\nRead: 2 measurements, 300 of 512 samples each.",
         300},
        {"cut after sample row 299", saved.left(lineStart(325)),
         damaged + "Sample rows from 300 on are missing.\r\n\r\nRead: 2 measurements, 300 of 512 samples "
                   "each.",
         300},
        {"cut in the trigger offsets", saved.left(lineStart(21) + 5),
         damaged + "The file ends early, in the middle of line 21.\r\n * Sample rows from 0 on are "
                   "missing.\r\n\r\nRead: 2 measurements, 0 of 512 samples each.",
         0},
        {"3000 NUL bytes in sample row 300",
         QByteArray(saved).insert(lineStart(325) + 4, QByteArray(3000, '\0')),
         damaged + "The file holds 3000 NUL characters, the first in line 325.\r\n\r\nRead: 2 "
                   "measurements, 512 of 512 samples each.",
         512},
        {"cut in the key rows", saved.left(lineStart(10) + 3),
         rejected + "\r\n * The file ends early, in the middle of line 10.", -1},
        {"a 3 MB line in sample row 300",
         QByteArray(saved).insert(lineStart(325) + 4, QByteArray(3 << 20, 'x') + "\r\n"), rejected, -1},
    };
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            files->selectFile(path);
            QMetaObject::invokeMethod(files, "accept");
        }
    });
    user.start(5);
    Rig.Platform.MessageBoxResult = mrYes;  // replacing what the store holds
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.Name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(shape.Bytes);
        file.close();
        Rig.Platform.MessageBoxes.clear();
        const TOscilloscopeValueBuffer held = scope->DataItem(0)->ValueBuffer();
        Act("ActOscilloscopeLoadFile")->Execute();
        QStringList warnings;
        for (const auto& box : Rig.Platform.MessageBoxes) {
            if (!box.Msg.startsWith("This will erase all present oscilloscope data.")) {
                warnings << box.Msg;
            }
        }
        if (shape.Warning.isEmpty()) {
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
        } else {
            ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
            EXPECT_TRUE(warnings[0].endsWith(shape.Warning + "\r\n\r\n" + path)) << warnings[0].toStdString();
        }
        if (shape.Samples < 0) {
            // Refused before anything was taken: the measurements held stay.
            ASSERT_EQ(scope->DataCount(), 2);
            EXPECT_EQ(scope->DataItem(0)->ValueBuffer(), held);
            continue;
        }
        ASSERT_EQ(scope->DataCount(), 2);
        for (int j = 1; j <= 2; ++j) {
            const TOscilloscopeValueBuffer& values = scope->DataItem(j - 1)->ValueBuffer();
            for (int i : {0, 299, 300, 511}) {
                // Row 300 of the NUL shape carries them in measurement 1's field: no number.
                const bool lost = i >= shape.Samples || (shape.Bytes.contains('\0') && i == 300 && j == 1);
                EXPECT_DOUBLE_EQ(values[static_cast<std::size_t>(i)], lost ? 0.0 : i * j / 100.0)
                    << j << " " << i;
            }
        }
    }
}

TEST_F(ControllerVcl, ClosingAsksTheQuestionsInTheirOrder) {
    struct Case {
        const char* What;
        bool Data;          // plausible application data held OFF-LINE
        int Answer;         // the user's answer to every question
        bool SaveSucceeds;  // the settings file is written
        QStringList Asked;  // the questions, in order
        bool Closes;
    };
    const QString save = "Do you want to save settings to file?";
    const QString close = "Do you want to close application?";
    const std::vector<Case> cases = {
        {"data, not saved", true, mrNo, true, {save}, true},
        {"data, cancelled", true, mrCancel, true, {save}, false},
        {"data, saved", true, mrYes, true, {save}, true},
        {"data, saving failed", true, mrYes, false, {save}, false},
        {"no data, confirmed", false, mrYes, true, {close}, true},
        {"no data, refused", false, mrNo, true, {close}, false},
    };
    Make();
    QWidget form;
    Ctl->RegisterMainForm(&form);
    Ctl->MarkGasEcuOffline(true, false, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Rig.Platform.TaskDialogs.clear();
        if (c.Data) {
            PlausibleData();
        } else {
            Rig.Device->UIState()->FAppType->SetIntValue(0);
        }
        Config.Preferences()->StoreAskIfSaveSettings(true);
        Config.Preferences()->StoreConfirmApplicationClose(true);
        int saves = 0;
        Ctl->FOnSaveSettingsFile = [&] {
            ++saves;
            return c.SaveSucceeds;
        };
        Rig.Platform.TaskDialogResult = c.Answer;
        bool canClose = false;
        Ctl->FormCloseQuery(&form, canClose);
        EXPECT_EQ(canClose, c.Closes);
        EXPECT_EQ(TaskDialogTexts(), c.Asked);
        EXPECT_EQ(saves, c.Answer == mrYes && c.Data ? 1 : 0);
        ASSERT_EQ(Rig.Platform.TaskDialogs.size(), 1u);
        if (c.Data) {
            EXPECT_EQ(Rig.Platform.TaskDialogs[0].Caption, "Closing application...");
        }
        EXPECT_EQ(Rig.Platform.TaskDialogs[0].CheckboxText, "Do not ask again");
    }
    // A form other than the main form is never asked about.
    Rig.Platform.TaskDialogs.clear();
    QWidget other;
    bool canClose = false;
    Ctl->FormCloseQuery(&other, canClose);
    EXPECT_TRUE(canClose);
    EXPECT_TRUE(Rig.Platform.TaskDialogs.empty());
}

TEST_F(ControllerVcl, DoNotAskAgainTurnsThePreferenceAndItsActionOff) {
    Make();
    QWidget form;
    Ctl->RegisterMainForm(&form);
    Ctl->MarkGasEcuOffline(true, false, false);
    PlausibleData();
    Rig.Platform.TaskDialogResult = mrNo;
    Rig.Platform.TaskDialogVerify = true;
    bool canClose = false;
    Ctl->FormCloseQuery(&form, canClose);
    EXPECT_TRUE(canClose);
    EXPECT_FALSE(Config.Preferences()->AskIfSaveSettings());
    EXPECT_FALSE(Act("ActTwoStAskIfSaveSettings")->isChecked());
    // Not asked any more; the closing question comes instead.
    Rig.Platform.TaskDialogs.clear();
    Rig.Platform.TaskDialogVerify = false;
    Rig.Platform.TaskDialogResult = mrYes;
    Ctl->FormCloseQuery(&form, canClose);
    EXPECT_EQ(TaskDialogTexts(), QStringList{"Do you want to close application?"});
}

TEST_F(ControllerVcl, LeavingOffLineWithUnsavedDataCanBeCancelled) {
    Make();
    Ctl->MarkGasEcuOffline(true, false, false);
    PlausibleData();
    Rig.Platform.TaskDialogResult = mrCancel;
    Act("ActGasEcuOffline")->Execute();  // unchecks it
    EXPECT_EQ(TaskDialogTexts(), QStringList{"Do you want to save settings to file?"});
    EXPECT_EQ(Rig.Platform.TaskDialogs[0].Caption, "Connecting to device...");
    EXPECT_TRUE(Act("ActGasEcuOffline")->isChecked());
    EXPECT_TRUE(Rig.Manager->IsOffLineModeActive());
}

TEST_F(ControllerVcl, TheMainWindowsCloseStopsTheProgramAndKeepsItsPlacement) {
    Config.Preferences()->StoreGasEcuAutoConnect(false);
    Config.Preferences()->StoreConfirmApplicationClose(false);
    Make();
    QWidget form;
    Ctl->RegisterMainForm(&form);
    EXPECT_THROW(Ctl->RegisterMainForm(&form), EProgrammingError);
    form.setGeometry(40, 60, 700, 500);
    form.show();  // the first showing starts the controller
    EXPECT_TRUE(Ctl->IsMainTimerEnabled());
    EXPECT_TRUE(Queue.TimerMessages->isActive());
    Config.Settings()->StoreOfflineMode(false);

    // A queued settings write refuses the close while connected.
    ASSERT_NO_FATAL_FAILURE(ConnectWithAChange(31));
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(Ctl->IsMainTimerEnabled());
    ASSERT_FALSE(Rig.Platform.WarningBeeps.empty());
    EXPECT_EQ(Rig.Platform.WarningBeeps.back().first, "FormCloseQuery");

    Ctl->MarkGasEcuOffline(true, false, false);
    Config.Preferences()->StoreAskIfSaveSettings(false);
    Config.Settings()->StoreViewMode(0);
    Rig.Manager->SetSoftwareApplicationType(AT_MPI_S24_std);
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(Ctl->IsMainTimerEnabled());
    EXPECT_FALSE(Queue.TimerMessages->isActive());
    const TConfigSectionSettings* s = Config.Settings();
    EXPECT_FALSE(s->Maximized);
    EXPECT_FALSE(s->PosCenter);
    EXPECT_EQ(s->PosWidth, 700);
    EXPECT_EQ(s->PosHeight, 500);
    EXPECT_EQ(s->PosLeft, form.x());
    EXPECT_EQ(s->PosTop, form.y());
    EXPECT_TRUE(s->OfflineMode());
    EXPECT_EQ(s->ViewMode(), 3);  // the view mode of the type last worked with
}

// A change the controller refused goes with the window unless saved: closing says so and asks to
// save the settings whatever the preference, connected or after going OFF-LINE with the change
// held; Cancel, or a save that failed, keeps the window. Once answered, the held change is not
// asked about again.
TEST_F(ControllerVcl, ClosingWithARefusedChangeOffersToSaveIt) {
    struct Case {
        const char* What;
        bool OffLine;
        int Answer;
        bool SaveSucceeds;
        bool Closes;
    };
    const std::vector<Case> cases = {
        {"connected, cancelled", false, mrCancel, true, false},
        {"connected, saved", false, mrYes, true, true},
        {"connected, saving failed", false, mrYes, false, false},
        {"connected, not saved", false, mrNo, true, true},
        {"held OFF-LINE, cancelled", true, mrCancel, true, false},
        {"held OFF-LINE, not saved", true, mrNo, true, true},
    };
    Config.Preferences()->StoreAskIfSaveSettings(false);
    Config.Preferences()->StoreConfirmApplicationClose(false);
    Make();
    QWidget form;
    Ctl->RegisterMainForm(&form);
    Rig.Logic.OnProgramStart();  // changes count and are sent from now on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_NO_FATAL_FAILURE(ConnectWithAChange(77));
        Rig.Sim.Queue(8, TSimReply::Status(0x00));  // the controller refuses the write
        {
            TVariable::TSectionLock section;
            Rig.Manager->TimerThreadAutoSave();
        }
        ASSERT_FALSE(Rig.Manager->GetPendingSettingsWrite());
        if (c.OffLine) {
            Ctl->MarkGasEcuOffline(true, false, false);
        }
        Rig.Platform.MessageBoxes.clear();
        Rig.Platform.MessageBoxResult = c.Answer;
        int saves = 0;
        Ctl->FOnSaveSettingsFile = [&] {
            ++saves;
            return c.SaveSucceeds;
        };
        bool canClose = !c.Closes;
        Ctl->FormCloseQuery(&form, canClose);
        EXPECT_EQ(canClose, c.Closes);
        ASSERT_EQ(Rig.Platform.MessageBoxes.size(), 1u);
        EXPECT_EQ(Rig.Platform.MessageBoxes[0].Msg,
                  "Changes made on the pages were not written to the device.\r\n\r\n"
                  "Do you want to save settings to file?");
        EXPECT_EQ(Rig.Platform.MessageBoxes[0].Caption, "Closing application...");
        EXPECT_EQ(saves, c.Answer == mrYes ? 1 : 0);
    }
    Rig.Platform.MessageBoxes.clear();
    bool canClose = false;
    Ctl->FormCloseQuery(&form, canClose);
    EXPECT_TRUE(canClose);
    EXPECT_TRUE(Rig.Platform.MessageBoxes.empty());
}

// The window's close refused while a change is still to be written says why, and the window
// closes by itself once the controller has the change.
TEST_F(ControllerVcl, ACloseRefusedForAWriteClosesOnceTheChangeIsWritten) {
    Config.Preferences()->StoreGasEcuAutoConnect(false);
    Config.Preferences()->StoreConfirmApplicationClose(false);
    Config.Preferences()->StoreAskIfSaveSettings(false);
    Make();
    QWidget form;
    form.resize(600, 400);
    auto* panel = new QWidget(&form);
    panel->hide();
    Ctl->RegisterMainForm(&form);
    Ctl->SetWaitPanel(panel);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &form; }, std::chrono::seconds(5)));
    ASSERT_NO_FATAL_FAILURE(ConnectWithAChange(31));
    EXPECT_FALSE(form.close());
    auto* label = panel->findChild<QLabel*>(QStringLiteral("LblWaitStatus"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(label->text(),
              QStringLiteral("The window closes once the changes are written to the device..."));
    {
        TVariable::TSectionLock section;
        Rig.Manager->TimerThreadAutoSave();
    }
    EXPECT_TRUE(WaitFor([&] { return !form.isVisible(); }, std::chrono::seconds(5)));
    EXPECT_EQ(Rig.Sim.Section(7), (TSimBytes{31, 20}));
}

TEST_F(ControllerVcl, ThePortActionsFollowTheListedPorts) {
    Make();
    Queue.TimerMessages->start();
    Queue.DispatchNow();  // "CONTROLLER_UPDATE" is published on every tick
    EXPECT_EQ(Act("ActGasEcuPort")->Caption(), "Port: None");
    EXPECT_FALSE(Act("ActGasEcuOffline")->isEnabled());

    Ports = {Rig.Sim.PortPath()};
    Rig.Manager->ComPortChangePort(QStringLiteral("/dev/ttyUSB77"), false);
    Ctl->FDevicesChanged = true;
    Queue.DispatchNow();
    EXPECT_TRUE(Act("ActGasEcuPort")->Caption().endsWith("(?)"))
        << Act("ActGasEcuPort")->Caption().toStdString();
    EXPECT_TRUE(Act("ActGasEcuOffline")->isEnabled());
    EXPECT_FALSE(Ctl->FDevicesChanged);

    Rig.Manager->ComPortChangePort(Rig.Sim.PortPath(), false);
    Queue.DispatchNow();
    EXPECT_FALSE(Act("ActGasEcuPort")->Caption().endsWith("(?)"));
    Queue.TimerMessages->stop();
}

TEST_F(ControllerVcl, AutomaticTroubleCodeReadingDisablesTheReadActions) {
    Make();
    TAction* read = Act("ActOBDReadErrors");
    TAction* noChange = Act("ActOBDReadErrorsNoChangePage");
    for (TAction* a : {read, noChange}) {  // as if their handlers were there
        a->setProperty("PendingHandler", false);
        a->setEnabled(true);
    }
    Queue.TimerMessages->start();
    Rig.Manager->ChangeThreadOptions({optOBDAutoReadErrors}, {});
    Queue.DispatchNow();
    EXPECT_FALSE(read->isEnabled());
    EXPECT_FALSE(noChange->isEnabled());
    Rig.Manager->ChangeThreadOptions({}, {optOBDAutoReadErrors});
    Queue.DispatchNow();
    EXPECT_TRUE(read->isEnabled());
    EXPECT_TRUE(noChange->isEnabled());
    Queue.TimerMessages->stop();
}

// Before firmware is written: the answer goes back to the updater, and only a settings file that
// was really saved lets a Yes through.
TEST_F(ControllerVcl, TheQuestionBeforeAFirmwareUpdateSavesTheSettingsFirst) {
    Make();
    struct TCase {
        int Answer;
        bool SaveWorks;
        int Result;
        int Saves;
    } cases[] = {{mrYes, true, mrYes, 1},
                 {mrYes, false, mrCancel, 1},
                 {mrNo, true, mrNo, 0},
                 {mrCancel, true, mrCancel, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Answer * 10 + c.SaveWorks);
        int saves = 0;
        Ctl->FOnSaveSettingsFile = [&saves, &c] {
            ++saves;
            return c.SaveWorks;
        };
        Rig.Platform.MessageBoxes.clear();
        Rig.Platform.MessageBoxResult = c.Answer;
        EXPECT_EQ(Ctl->SaveSettingsFileBeforeUpdateQuestion(), c.Result);
        EXPECT_EQ(saves, c.Saves);
        ASSERT_EQ(Rig.Platform.MessageBoxes.size(), 1u);
        EXPECT_EQ(Rig.Platform.MessageBoxes[0].Msg,
                  "Attention! Update process will write default settings into Gas ECU.\r\n"
                  "It is recommended to save settings to a file and load them back after update.\r\n\r\n"
                  "Save settings to file before update");
    }
}

// "Additional updates...": the update types of the filter with the device's own preselected; a
// checked file comes first, the same file again keeps its place, an invalid one is refused with its
// reason and the list stays as it was.
TEST_F(ControllerVcl, AdditionalUpdateFilesAreCheckedAndListedOnce) {
    Make();
    Rig.Manager->OnOfflineModeChange(true);
    Rig.Device->SetUpdaterFileExtension("*.suc");
    const QString other = Install.filePath("Data/other.sub");
    WriteFile(other, FirmwareImage());
    const QString bad = Install.filePath("Data/bad.sua");
    WriteFile(bad, "no update file");
    QString pick;
    QStringList filters;
    QString selected;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            EXPECT_EQ(dialog->objectName(), "OpenDialogUpdate");
            filters = dialog->nameFilters();
            selected = dialog->selectedNameFilter();
            dialog->selectFile(pick);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        }
    });
    user.start(10);
    const auto extra = [this] {
        QStringList paths;
        for (const auto& file : Upd.ExtraFiles()) {
            paths << file->FullPath;
        }
        return paths;
    };

    pick = other;
    Act("ActUpdateOpenFile")->Execute();
    EXPECT_EQ(extra(), (QStringList{other, FirmwareFile()}));
    EXPECT_EQ(filters, (QStringList{"All files (*.*)", "Orvex update files (*.sua)",
                                    "Orvex update files (*.sub)", "Orvex update files (*.suc)",
                                    "Orvex update files (*.sud)", "Orvex update files (*.sue)",
                                    "Orvex update files (*.suf)", "Orvex update files (*.sug)"}));
    EXPECT_EQ(selected, "Orvex update files (*.suc)");
    pick = FirmwareFile();
    Act("ActUpdateOpenFile")->Execute();
    EXPECT_EQ(extra(), (QStringList{other, FirmwareFile()}));
    EXPECT_TRUE(Rig.Platform.MessageBoxes.empty());
    pick = bad;
    Act("ActUpdateOpenFile")->Execute();
    EXPECT_EQ(extra(), (QStringList{other, FirmwareFile()}));
    ASSERT_EQ(Rig.Platform.MessageBoxes.size(), 1u);
    EXPECT_FALSE(Rig.Platform.MessageBoxes[0].Msg.isEmpty());
    Rig.Platform.MessageBoxes.clear();
}

// After an update the user is asked once whether to load the settings saved before it; only Yes
// loads them.
TEST_F(ControllerVcl, SettingsSavedBeforeAnUpdateAreLoadedBackOnlyOnYes) {
    Make();
    int loads = 0;
    Ctl->FOnRestoreSettingsAfterUpdate = [&loads] { ++loads; };
    for (int answer : {mrNo, mrYes}) {
        Rig.Platform.MessageBoxes.clear();
        Rig.Platform.MessageBoxResult = answer;
        Ctl->RestoreSettingsFileAfterUpdateQuestion();
        ASSERT_EQ(Rig.Platform.MessageBoxes.size(), 1u);
        EXPECT_EQ(Rig.Platform.MessageBoxes[0].Msg,
                  "Update finished successfully.\r\n\r\nLoad settings saved before Gas ECU update?");
        EXPECT_EQ(Rig.Platform.MessageBoxes[0].Caption, "Load settings after update");
    }
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(Upd.RestoreSettingsAfterUpgrade());
    Rig.Platform.MessageBoxes.clear();
}

// Wheel and key events go to the targets in registration order until one handles them.
TEST_F(ControllerVcl, TargetsGetTheEventsInOrderUntilOneHandlesThem) {
    struct TTarget : IMouseWheelTarget, IShortCutTarget {
        bool Handles = false;
        int Wheels = 0;
        int Keys = 0;
        bool OnAppMouseWheel(QWheelEvent*) override { return ++Wheels, Handles; }
        bool OnAppShortCut(QKeyEvent*) override { return ++Keys, Handles; }
    } first, second;
    Make();
    for (TTarget* target : {&first, &second}) {
        Ctl->RegisterMouseWheelTarget(target);
        Ctl->RegisterShortCutTarget(target);
    }
    QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    EXPECT_FALSE(Ctl->AppMouseWheel(&wheel));
    EXPECT_FALSE(Ctl->AppShortCut(&key));
    EXPECT_EQ(second.Wheels, 1);
    EXPECT_EQ(second.Keys, 1);
    first.Handles = true;
    EXPECT_TRUE(Ctl->AppMouseWheel(&wheel));
    EXPECT_TRUE(Ctl->AppShortCut(&key));
    EXPECT_EQ(first.Wheels, 2);
    EXPECT_EQ(second.Wheels, 1);
    EXPECT_EQ(second.Keys, 1);
    // With the application menu open no target sees a key.
    Ctl->FOnRibbonPreviewMenuVisible = [] { return true; };
    EXPECT_FALSE(Ctl->AppShortCut(&key));
    EXPECT_EQ(first.Keys, 2);
    Ctl->FOnRibbonPreviewMenuVisible = nullptr;
    Ctl->UnregisterMouseWheelTarget(&first);
    Ctl->UnregisterShortCutTarget(&first);
    Ctl->UnregisterMouseWheelTarget(&second);
    Ctl->UnregisterShortCutTarget(&second);
}

// The status page's list of loaded files: "-----" for none, the oscilloscope only with direct
// injection.
TEST_F(ControllerVcl, TheLastLoadedFilesAreListedWithPlaceholders) {
    Make();
    Ctl->FOnGetLastLoadedSettingsFile = [] { return QStringLiteral("/data/car.sdc"); };
    EXPECT_EQ(Ctl->GetLastLoadedFilesString(),
              "Last loaded settings file:\r\n *  /data/car.sdc\r\n\r\n"
              "Last loaded recorder file:\r\n *  -----");
}

TEST_F(ControllerVcl, TheBootLoaderQuestionIsAskedOnceAndItsAnswersAreCarriedOut) {
    Make();
    TAction* update = Act("ActUpdate");
    int updates = 0;
    update->SetOnExecute([&](QObject*) { ++updates; });
    update->setProperty("PendingHandler", false);
    update->setEnabled(true);
    const QString tail =
        "\r\n\r\nYES - show update firmware page\r\nNO - reset device\r\n"
        "CANCEL - switch to OFF-LINE mode";

    // Without the warning flag, or outside boot-loader mode, nothing is asked.
    Ctl->ShowBootloaderWarningIfPresent(true);
    Rig.Manager->SetSearchBootloaderModeWarning(true);
    Ctl->ShowBootloaderWarningIfPresent(false);
    EXPECT_TRUE(Rig.Platform.MessageBoxes.empty());

    // A question that could not be shown is asked again on a later tick.
    Rig.Platform.MessageBoxResult = TCommon::QuestionSuppressed;
    Ctl->ShowBootloaderWarningIfPresent(true);
    EXPECT_TRUE(Rig.Manager->SearchBootloaderModeWarning());

    Rig.Platform.MessageBoxResult = mrYes;
    Ctl->ShowBootloaderWarningIfPresent(true);
    ASSERT_EQ(Rig.Platform.MessageBoxes.size(), 2u);
    const QString text = Rig.Platform.MessageBoxes.back().Msg;
    EXPECT_TRUE(text.startsWith("Firmware updater mode. Do you want to update the Gas ECU?\r\n"))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(tail)) << text.toStdString();
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(Rig.Manager->SearchBootloaderModeWarning());
    Ctl->ShowBootloaderWarningIfPresent(true);  // asked once
    EXPECT_EQ(Rig.Platform.MessageBoxes.size(), 2u);

    Rig.Manager->OnOfflineModeChange(false);
    Rig.Manager->SetSearchBootloaderModeWarning(true);
    Rig.Platform.MessageBoxResult = mrCancel;
    Ctl->ShowBootloaderWarningIfPresent(true);
    EXPECT_TRUE(Rig.Manager->IsOffLineModeActive());
    EXPECT_TRUE(Act("ActGasEcuOffline")->isChecked());
    EXPECT_EQ(updates, 1);
}

// Connected to the boot loader after a reset had hidden "Reset device" (the program was in its
// application then): "NO - reset device" still resets, and the adaptation shows the boot loader's
// reset and hides "Go to Bootloader"; without a DI unit the automatic oscilloscope is switched off.
TEST_F(ControllerVcl, InTheBootLoaderNoResetsAndTheAdaptationOffersTheReset) {
    Make();
    TSimIdentity boot;
    boot.BootLoaderRunning = true;
    Rig.Serve(boot);
    Rig.Connect();
    ASSERT_TRUE(Rig.Manager->IsBootloaderModeActive());
    TAction* reset = Act("ActResetDevice");
    TAction* goToBoot = Act("ActGoToBootloader");
    int resets = 0;
    reset->SetOnExecute([&](QObject*) { ++resets; });
    reset->setProperty("PendingHandler", false);
    goToBoot->setProperty("PendingHandler", false);
    reset->setVisible(false);
    reset->setEnabled(false);
    goToBoot->setVisible(true);
    goToBoot->setEnabled(true);
    Rig.Manager->SetSearchBootloaderModeWarning(true);
    Rig.Platform.MessageBoxResult = mrNo;
    Ctl->ShowBootloaderWarningIfPresent(true);
    ASSERT_EQ(Rig.Platform.MessageBoxes.size(), 1u);
    EXPECT_EQ(resets, 1);

    reset->setVisible(false);
    reset->setEnabled(false);
    goToBoot->setVisible(true);
    TAction* automatic = Act("ActTwoStStartOscilloscopeAuto");
    automatic->SetChecked(true);
    ASSERT_FALSE(Rig.DI->ModuleCompatible());
    Ctl->UpdateSoftwareToHardware(false);
    EXPECT_TRUE(reset->isVisible());
    EXPECT_TRUE(reset->isEnabled());
    EXPECT_FALSE(goToBoot->isVisible());
    EXPECT_FALSE(goToBoot->isEnabled());
    EXPECT_FALSE(automatic->isChecked());
}

TEST_F(ControllerVcl, TheFtdiSpeedActionsAskChangeAndReconnect) {
    Make();
    Rig.Manager->ComPortChangePort(QStringLiteral("/dev/ttyUSB3"), false);
    Ctl->MarkGasEcuOffline(true, false, false);

    // The adapter cannot be changed: a beep, nothing asked.
    Act("ActFTDISpeedUp")->Execute();
    EXPECT_TRUE(Rig.Platform.MessageBoxes.empty());
    ASSERT_FALSE(Rig.Platform.WarningBeeps.empty());
    EXPECT_EQ(Rig.Platform.WarningBeeps.back().first, "ActFTDISpeedUpExecute");

    Rig.Platform.CanSpeedUp = true;
    Rig.Platform.CommunicationSpeed = 16;
    Ctl->UpdateComFTDIActions();
    EXPECT_TRUE(Act("ActFTDISpeedUp")->isEnabled());
    EXPECT_FALSE(Act("ActFTDIResetDefaultSpeed")->isEnabled());

    // Answered No: nothing changes.
    Rig.Platform.MessageBoxResult = mrNo;
    Act("ActFTDISpeedUp")->Execute();
    ASSERT_EQ(Rig.Platform.MessageBoxes.size(), 1u);
    EXPECT_EQ(
        Rig.Platform.MessageBoxes[0].Msg,
        ".Speed up FTDI\r\n\r\n.Selected USB serial port can communicate faster (/dev/ttyUSB3) [16].\r\n"
        ".Do you want to speed up communication?\r\n\r\n"
        ".You may be prompted multiple times for perimissions to apply changes.\r\n"
        ".You must confirm each time, that you allow for them.");
    EXPECT_TRUE(Rig.Platform.SpeedChanges.isEmpty());

    // Yes, and the change fails: the error, the connection untouched.
    Rig.Platform.MessageBoxResult = mrYes;
    Act("ActFTDISpeedUp")->Execute();
    EXPECT_EQ(Rig.Platform.SpeedChanges, QStringList{"up /dev/ttyUSB3"});
    EXPECT_TRUE(
        Rig.Platform.MessageBoxes.back().Msg.startsWith(".Could not speed up communication!\r\n\r\n"));

    // Yes and done while OFF-LINE: nothing more.
    Rig.Platform.SpeedChangeSucceeds = true;
    const std::size_t boxes = Rig.Platform.MessageBoxes.size();
    Act("ActFTDISpeedUp")->Execute();
    EXPECT_EQ(Rig.Platform.MessageBoxes.size(), boxes + 1);  // the question only

    // Done while connected: told so, the actions swap, the program goes OFF-LINE to reconnect.
    Ctl->MarkGasEcuOffline(false, false, false);
    Rig.Platform.CanResetSpeed = true;
    Act("ActFTDIResetDefaultSpeed")->setEnabled(false);
    Act("ActFTDISpeedUp")->Execute();
    EXPECT_EQ(
        Rig.Platform.MessageBoxes.back().Msg,
        ".Sucessfully accelerated communication.\r\n\r\nProgram will automatically connect to device again.");
    EXPECT_FALSE(Act("ActFTDISpeedUp")->isEnabled());
    EXPECT_TRUE(Act("ActFTDIResetDefaultSpeed")->isEnabled());
    EXPECT_TRUE(Act("ActGasEcuOffline")->isChecked());
    EXPECT_TRUE(Rig.Manager->IsOffLineModeActive());
}

TEST_F(ControllerVcl, GoingOffLineAfterABluetoothLinkAsksOnceToUnplugIt) {
    const QString unplug = "DISCONNECT BLUETOOTH INTERFACE FROM GAS ECU!!!";
    const auto unplugShown = [&] {
        int n = 0;
        for (const auto& box : Rig.Platform.MessageBoxes) {
            n += box.Msg == unplug ? 1 : 0;
        }
        return n;
    };
    Rig.Serial.setObjectName(QStringLiteral("CommunicatorSerialBT"));
    Rig.Serve(TSimIdentity{});
    Make();
    Rig.Manager->OnOfflineModeChange(false);
    Rig.Connect();
    ASSERT_TRUE(Rig.Manager->IsApplicationModeActive());
    Queue.TimerMessages->start();
    Queue.DispatchNow();  // the controller update sees the Bluetooth link
    Queue.TimerMessages->stop();
    EXPECT_TRUE(Ctl->FastBaudRateBlocked());
    Ctl->MarkGasEcuOffline(true, false, false);
    EXPECT_EQ(unplugShown(), 1);
    EXPECT_FALSE(Ctl->FastBaudRateBlocked());
    Ctl->MarkGasEcuOffline(true, false, false);
    EXPECT_EQ(unplugShown(), 1);
}

// Over a Bluetooth link the fast rate is refused with its reason: the indicator shows the reason
// in its hint, and the fast update only warns, nothing is sent.
TEST_F(ControllerVcl, OverBluetoothTheFastRateIsRefusedWithTheReason) {
    const QString reason = "Fast connection over Bluetooth port is not supported";
    Rig.Serial.setObjectName(QStringLiteral("CommunicatorSerialBT"));
    Rig.Serve(TSimIdentity{});
    Make();
    Rig.Manager->OnOfflineModeChange(false);
    Rig.Connect();
    ASSERT_TRUE(Rig.Manager->IsApplicationModeActive());
    Queue.TimerMessages->start();
    Queue.DispatchNow();  // the controller update sees the Bluetooth link
    Queue.TimerMessages->stop();
    TAction* fast = Act("ActDeviceFastCommunication");
    EXPECT_EQ(fast->Caption(), "FAST");
    EXPECT_EQ(fast->ImageIndex(), 75);
    EXPECT_EQ(fast->Hint(), "Change communication speed - unavailable: " + reason);
    EXPECT_EQ(Act("ActUpdateFirmwareFast")->ImageIndex(), 75);
    EXPECT_EQ(Act("ActUpdateFirmwareFast")->Hint(), reason);

    const int sent = Rig.Sim.TotalRequests();
    Rig.Platform.MessageBoxes.clear();
    Ctl->PerformBootloaderFastUpdate(useStandardRate);
    ASSERT_EQ(Rig.Platform.MessageBoxes.size(), 1u);
    EXPECT_EQ(Rig.Platform.MessageBoxes[0].Msg, reason);
    EXPECT_EQ(Rig.Sim.TotalRequests(), sent);
    EXPECT_EQ(Rig.Manager->GetComPortBaudRate(), BR_38400);
    Rig.Platform.MessageBoxes.clear();
}

TEST_F(ControllerVcl, GoingOffLineAfterASerialLinkSaysNothingAboutBluetooth) {
    Rig.Serve(TSimIdentity{});
    Make();
    Rig.Manager->OnOfflineModeChange(false);
    Rig.Connect();
    ASSERT_TRUE(Rig.Manager->IsApplicationModeActive());
    Queue.TimerMessages->start();
    Queue.DispatchNow();
    Queue.TimerMessages->stop();
    EXPECT_FALSE(Ctl->FastBaudRateBlocked());
    Ctl->MarkGasEcuOffline(true, false, false);
    EXPECT_TRUE(Rig.Platform.MessageBoxes.empty());
}

TEST_F(ControllerVcl, AnIncompleteInstallationIsListedAndNoEndsTheProgramBeforeTheTimerStarts) {
    struct Case {
        const char* What;
        QStringList Removed;  // files of the complete installation taken away
        QString Lines;        // the missing items listed, empty: no question
        int Answer;
        bool Runs;  // the main timer runs, else the application is asked to quit
    };
    // Each item names the folder its files go into (no update folder is configured here).
    const QString fw = "*  Firmware update files\r\n";
    const QString mo =
        "*  Language translation files\r\n     " + Install.path() + "/locale/en/LC_MESSAGES\r\n";
    const QString codes = "*  OBD trouble codes translations\r\n     " + Install.path() + "/Resource\r\n";
    const QString autoClear =
        "** OBD trouble codes cleared automatically\r\n     " + Install.path() + "/Resource\r\n";
    const std::vector<Case> cases = {
        {"complete", {}, "", mrNo, true},
        {"firmware, yes", {"Data/fw.sua"}, fw, mrYes, true},
        {"catalogue, no", {"locale/en/LC_MESSAGES/Darudedo.mo"}, mo, mrNo, false},
        {"codes", {"Resource/OBD-Codes-en.lng"}, codes, mrNo, false},
        {"auto-clear codes", {"Resource/OBD-Codes-AutoClear.lng"}, autoClear, mrYes, true},
        {"all, in order",
         {"Resource/OBD-Codes-AutoClear.lng", "Resource/OBD-Codes-en.lng",
          "locale/en/LC_MESSAGES/Darudedo.mo", "Data/fw.sua"},
         fw + mo + codes + autoClear,
         mrNo,
         false},
    };
    Config.Preferences()->StoreGasEcuAutoConnect(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Make();
        for (const QString& file : c.Removed) {
            ASSERT_TRUE(QFile::remove(Install.filePath(file))) << file.toStdString();
        }
        Rig.Platform.MessageBoxes.clear();
        Rig.Platform.MessageBoxResult = c.Answer;
        // A quit request ends the application's loop with 0; otherwise it is left 50 ms later with 1.
        const int exitCode = [&] {
            QObject pending;
            QTimer::singleShot(0, &pending, [&] {
                Ctl->ProgramInit();
                QTimer::singleShot(50, &pending, [] { QCoreApplication::exit(1); });
            });
            return QCoreApplication::exec();
        }();
        if (c.Lines.isEmpty()) {
            EXPECT_TRUE(Rig.Platform.MessageBoxes.empty());
        } else {
            ASSERT_EQ(Rig.Platform.MessageBoxes.size(), 1u);
            EXPECT_EQ(Rig.Platform.MessageBoxes[0].Msg,
                      "The following components could not be found:\r\n" + c.Lines +
                          "\r\nApplication may not work properly and should be reinstalled.\r\n\r\n"
                          "Do you want to start application anyway?");
            EXPECT_EQ(Rig.Platform.MessageBoxes[0].Buttons, TMsgDlgButtons({mbYes, mbNo}));
        }
        EXPECT_EQ(Ctl->IsMainTimerEnabled(), c.Runs);
        EXPECT_EQ(exitCode, c.Runs ? 1 : 0);
        Ctl->ProgramClose();
        Ctl.reset();
    }
}

struct ControllerVclTarvo : ControllerVcl {
    ControllerVclTarvo() : ControllerVcl(true) {}
};

TEST_F(ControllerVclTarvo, AControllerRestartUpdatesTheBoundRestartFlagAtOnce) {
    RegisterWidgetRtti();
    Make();
    TVariable* flag = Rig.TarvoModule->UIState()->FRealHardwareResetDetected;
    QCheckBox box;
    Binder.Bind(flag, &box, "Checked", {boReadOnly, boBoolValue});
    Binder.ProcessBindingEvents(QString());
    box.setChecked(false);
    flag->SetIntValue(1);  // nothing marks the binding here
    EXPECT_FALSE(box.isChecked());
    Queue.TimerMessages->start();
    Rig.Manager->SetHardwareRestarted(true);  // publishes "HARDWARE_RESTARTED"
    Queue.DispatchNow();
    EXPECT_TRUE(box.isChecked());
    Queue.TimerMessages->stop();
}

// The predefined-table menus offer only the configured cylinder count, every count while the DI
// module's debug flag is set.
TEST_F(ControllerVclTarvo, CylinderCountItemsShowTheConfiguredCountOnly) {
    Make();
    Rig.TarvoModule->UIState()->FConfigCylindersCount->SetIntValue(4);
    QMenu menu;
    const auto visible = [&] {
        QList<int> counts;
        for (int count : {3, 4, 5}) {
            if (Ctl->CreateCylinderCountMenuItem(&menu, QString::number(count), count)->isVisible()) {
                counts << count;
            }
        }
        return counts;
    };
    EXPECT_EQ(visible(), QList<int>{4});
    Rig.DI->SetDebug(true);
    EXPECT_EQ(visible(), (QList<int>{3, 4, 5}));
}

}  // namespace
