/*
 * Builds the direct-injection strategies page from fixed-position groups, panels, labels, check
 * boxes and glow buttons, each given an object name. The constructor hands BuildPageLayout to the
 * engine-driven base as the page's layout and then looks controls up by those names to bind three
 * of them to named actions. BuildPageLayout adds the cylinder count and the maximum-angle display
 * around the shared part that BuildLayout draws.
 */
#include "Win.PageDIStrategies.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvSmoothStatusIndicator.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>

// The base gets the page's name, caption and layout builder, with LockedByPredefined set; the
// lookups below need the controls BuildPageLayout creates under PnlPage.
TPageDIStrategies::TPageDIStrategies(QObject* AOwner, bool AutoCreateView)
    : TEngineDrivenPage(AOwner, AutoCreateView,
                        {.Name = "PageDIStrategies",
                         .Caption = "PageDIStrategies",
                         .Layout = &TPageDIStrategies::BuildPageLayout,
                         .LockedByPredefined = true}) {
    // Finds a glow button under PnlPage by its object name, so each string here must match the
    // name given in BuildLayout exactly.
    const auto glow = [this](const char* Name) {
        return PnlPage()->findChild<TAdvGlowButton*>(QLatin1String(Name));
    };
    // Each button is tied to the action of that name, so a click runs the action instead of a
    // handler on this page.
    LinkAction(glow("AdvGwBDILoadSettingsFile"), "ActReadConfigFromFileDI");
    LinkAction(glow("AdvGwBCylindersBreaker"), "ActDlgBreaker");
    // The detection button is a plain button, not a glow button, so it is looked up with the wider
    // QAbstractButton type.
    LinkAction(PnlPage()->findChild<QAbstractButton*>(QStringLiteral("BtnDIDetectIgnitionSeq")),
               "ActConfigDetectIgnitionSeq");
}

void TPageDIStrategies::BuildLayout(QWidget* Parent) {
    using namespace PageLayout;
    // --- gas-injector triggering
    TAdvGroupBox* gas =
        Group(Parent, "GrBDIGasTab", QStringLiteral("Gas injectors triggering"), 2, 60, 392, 170);
    Label(gas, "LblDIStrategy", QString(), 8, 18, 250);
    Glow(gas, "AdvGwBPredefinedGasTab", 262, 16, 122, 24, QStringLiteral("Predefined"));
    Label(gas, "LblDIGasTab", QString(), 8, 42, 376);
    QFrame* gasEdit = Panel(gas, "PnlCylinderGasTabEdit", 4, 64, 384, 48);
    // Eight cells 48 pixels apart and 46 wide fill the 384-wide edit panel; cylinder 3, for
    // example, gets a cell at x 96 named PnlCylinderGas3, holding LblCylinderGas3 and
    // GwBCylinderGas3.
    for (int i = 1; i <= 8; ++i) {
        const QByteArray n = QByteArray::number(i);
        QFrame* cell = Panel(gasEdit, ("PnlCylinderGas" + n).constData(), (i - 1) * 48, 0, 46, 46);
        Label(cell, ("LblCylinderGas" + n).constData(), QString::number(i), 0, 0, 46, 18)
            ->setAlignment(Qt::AlignCenter);
        Glow(cell, ("GwBCylinderGas" + n).constData(), 2, 20, 42, 24);
    }
    Label(gas, "LblNotUseLastBankTimeWarning", QString(), 8, 116, 376);
    QFrame* lastTime = Panel(gas, "PnlNotUseLastTimeBank", 8, 138, 376, 24);
    Check(lastTime, "ChBNotUseLastTimeBank", QStringLiteral(".Do not use last time for bank"), 2, 2, 360);

    // --- petrol-injector pairing
    TAdvGroupBox* pairs =
        Group(Parent, "GrBDIPairTab", QStringLiteral("Petrol injectors pairing"), 2, 232, 392, 120);
    Label(pairs, "LblDIPairTab", QString(), 8, 18, 250);
    Glow(pairs, "AdvGwBPredefinedPairsTab", 262, 16, 122, 24, QStringLiteral("Predefined"));
    Label(pairs, "LblUserDefinedPairs", QStringLiteral("User defined"), 8, 42, 376);
    QFrame* pairEdit = Panel(pairs, "PnlCylinderPairsTabEdit", 4, 64, 384, 48);
    // Unlike the gas row, the label and button of each pair sit directly on the edit panel; the
    // button's x is shifted by 2 so the 42-wide button is centred in its 46-wide column.
    for (int i = 1; i <= 8; ++i) {
        const QByteArray n = QByteArray::number(i);
        Label(pairEdit, ("LblDIpairTab" + n).constData(), QString::number(i), (i - 1) * 48, 0, 46, 18)
            ->setAlignment(Qt::AlignCenter);
        Glow(pairEdit, ("GwBDIpairTab" + n).constData(), (i - 1) * 48 + 2, 20, 42, 24);
    }

    // --- automatic changes (debug)
    QFrame* debug = Panel(Parent, "PnlDICylCntChangeDebug", 396, 250, 392, 70);
    Check(debug, "ChBDINoExtraDetect", QStringLiteral("No extra detect"), 4, 2, 380);
    Check(debug, "ChBDINoGasPairsChange", QStringLiteral("No gas/pairs change"), 4, 24, 380);
    Check(debug, "ChBDINoChangeCustomVars", QStringLiteral("No change of custom values"), 4, 46, 380);

    // --- ignition sequence detection, reading of a file, breaker
    TAdvGroupBox* seq = Group(Parent, "GrBDIStrategiesIgnitionSequence", QStringLiteral("Ignition sequence"),
                              396, 2, 392, 52);
    Button(seq, "BtnDIDetectIgnitionSeq", QStringLiteral("Detect"), 272, 18, 112);
    // Placed on Parent rather than in a group; the constructor finds it by this name.
    Glow(Parent, "AdvGwBDILoadSettingsFile", 396, 58, 390, 28,
         QStringLiteral("Read DI configuration from file..."));
    Glow(Parent, "AdvGwBCylindersBreaker", 396, 90, 390, 28, QStringLiteral("Cylinders breaker..."));

    // --- readings time-out, first firmware form
    TAdvGroupBox* timeout = Group(Parent, "AdvGrBDIReadingsTimeout",
                                  QStringLiteral("Readings dependent on RPM"), 396, 122, 392, 50);
    QFrame* option = Panel(timeout, "PnlDIReadingsTimeout", 4, 18, 340, 24);
    Check(option, "ChbDIReadingsTimeout", QStringLiteral("Readings dependent on RPM"), 2, 2, 330);
    // A red status indicator placed beside the RPM option, inside the same group.
    MultiStatus(timeout, "PnlDIWasReadingsTimeout", "StIDIWasReadingsTimeout", clRed, 352, 18);

    // --- maximum allowed angle (debug)
    QFrame* ref = Panel(Parent, "PnlAngleGasDelayRef", 396, 176, 392, 30);
    Label(ref, "LblAngleGasDelayRefCaption", QStringLiteral("Max. allowed angle"), 4, 6, 150);
    Glow(ref, "GwBRefAngleOffset", 160, 3, 90);
}

// The cylinder-count panel fills the top-left strip from y 2 to 58, which BuildLayout leaves free
// because its gas group starts at y 60.
void TPageDIStrategies::BuildPageLayout(QWidget* Parent) {
    using namespace PageLayout;
    // The configuration engine's cylinder count and ignition sequence.
    QFrame* count = Panel(Parent, "PnlDIStrategiesCylinders", 2, 2, 392, 56);
    Label(count, "LblConfCylindersCount", QStringLiteral("Cylinders count"), 4, 6, 140);
    Glow(count, "GwBConfCylindersCount", 150, 2, 80);
    Label(count, "LblIgnitionSequence", QString(), 4, 32, 384);
    BuildLayout(Parent);
    // Sits at y 212, just below the 30-high maximum-angle panel that BuildLayout puts at y 176, in
    // the same right-hand column.
    QFrame* max = Panel(Parent, "PnlAngleGasDelayRefDisp", 396, 212, 392, 26);
    max->setToolTip(
        QStringLiteral("The maximum value of the angle (calculated on the basis of the number of "
                       "cylinders and triggering gas injectors)"));
    Label(max, "LblAngleGasDelayRefCaptionDisp", QStringLiteral("Max. allowed angle"), 4, 4, 150);
    Label(max, "LblAngleGasDelayRefValueDisp", QString(), 160, 4, 60);
    Label(max, "LblAngleGasDelayRefUnitDisp", QStringLiteral("[deg]"), 224, 4, 60);
}
