// labels: e2e
// The whole program offscreen, connected to a simulated direct-injection controller with a new
// installation (power, capacity and year 0, nozzle size unknown, no texts): the car and workshop
// details dialog opened by its action marks the four values and both texts while the controller is
// unlocked, shows the remaining bytes of the texts (UTF-8, as the controller stores them) and the
// horsepower, and the user's choices reach the controller as one Diagnostic write. On a
// multi-point controller nothing is required, so nothing is marked; the nozzle menu offers "Unknown",
// a separator, "No nozzles" and 1.4 to 3.5 mm. The workshop page's "Details" tab
// holds the same view: marked while the controller is unlocked, unmarked and disabled while it is
// locked (the unlock question answered No).

#include "AdvGlowButton.h"
#include "AdvKeys.h"
#include "AdvStyler.h"
#include "App.Startup.h"
#include "GlowButtonMenu.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
#include "RActions.h"
#include "SimDi.h"
#include "SimEmul.h"
#include "SimObd.h"
#include "SimTarvo.h"
#include "SimulatedController.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.CtlCarInfo.h"
#include "Win.DlgCarInfo.h"
#include "Win.FormMain.h"
#include "Win.PageWorkshop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t KDiagnosticWrite = 49;
constexpr std::size_t KNozzle = 5;    // after flags, emergency starts, ratio, next inspection (2)
constexpr std::size_t KPower = 6;     // word
constexpr std::size_t KCarInfo = 12;  // after power, capacity and year (2 each)

const QColor KMagenta = ColorToQColor(0xFF00FF);
const QString KRequired = QStringLiteral("* Required to start Auto-Setup process");
const QString KUnlockQuestion = QStringLiteral("Would you like to unlock the device now?");

struct TSeen {
    QStringList MarkedLabels;
    QStringList MarkedPanels;
    QString CarLeft, WorkshopLeft, Nozzle;
    QString NozzleAfter, HorsePower, CarLeftAfter, MemoAfterLimit;
    bool NozzleLabelMarkedAfter = true;
    bool PowerLabelMarkedAfter = true;
    QStringList NozzleMenu;  // the items' texts, "-" for a separator
};

void Look(TCtlCarInfo* Ctl, TSeen& Seen) {
    for (QLabel* label :
         {Ctl->LblEnginePowerCaption, Ctl->LblEngineCapacity, Ctl->LblNozzleSize, Ctl->LblProductionYear}) {
        if (label->palette().color(QPalette::WindowText) == KMagenta && label->toolTip() == KRequired) {
            Seen.MarkedLabels << label->objectName();
        }
    }
    for (QWidget* panel : {Ctl->PnlWorkshopInfoStr, Ctl->PnlWorkshopInfoDetails}) {
        if (panel->autoFillBackground() && panel->palette().color(QPalette::Window) == KMagenta &&
            panel->toolTip() == KRequired) {
            Seen.MarkedPanels << panel->objectName();
        }
    }
    Seen.CarLeft = Ctl->LblCarDetailsRemaining->text();
    Seen.WorkshopLeft = Ctl->LbWorkshopDetailsRemaining->text();
    Seen.Nozzle = Ctl->GwBNozzleSize->Caption();
}

// Picks the caption from the glow button's drop-down menu as a user does.
bool Choose(TAdvGlowButton* Button, const QString& Caption) {
    QMenu* menu = OpenedMenu(Button);
    if (!menu) {
        return false;
    }
    for (QAction* item : menu->actions()) {
        if (item->text() == Caption) {
            item->trigger();
            return true;
        }
    }
    return false;
}

// RealSystemStateFlags3 in the standard readings; bit 0 is the controller's lock.
constexpr std::size_t KLockFlagsOffset = 85;

struct TRig {
    explicit TRig(bool Direct, bool Locked = false) {
        if (Direct) {
            identity.Record.AppType = 2;
            identity.Record.AppTarget = 1;
            identity.Record.BootTarget = 1;
            identity.Record.ApplicationType = AT_DI_M48_std;
        }
        sim.SetIdentity(identity);
        TSimBytes diagnostic = tarvo.Bytes(QStringLiteral("TarvoDiagnostic"));
        diagnostic[KNozzle] = 0xFF;
        tarvo.SetBytes(QStringLiteral("TarvoDiagnostic"), diagnostic);
        if (Locked) {
            TSimBytes readings = tarvo.Bytes(QStringLiteral("TarvoReadingsStd"));
            readings[KLockFlagsOffset] |= 1u;
            tarvo.SetBytes(QStringLiteral("TarvoReadingsStd"), readings);
        }
    }
    std::vector<TSimBytes> DiagnosticWrites(std::size_t From) const {
        std::vector<TSimBytes> found;
        const auto requests = sim.Requests();
        for (std::size_t i = From; i < requests.size(); ++i) {
            if (requests[i].Code() == KDiagnosticWrite) {
                found.push_back(requests[i].Data());
            }
        }
        return found;
    }
    TSimulatedController sim;
    TSimIdentity identity;
    TSimTarvo tarvo{sim, identity.Record.AppMainModuleVersion};
    TSimDi di{sim, identity.Record.AppExt1ModuleVersion};
    TSimObd obd{sim, identity.Record.AppExt2ModuleVersion};
    TSimEmul emul{sim, identity.Record.AppExt3ModuleVersion};
};

// Runs the program connected to Rig and, once the settings the checks after connecting changed
// are written, Step. The unlock question is answered No (a locked controller is not checked after
// connecting: Step runs once it was asked), anything else Yes or OK.
void RunOnRig(const char* Name, TRig& Rig, const std::function<void(QString& Failure)>& Step,
              QString& Failure, bool Locked = false) {
    TOrvexApplication& app = TestApplication(Name);
    QStringList texts;
    QObject holder;
    AnswerPlatformDialogs(&holder, texts, [](const QString& Text) {
        return Text.contains(KUnlockQuestion) ? QStringLiteral("No") : QString();
    });
    Failure = RunConnected(
        app, new TStartup, Rig.sim.PortPath(),
        [&](QString& Fail) {
            if (!WaitFor([&] { return !OrvexManager->GetPendingSettingsWrite(); }, 5s)) {
                Fail = QStringLiteral("the settings written after connecting stay pending");
                return;
            }
            Step(Fail);
        },
        Locked ? std::function<bool()>([&] { return texts.join('\n').contains(KUnlockQuestion); })
               : std::function<bool()>());
}

// Opens the dialog through its action and hands it to InDialog once its bindings ran; the dialog is
// closed afterwards.
void RunWithDialog(const char* Name, TRig& Rig, const std::function<void(TDlgCarInfo*)>& InDialog,
                   QString& Failure, std::size_t& RequestsBefore, bool ExpectWrite) {
    TestApplication(Name);  // before the first timer
    bool opened = false;
    QTimer inDialog;
    QObject::connect(&inDialog, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TDlgCarInfo*>(QApplication::activeModalWidget());
        if (!dialog || opened) {
            return;
        }
        opened = true;
        InDialog(dialog);
        QTest::mouseClick(dialog->BtBOk, Qt::LeftButton);
    });
    inDialog.start(20);
    RunOnRig(
        Name, Rig,
        [&](QString& Fail) {
            RequestsBefore = Rig.sim.Requests().size();
            OrvexControllerVcl->Action("ActDlgCarInfo")->trigger();
            if (!opened) {
                Fail = QStringLiteral("ActDlgCarInfo opened no dialog");
                return;
            }
            // The edits go to the controller through the pending writes.
            if (ExpectWrite) {
                WaitFor(
                    [&] {
                        return !Rig.DiagnosticWrites(RequestsBefore).empty() &&
                               !OrvexManager->GetPendingSettingsWrite();
                    },
                    5s);
            }
        },
        Failure);
    inDialog.stop();
}

TEST(DlgCarInfoE2E, AnUnlockedNewInstallationIsMarkedAndTheChoicesReachTheController) {
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    TRig rig(true);
    TSeen seen;
    QString failure;
    std::size_t before = 0;
    RunWithDialog(
        "WinDlgCarInfoE2ETest", rig,
        [&](TDlgCarInfo* Dialog) {
            TCtlCarInfo* ctl = Dialog->CtlInfo();
            Look(ctl, seen);
            // "No nozzles" stores 0, which counts as filled.
            Choose(ctl->GwBNozzleSize, QStringLiteral("No nozzles"));
            // Typed after the shown "0": the leading zero goes.
            ctl->EdtEnginePower->setFocus();
            ctl->EdtEnginePower->end(false);
            QTest::keyClicks(ctl->EdtEnginePower, QStringLiteral("100"));
            ctl->MemCarInfoDetails->insertPlainText(QStringLiteral("ąę"));
            // The binder's tick shows the variables again.
            WaitFor([&] { return ctl->LblCarDetailsRemaining->text() != seen.CarLeft; }, 2s);
            seen.NozzleAfter = ctl->GwBNozzleSize->Caption();
            seen.HorsePower = ctl->LblEnginePowerHPValue->text();
            seen.CarLeftAfter = ctl->LblCarDetailsRemaining->text();
            seen.NozzleLabelMarkedAfter = ctl->LblNozzleSize->toolTip() == KRequired;
            seen.PowerLabelMarkedAfter = ctl->LblEnginePowerCaption->toolTip() == KRequired;
            // 76 bytes more fill the 80; one more character does not fit.
            ctl->MemCarInfoDetails->insertPlainText(QString(76, QLatin1Char('x')) + QStringLiteral("ą"));
            seen.MemoAfterLimit = ctl->MemCarInfoDetails->VariableText();
        },
        failure, before, true);

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(seen.MarkedLabels, QStringList({"LblEnginePowerCaption", "LblEngineCapacity", "LblNozzleSize",
                                              "LblProductionYear"}));
    EXPECT_EQ(seen.MarkedPanels, QStringList({"PnlWorkshopInfoStr", "PnlWorkshopInfoDetails"}));
    EXPECT_EQ(seen.CarLeft, "80");
    EXPECT_EQ(seen.WorkshopLeft, "70");
    EXPECT_EQ(seen.Nozzle, "Unknown");
    EXPECT_EQ(seen.NozzleAfter, "No nozzles");
    EXPECT_FALSE(seen.NozzleLabelMarkedAfter);
    EXPECT_EQ(seen.HorsePower, "136.0");
    EXPECT_FALSE(seen.PowerLabelMarkedAfter);
    EXPECT_EQ(seen.CarLeftAfter, "76");
    EXPECT_EQ(seen.MemoAfterLimit, QStringLiteral("ąę") + QString(76, QLatin1Char('x')));

    const std::vector<TSimBytes> writes = rig.DiagnosticWrites(before);
    ASSERT_FALSE(writes.empty());
    const TSimBytes& last = writes.back();
    ASSERT_GT(last.size(), KCarInfo + 80);
    EXPECT_EQ(last[KNozzle], 0x00);
    // 100 kW in either byte order of the word.
    EXPECT_EQ(last[KPower] + last[KPower + 1], 100);
    const QByteArray car(reinterpret_cast<const char*>(last.data()) + KCarInfo, 80);
    EXPECT_EQ(car, (QStringLiteral("ąę") + QString(76, QLatin1Char('x'))).toUtf8());
    TOrvexApplication::OnShowException = nullptr;
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
}

TEST(DlgCarInfoE2E, AMultipointControllerShowsNoMarks) {
    TRig rig(false);
    TSeen seen;
    QString failure;
    std::size_t before = 0;
    RunWithDialog(
        "WinDlgCarInfoE2ETest", rig,
        [&](TDlgCarInfo* Dialog) {
            Look(Dialog->CtlInfo(), seen);
            if (QMenu* menu = OpenedMenu(Dialog->CtlInfo()->GwBNozzleSize)) {
                for (QAction* item : menu->actions()) {
                    seen.NozzleMenu << (item->isSeparator() ? QStringLiteral("-") : item->text());
                }
            }
        },
        failure, before, false);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(seen.Nozzle, "Unknown");
    EXPECT_EQ(seen.NozzleMenu,
              QStringList({"Unknown", "-",   "No nozzles", "1.4", "1.5", "1.6", "1.7", "1.8", "1.9",
                           "2",       "2.1", "2.2",        "2.3", "2.4", "2.5", "2.6", "2.7", "2.8",
                           "2.9",     "3",   "3.1",        "3.2", "3.3", "3.4", "3.5"}));
    EXPECT_TRUE(seen.MarkedLabels.isEmpty()) << seen.MarkedLabels.join(',').toStdString();
    EXPECT_TRUE(seen.MarkedPanels.isEmpty()) << seen.MarkedPanels.join(',').toStdString();
}

TEST(DlgCarInfoE2E, TheWorkshopPagesDetailsAreMarkedOnlyWhileTheControllerIsUnlocked) {
    const struct {
        bool Locked;
        bool TabEnabled;
        QStringList Labels;
        QStringList Panels;
    } cases[] = {
        {false,
         true,
         {"LblEnginePowerCaption", "LblEngineCapacity", "LblNozzleSize", "LblProductionYear"},
         {"PnlWorkshopInfoStr", "PnlWorkshopInfoDetails"}},
        {true, false, {}, {}},
    };
    for (const auto& c : cases) {
        TRig rig(true, c.Locked);
        TSeen seen;
        QString failure;
        bool inTab = false;
        bool tabEnabled = !c.TabEnabled;
        RunOnRig(
            "WinDlgCarInfoE2ETest", rig,
            [&](QString& Fail) {
                if (!WaitFor([&] { return OrvexControllerVcl->UIFlags()[uiDeviceUnlocked] != c.Locked; },
                             5s)) {
                    Fail = QStringLiteral("the controller's lock was not seen");
                    return;
                }
                OrvexControllerVcl->Action("ActWorkshop")->trigger();
                auto* page = ShownView<TPageWorkshop>();
                if (!page) {
                    Fail = QStringLiteral("ActWorkshop did not show the workshop page");
                    return;
                }
                auto* details = page->PnlView()->findChild<QWidget*>(QStringLiteral("AdvSmTbPageDetails"));
                TCtlCarInfo* ctl = page->CtlInfo();
                inTab = ctl && details && details->isAncestorOf(ctl->FPanel) &&
                        ctl->FPanel->parentWidget() == page->PnlInfoBack();
                tabEnabled = details && details->isEnabled();
                // The main tick runs the view's bindings.
                WaitFor([&] { return ctl && ctl->LblCarDetailsRemaining->text() == QStringLiteral("80"); },
                        5s);
                if (ctl) {
                    Look(ctl, seen);
                }
            },
            failure, c.Locked);
        const char* which = c.Locked ? "locked" : "unlocked";
        EXPECT_TRUE(failure.isEmpty()) << which << ": " << failure.toStdString();
        EXPECT_TRUE(inTab) << which;
        EXPECT_EQ(tabEnabled, c.TabEnabled) << which;
        EXPECT_EQ(seen.CarLeft, "80") << which;
        EXPECT_EQ(seen.MarkedLabels, c.Labels) << which;
        EXPECT_EQ(seen.MarkedPanels, c.Panels) << which;
    }
}

}  // namespace
