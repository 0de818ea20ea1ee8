/*
 * Builds the advanced configuration page as named, absolutely placed widgets in two columns, each
 * 392 pixels wide: the left one at x 2 and the right one at x 396. The constructor runs after the
 * base class has built the view with BuildLayout, then looks up two of those widgets by object
 * name. So the names "BtnAutoConfigDriveGasInjFromRpmInfo" and "PnlConfColdVagGasTimeOffset" in
 * BuildLayout must match the lookups in the constructor. Most other controls get no wiring here
 * and carry only their names and ranges.
 */
#include "Win.PageConfigAdvanced.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvSmoothStatusIndicator.h"
#include "Lib.OrvexManager.h"
#include "Modules.Tarvo.Module.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QSlider>

namespace {

// TColor holds red in the low byte, so the bytes read in reverse of the RGB order in the comment.
constexpr TColor KOrange = 0x0080FF;  // RGB 255, 128, 0

}  // namespace

TPageConfigAdvanced::TPageConfigAdvanced(QObject* AOwner, bool AutoCreateView)
    : TEngineDrivenPage(
          AOwner, AutoCreateView,
          {"PageConfigAdvanced", "PageConfigAdvanced", &TPageConfigAdvanced::BuildLayout, false}) {
    // The button is found by the object name BuildLayout gave it. If it is renamed there,
    // findChild yields nullptr and the action is not linked to it.
    LinkAction(PnlPage()->findChild<QAbstractButton*>(QStringLiteral("BtnAutoConfigDriveGasInjFromRpmInfo")),
               "ActConfigShowDriveGasInjFromRpmInfo");
    // tarvo stays null when there is no OrvexManager or it has no such module. The offset panel is
    // then hidden.
    TModuleTarvo* tarvo = OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
    // The offset row is shown only while the module reports debug mode. If the panel is not found,
    // nothing happens.
    if (auto* offset = PnlPage()->findChild<QWidget*>(QStringLiteral("PnlConfColdVagGasTimeOffset"))) {
        offset->setVisible(tarvo && tarvo->Debug());
    }
}

// The left column stacks its groups from top to bottom: 2–78, 80–164, 166–214, 216–252 and
// 254–398. The right column stacks 2–34, 36–82, 84–166, 168–244 and 246–356. Moving a group means
// shifting the ones below it.
void TPageConfigAdvanced::BuildLayout(QWidget* Parent) {
    using namespace PageLayout;
    // --- acceleration
    QWidget* acc = Group(Parent, "GrBConfAccelerationCorrect", QStringLiteral("Correction for acceleration"),
                         2, 2, 392, 76);
    // Captions as wide as a translated one needs, the step rows after them.
    Label(acc, "LblConfAccelerationCorrectCaption", QStringLiteral("[%]"), 8, 20, 98);
    // The step row's range limits the acceleration correction to −20…20. The empty label at x 330
    // beside it has no text of its own.
    StepRow(acc, "BtnConfAccelerationCorrect", "TrBConfAccelerationCorrect", 108, 18, 162)->setRange(-20, 20);
    Label(acc, "LblConfAccelerationCorrect", QString(), 330, 20, 30);
    SimpleStatus(acc, "PnlAccelerationCorrActive", "StIAccelerationCorrActive", 364, 20);
    Label(acc, "LblConfAccelerationAggressivenessCaption", QStringLiteral("Sensitivity"), 8, 48, 98);
    StepRow(acc, "BtnConfAccAggressivenes", "TrBConfAccelerationAggressiveness", 108, 46, 162)
        ->setRange(3, 8);
    // The sensitivity value label is created but hidden, unlike the correction value label above
    // it.
    Label(acc, "LblConfAccelerationAggressiveness", QString(), 330, 48, 30)->hide();

    // --- cut-off
    QWidget* cut = Group(Parent, "GrBConfCutOff", QStringLiteral("Cut-off"), 2, 80, 392, 84);
    Label(cut, "LblConfCutOffPressLettingOff", QStringLiteral("Pressure letting off [bar]"), 8, 22, 180);
    Glow(cut, "GwBConfCutOffPressLettingOff", 190, 18, 90);
    SimpleStatus(cut, "PnlPressLettingOffActive", "StIPressLettingOffActive", 364, 20);
    // The enrichment box is nested inside the cut-off group at y 44. Its height of 36 ends at 80,
    // within the group's 84.
    TAdvGroupBox* enrich = Group(cut, "OptionCutOffEnrich", QString(), 2, 44, 388, 36);
    enrich->SetBorderColor(clSilver);
    Label(enrich, "LblConfCutOffEnrichTb", QStringLiteral("Injection enrichment [ms]"), 6, 9, 176);
    Glow(enrich, "GwBConfCutOffEnrichTb", 182, 6, 56);
    Label(enrich, "LblConfCutOffEnrichRpm", QStringLiteral("for RPM <"), 242, 9, 58);
    Glow(enrich, "GwBConfCutOffEnrichRpm", 300, 6, 58);
    SimpleStatus(enrich, "PnlPreinjectionsDuringCutOffForLowRpmActive",
                 "StIPreinjectionsDuringCutOffForLowRpmActive", 362, 8);

    // --- injection-system change, semi-sequential control
    TAdvGroupBox* sys = Group(Parent, "OptionInjectionSystemCorr",
                              QStringLiteral("Correction for injection system change [%]"), 2, 166, 392, 48);
    sys->SetBorderColor(clGray);
    StepRow(sys, "BtnConfInjectionSystemCorr", "TrBConfInjectionSystemCorr", 8, 18, 262)->setRange(-50, 50);
    Label(sys, "LblConfInjectionSystemCorrVal", QString(), 330, 20, 30);
    SimpleStatus(sys, "PnlIgnitionTypeCorrActive", "StIIgnitionTypeCorrActive", 364, 20);
    // The check box has no text. Its caption is a separate word-wrapped label, so the long text
    // can break over two lines in the 32-pixel-high box.
    TAdvGroupBox* semi = Group(Parent, "GrBOptionSemiSeqGasControl", QString(), 2, 216, 392, 36);
    Check(semi, "ChBConfSemiSeqGasControl", QString(), 6, 8, 20);
    Label(semi, "LblConfSemiSeqGasControl",
          QStringLiteral("Semi-sequential gas injectors control - CARS WITHOUT OBD ONLY"), 28, 2, 360, 32)
        ->setWordWrap(true);

    // --- gas injection time
    QWidget* time =
        Group(Parent, "GrBConfGasInjTime", QStringLiteral("Gas injection time [ms]"), 2, 254, 392, 144);
    Label(time, "LblConfMinInjectionTime", QStringLiteral("Min"), 8, 22, 40);
    Glow(time, "GwBConfMinInjectionTime", 48, 18, 90);
    MultiStatus(time, "PnlMinInjectionTime", "StIMinInjectionTime", KOrange, 142, 20);
    Label(time, "LblConfMaxInjectionTime", QStringLiteral("Max"), 196, 22, 40);
    Glow(time, "GwBConfMaxInjectionTime", 236, 18, 90);
    MultiStatus(time, "PnlMaxInjectionTime", "StIMaxInjectionTime", clFuchsia, 330, 20);
    // The cold-engine box is nested in the injection-time group. It runs from y 44 to 140, inside
    // the group's 144.
    QWidget* cold = Group(time, "GrBColdVag", QString(), 2, 44, 388, 96);
    Label(cold, "LblConfColdVagTred", QStringLiteral("If Tred [C.deg] <"), 6, 8, 110);
    Glow(cold, "GwBConfColdVagTred", 116, 4, 80);
    Label(cold, "LblConfColdVagRpm", QStringLiteral("and RPM <"), 200, 8, 70);
    Glow(cold, "GwBConfColdVagRpm", 270, 4, 80);
    Label(cold, "LblConfColdVagMaxGasTime", QStringLiteral("Max gas time"), 6, 36, 110);
    Glow(cold, "GwBConfColdVagMaxGasTime", 116, 32, 80);
    Check(cold, "ChBConfColdVagAutoMaxGasTime", QStringLiteral("Auto"), 200, 34, 60);
    SimpleStatus(cold, "PnlIsColdVagMaxGasTime", "StIIsColdVagMaxGasTime", 270, 34);
    SimpleStatus(cold, "PnlIsColdVagLimit", "StIIsColdVagLimit", 296, 34);
    // The constructor shows or hides this panel by its name. Its offset button therefore follows
    // the module's debug mode.
    QWidget* offset = Plain(cold, "PnlConfColdVagGasTimeOffset", 2, 60, 384, 28);
    Label(offset, "LblConfColdVagGasTimeOffset", QStringLiteral("Offset"), 4, 4, 110);
    Glow(offset, "GwBConfColdVagGasTimeOffset", 114, 0, 80);

    // --- petrol injection merge mode, shifted injection system
    TAdvGroupBox* merge = Group(Parent, "GrBAutoConfigDriveGasInjFromRpm", QString(), 396, 2, 392, 32);
    Check(merge, "ChBAutoConfigDriveGasInjFromRpm", QStringLiteral("Petrol injection merge mode"), 6, 6, 220);
    // The constructor links this button by name to the controller's info action.
    Button(merge, "BtnAutoConfigDriveGasInjFromRpmInfo", QStringLiteral("Info..."), 230, 4, 80);
    SimpleStatus(merge, "PnlRealDriveGasInjFromRpm", "StIRealDriveGasInjFromRpm", 364, 6);
    TAdvGroupBox* shifted =
        Group(Parent, "GrBShiftedInjSystem", QStringLiteral("Shifted injection system"), 396, 36, 392, 46);
    shifted->SetBorderColor(clGray);
    Label(shifted, "LblNumberOfShiftedInj", QStringLiteral("Number of shifted injections [cycles]"), 8, 22,
          230);
    Glow(shifted, "GwBNumberOfShiftedInj", 240, 18, 90);

    // --- cut-off details (debug mode)
    QWidget* extra = Group(Parent, "AdvGrBCutOffExtra", QStringLiteral("Cut-off"), 396, 84, 392, 82);
    Label(extra, "LblConfCutOffPressLettingOffTg", QStringLiteral("Injection for letting off [ms]"), 8, 20,
          286);
    Glow(extra, "GwBConfCutOffPressLettingOffTg", 298, 16, 86);
    Label(extra, "LblConfCutOffPressLettingOffSpace", QStringLiteral("Space between injs. [ms]"), 8, 42, 286);
    Glow(extra, "GwBConfCutOffPressLettingOffSpace", 298, 38, 86);
    Label(extra, "LblConfCutOffEnrichSpace", QStringLiteral("Space between injs. (enrichment) [ms]"), 8, 62,
          286);
    Glow(extra, "GwBConfCutOffEnrichSpace", 298, 58, 86);

    // --- MASTER-SLAVE
    TAdvGroupBox* master =
        Group(Parent, "GrBMasterOptions", QStringLiteral("MASTER-SLAVE mode"), 396, 168, 392, 76);
    Glow(master, "GwBMasterModeType", 8, 18, 150);
    Check(master, "ChBMasterSyncTred", QStringLiteral("Sync Tred"), 170, 18, 100);
    Check(master, "ChBMasterSyncTgas", QStringLiteral("Sync Tgas"), 276, 18, 100);
    Check(master, "ChBOBDListenMode", QStringLiteral("OBD listen mode"), 8, 48, 180);
    Check(master, "ChBOBDMasterBroadcast", QStringLiteral("OBD master broadcast"), 196, 48, 180);

    // --- always on petrol
    QWidget* petrol =
        Group(Parent, "GrBAlwaysOnPetrolEmulMask", QStringLiteral("Always on petrol"), 396, 246, 392, 110);
    // There is one indicator column per cylinder, eight in all. For example, n = 1 gives x 12 and
    // n = 8 gives x 334, so the last 24-pixel indicator ends at 358.
    for (int n = 1; n <= 8; ++n) {
        const int x = 12 + (n - 1) * 46;
        // The byte arrays live until the end of each iteration. The char pointers taken from them
        // are valid only during the calls in that iteration.
        const QByteArray panel = "PnlStIAlwaysOnPetrolMask" + QByteArray::number(n);
        const QByteArray indicator = "StIAlwaysOnPetrolMask" + QByteArray::number(n);
        const QByteArray label = "LblAlwaysOnPetrolCyl" + QByteArray::number(n);
        SimpleStatus(petrol, panel.constData(), indicator.constData(), x, 20, 24)
            ->SetCaption(QString::number(n));
        // Each "G" label is shifted 6 pixels right to sit under the middle of its numbered
        // indicator.
        Label(petrol, label.constData(), QStringLiteral("G"), x + 6, 46, 20);
    }
    Label(petrol, "LblAlwaysOnPetrolDesc1", QStringLiteral("P - Always on petrol"), 12, 68, 180);
    Label(petrol, "LblAlwaysOnPetrolDesc2", QStringLiteral("G - Let me work on gas"), 196, 68, 180);
    // The emulation notice is created hidden at the bottom of the group.
    Label(petrol, "LblAlwaysOnPetrolEmulationActive", QStringLiteral("Input/output emulation is active"), 12,
          88, 370)
        ->hide();
}
