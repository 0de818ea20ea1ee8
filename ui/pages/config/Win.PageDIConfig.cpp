/*
 * Builds the direct-injection configuration page's controls; the page itself adds no behaviour and
 * is locked while a predefined set is active. BuildLayout assembles the page from two public
 * builders, BuildFurtherInjections and BuildInjectionTimeCheck, which the header says the
 * further-injections correction window also uses. It then adds the switch-to-petrol-on-cut-off box
 * from TPageConfigAutoReturn and a few groups of its own. Several of these groups and labels start
 * hidden.
 */
#include "Win.PageDIConfig.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvSmoothStatusIndicator.h"
#include "Win.PageConfigAutoReturn.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

TPageDIConfig::TPageDIConfig(QObject* AOwner, bool AutoCreateView)
    : TEngineDrivenPage(AOwner, AutoCreateView,
                        {.Name = "PageDIConfig",
                         .Caption = "PageDIConfig",
                         .Layout = &TPageDIConfig::BuildLayout,
                         .LockedByPredefined = true}) {}

void TPageDIConfig::BuildFurtherInjections(QWidget* Parent, const char* GroupName, int X, int Y) {
    using namespace PageLayout;
    // The group name is a parameter, so each caller can give its copy of this group its own name,
    // while the rows inside keep the same names.
    TAdvGroupBox* subst = Group(
        Parent, GroupName, QStringLiteral("Correction for another injections in the cycle"), X, Y, 392, 164);
    Label(subst, "LblDISubstMultCaption", QStringLiteral("Multiplier [%]"), 120, 16, 100);
    Label(subst, "LblDISubstOffsetCaption", QStringLiteral("Offset [us]"), 230, 16, 100);
    // One row per injection 2 to 6, each with controls suffixed by its number. Rows are 25 px
    // apart from y 36, so row 6 sits at y 136 and ends at y 160, inside the 164 px group.
    for (int n = 2; n <= 6; ++n) {
        const QByteArray w = QByteArray::number(n);
        QFrame* row = Panel(subst, ("PnlDISubstInj" + w).constData(), 4, 36 + (n - 2) * 25, 384, 24);
        Label(row, ("LblDISubstCaptionInj" + w).constData(), QString(), 2, 2, 110);
        Edit(row, ("YedDISubstInj" + w).constData(), 116, 1, 70, 22, true);
        UpDown(row, ("UpDDISubstInj" + w).constData(), 187, 1);
        Edit(row, ("YedDISubstInjOffset" + w).constData(), 226, 1, 70, 22, true);
        UpDown(row, ("UpDDISubstInjOffset" + w).constData(), 297, 1);
        // The Erase button sits last on each row at x 322, right after the offset's up-down at x
        // 297.
        Glow(row, ("AdvGwBDISubstClear" + w).constData(), 322, 0, 60, 24, QStringLiteral("Erase"))
            ->setToolTip(QStringLiteral("Erase multiplier and offset"));
    }
}

void TPageDIConfig::BuildInjectionTimeCheck(QWidget* Parent, int X, int Y) {
    using namespace PageLayout;
    TAdvGroupBox* check =
        Group(Parent, "GrBTrueTimeDebug", QStringLiteral("Injection time check"), X, Y, 392, 110);
    // Six columns 62 px apart. Column 6 starts at x 318 and ends at x 378, inside the 392 px
    // group. The raw time is at y 18 and the calculated dose at y 40.
    for (int n = 1; n <= 6; ++n) {
        const QByteArray w = QByteArray::number(n);
        Label(check, ("LblRawGasInj" + w).constData(), QString(), 8 + (n - 1) * 62, 18, 60);
        Label(check, ("LblCalcDose" + w).constData(), QString(), 8 + (n - 1) * 62, 40, 60);
    }
    // The labels are created with empty captions.
    Label(check, "LblGasTimeSum", QString(), 8, 62, 120);
    Label(check, "LblSubbedTb", QString(), 132, 62, 120);
    // A captionless group nested in the check group, right of the two sum labels.
    Group(check, "AdvGrBCalcDoseNotify", QString(), 256, 60, 130, 24);
}

void TPageDIConfig::BuildLayout(QWidget* Parent) {
    using namespace PageLayout;
    // --- corrections for further injections W2..W6
    BuildFurtherInjections(Parent, "GrBDISubstInj", 2, 2);

    // --- injection-time check (debug)
    BuildInjectionTimeCheck(Parent, 2, 168);

    // --- switch to petrol on cut-off (the same box as on the automatic-return page)
    TPageConfigAutoReturn::BuildSwitchToPetrolOnCutOff(Parent, 396, 2);

    // --- cut-out of unexpected injections
    TAdvGroupBox* cutOut =
        Group(Parent, "GrBDIallowCutNextInjsOnW1",
              QStringLiteral("Cutout unexpected another injections in the cycle"), 396, 54, 392, 72);
    QFrame* option = Panel(cutOut, "PnlDIallowCutNextInjsOnW1", 4, 18, 384, 24);
    Check(option, "ChBDIallowCutNextInjsOnW1",
          QStringLiteral("Cutout unexpected another injections in the cycle"), 2, 2, 378);
    // Drawn red and hidden at start, under the check box.
    QLabel* advice = Label(cutOut, "LblDIallowCutNextInjsOnW1",
                           QStringLiteral("Enabling this option is required for actual petrol injectors "
                                          "emulation type"),
                           8, 44, 376);
    advice->setStyleSheet(QStringLiteral("color: red"));
    advice->hide();

    // --- readings time-out, second firmware form
    TAdvGroupBox* timeout = Group(Parent, "AdvGrBDIReadingsTimeoutV2",
                                  QStringLiteral("Readings dependent on RPM"), 396, 128, 392, 50);
    // The check box panel is 340 px wide, leaving x 352 for the status indicator.
    QFrame* v2 = Panel(timeout, "PnlDIReadingsTimeoutV2", 4, 18, 340, 24);
    Check(v2, "ChbDIReadingsTimeoutV2", QStringLiteral("Readings dependent on RPM"), 2, 2, 330);
    MultiStatus(timeout, "PnlDIWasReadingsTimeoutV2", "StIDIWasReadingsTimeoutV2", clRed, 352, 18);

    // --- short gas injection after the first one
    Label(Parent, "LblShortGasInjAfterW1_Public", QStringLiteral("Short gas injection after first injection"),
          424, 182, 300);
    MultiStatus(Parent, "PnlShortGasInjAfterW1_Public", "StIShortGasInjAfterW1_Public", 0xFFFF00, 396, 180);

    // --- the notices of the two features only the maker sets
    TAdvGroupBox* dose = Group(Parent, "GrbPetrolDoseCoefficientOfficial", QString(), 396, 208, 392, 30);
    Label(dose, "LblPetrolDoseCoefficientOfficial", QStringLiteral("Petrol dose coefficient"), 8, 6, 376);
    dose->hide();
    TAdvGroupBox* second = Group(Parent, "GrBSecGasInjOfficial", QString(), 396, 240, 392, 30);
    Label(second, "LblSecGasInjOfficial", QStringLiteral("..Second gas inj"), 8, 6, 376);
    second->hide();
}
