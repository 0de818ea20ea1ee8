// labels: e2e
// The whole program offscreen, connected to a simulated controller whose auto-return strategies
// are off and whose gas pressure correction is on: the warnings button under the readings counts
// the pending warnings and opens them as tiles; the auto-return tile's click asks its question; the "PSE*"
// feature button is lit; the gas pressure cell of the status bar shows the controller's two
// values on its colour and a click on it shows the linear-corrections page.

#include "AdvGlowButton.h"
#include "AdvSmoothPanel.h"
#include "AdvSmoothPopup.h"
#include "AdvSmoothTileList.h"
#include "App.Startup.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.WarningsVcl.h"
#include "MainWindowScenario.h"
#include "SimDi.h"
#include "SimEmul.h"
#include "SimObd.h"
#include "SimTarvo.h"
#include "SimulatedController.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.CtlCorrectionsPanel.h"
#include "Win.CtlFeaturesPanel.h"
#include "Win.CtlWarningsPanel.h"
#include "Win.FormMain.h"
#include "Win.PageLinearCorrs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

// Offsets in the simulated main module's payloads: the calibration section's correction options
// (bit 0 the gas pressure correction) after two words and three bytes; the two pressure
// corrections' actual values in the standard readings, after the 54 bytes of injection times,
// pressures, temperatures, voltages and state bytes (the internal one six bytes later).
constexpr std::size_t KCorrsOptionsOffset = 7;
constexpr std::size_t KPsysCorrOffset = 54;
constexpr std::size_t KPsysIntCorrOffset = 60;

TEST(SidePanelsE2E, WarningsFeaturesAndCorrectionsAroundThePages) {
    TOrvexApplication& app = TestApplication("WinSidePanelsE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    TSimulatedController sim;
    TSimIdentity identity;
    sim.SetIdentity(identity);
    TSimTarvo tarvo(sim, identity.Record.AppMainModuleVersion);  // every section zero: strategies off
    TSimDi di(sim, identity.Record.AppExt1ModuleVersion);
    TSimObd obd(sim, identity.Record.AppExt2ModuleVersion);
    TSimEmul emul(sim, identity.Record.AppExt3ModuleVersion);
    TSimBytes calibration = tarvo.Bytes(QStringLiteral("TarvoCalibration"));
    calibration[KCorrsOptionsOffset] = 0x01;
    tarvo.SetBytes(QStringLiteral("TarvoCalibration"), calibration);
    TSimBytes readings = tarvo.Bytes(QStringLiteral("TarvoReadingsStd"));
    readings[KPsysIntCorrOffset] = 3;
    readings[KPsysCorrOffset] = static_cast<std::uint8_t>(-5);
    tarvo.SetBytes(QStringLiteral("TarvoReadingsStd"), readings);

    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    QString failure;
    bool checksDone = false;
    bool tileClicked = false;
    QString question;
    QString warningsCaption, expectedCaption, tileText, featureHint, cellText;
    QStringList tileTexts, expectedTiles;
    TColor featureColour = clNone, cellColour = clNone;
    bool popupOpened = false, pageShown = false;

    // The warning's question is answered No once it was seen; what the start and the checks after
    // connecting ask, Yes or OK (their task dialogs No).
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box) {
            return;
        }
        if (box->objectName() == QLatin1String("TaskDialog")) {
            if (tileClicked && question.isEmpty()) {
                for (QLabel* label : box->findChildren<QLabel*>()) {
                    question += label->text();
                }
            }
            if (auto* no = box->findChild<QPushButton*>(QStringLiteral("No"))) {
                no->click();
                return;
            }
        }
        for (const char* name : {"Yes", "OK"}) {
            if (auto* button = box->findChild<QPushButton*>(QLatin1String(name))) {
                button->click();
                return;
            }
        }
    });
    answer.start(5);

    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        auto fail = [&](const char* What) { failure = QString::fromLatin1(What); };
        TOrvexControllerVcl* controller = OrvexControllerVcl;
        TWarningsVcl* warnings = controller->Warnings();
        TCtlWarningsPanel* warningsPanel = startup->WarningsPanel();
        TCtlFeaturesPanel* features = startup->FeaturesPanel();
        TCtlCorrectionsPanel* corrections = startup->CorrectionsPanel();
        if (!warnings || !warningsPanel || !features || !corrections) {
            return fail("the side panels were not made at start-up");
        }
        ConnectToPort(*startup, sim.PortPath());
        if (!startup->Manager()->IsApplicationModeActive()) {
            return fail("not connected to the simulated controller");
        }
        TSoftwareWarning* autoReturn = warnings->FWarnSuggestedAutoRetDisabled;
        if (!WaitFor([&] { return autoReturn->ShouldDisplay(); }, 10s) ||
            !WaitFor([&] { return checksDone && !QApplication::activeModalWidget(); }, 20s)) {
            return fail("the auto-return warning did not appear, or the checks after connecting did not end");
        }

        // --- warnings: the button under the readings, its tile and the tile's question
        TAdvGlowButton* button = warningsPanel->AdvGwBWarnings();
        WaitFor(
            [&] {
                return !form->PnlWarningsClient()->isHidden() && button->Caption().startsWith("Warnings: ");
            },
            5s);
        warningsCaption = button->Caption();
        // The all-zero settings of the simulated controller raise a few more warnings than the
        // auto-return one: the button counts what the model displays, a tile each, in list order.
        QStringList displayed;
        int autoReturnIndex = -1;
        for (std::size_t i = 0; i < warnings->WarningList().size(); ++i) {
            TSoftwareWarning* w = warnings->WarningList()[i].get();
            if (w->ShouldDisplay()) {
                displayed << w->FCaption;
                autoReturnIndex = w == autoReturn ? displayed.size() - 1 : autoReturnIndex;
            }
        }
        expectedCaption = QStringLiteral("Warnings: %1").arg(displayed.size());
        QTest::mouseClick(button, Qt::LeftButton);
        TAdvSmoothTileList* tiles = warningsPanel->AdvSmTileListWarnings();
        for (int i = 0; i < tiles->Count(); ++i) {
            tileTexts << tiles->Tile(i).Text;
        }
        expectedTiles = displayed;
        popupOpened = warningsPanel->AdvSmPopMnWarnings()->IsOpen();
        if (!popupOpened || autoReturnIndex < 0 || autoReturnIndex >= tiles->Count()) {
            return fail("the warnings pop-up did not open with the auto-return warning's tile");
        }
        tileText = tiles->Tile(autoReturnIndex).Text;
        tileClicked = true;
        QTest::mouseClick(tiles, Qt::LeftButton, {}, tiles->TileRect(autoReturnIndex).center());
        warningsPanel->AdvSmPopMnWarnings()->ClosePopup();

        // --- features: the gas pressure correction's button
        TFeatureButtonInfo* pse = features->FeatureButton(QStringLiteral("OptionPsysCorrActive"));
        WaitFor([&] { return pse->Checked(); }, 5s);
        featureColour = pse->Button()->Color();
        featureHint = pse->Button()->toolTip();

        // --- corrections: the gas pressure cell and its page
        QLabel* label = corrections->CellLabel("AdvSmPnlCorrPsys");
        WaitFor([&] { return label->text() != QLatin1String("0 / 0") && !label->text().isEmpty(); }, 5s);
        cellText = label->text();
        cellColour = corrections->Cell("AdvSmPnlCorrPsys")->Fill().Color;
        if (label->window() != form) {
            return fail("the corrections are not in the main window's status bar");
        }
        QTest::mouseClick(label, Qt::LeftButton);
        pageShown = WaitFor([] { return ShownView<TPageLinearCorrs>() != nullptr; }, 5s);
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        NoteWhenRun(OrvexControllerVcl->FOnCheckEmulationsAfterConnect, checksDone);
        // OFF-LINE until the test connects: no port search at the first tick.
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(warningsCaption, expectedCaption);
    EXPECT_TRUE(popupOpened);
    EXPECT_EQ(tileTexts, expectedTiles);
    EXPECT_EQ(tileText, QStringLiteral("Disabled important \"auto-return\" strategies options"));
    EXPECT_TRUE(question.contains(QStringLiteral("Activate strategies"))) << question.toStdString();
    EXPECT_EQ(featureColour, TColor(0x00FFFF));  // #FFFF00
    EXPECT_EQ(featureHint, QStringLiteral("Gas pressure correction - enabled"));
    EXPECT_EQ(cellText, QStringLiteral("3 / -5"));
    EXPECT_EQ(cellColour, TColor(0x819A34));  // RGB(52, 154, 129)
    EXPECT_TRUE(pageShown);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
