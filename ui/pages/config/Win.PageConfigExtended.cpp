/*
 * Builds the extended configuration page as a tree of named widgets at fixed coordinates. The
 * constructor passes the static BuildLayout to TEngineDrivenPage, then looks up the Detect button
 * by its object name and links it to the ignition-sequence action. BuildLayout creates no bindings
 * itself. It only places the controls, sets the track-bar ranges and sets one default, so the
 * object names it assigns are how these controls are found afterwards, as the constructor's lookup
 * shows.
 */
#include "Win.PageConfigExtended.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvSmoothStatusIndicator.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QSlider>

TPageConfigExtended::TPageConfigExtended(QObject* AOwner, bool AutoCreateView)
    : TEngineDrivenPage(
          AOwner, AutoCreateView,
          {"PageConfigExtended", "PageConfigExtended", &TPageConfigExtended::BuildLayout, true}) {
    // This findChild only finds the button if the "BtnConfigDetectIgnitionSeq" push button created
    // in BuildLayout exists under exactly this name, so renaming either side breaks the link.
    LinkAction(PnlPage()->findChild<QAbstractButton*>(QStringLiteral("BtnConfigDetectIgnitionSeq")),
               "ActConfigDetectIgnitionSeq");
}

void TPageConfigExtended::BuildLayout(QWidget* Parent) {
    using namespace PageLayout;
    // A captioned step row with its value label; the track bar's range.
    const auto stepRow = [](QWidget* Box, const char* Caption, const char* Button, const char* Track, int Y,
                            int Min, int Max) {
        // Skipping three characters assumes every track name starts with the "TrB" prefix. For
        // example, "TrBGasInjFromRpmInterval" yields "GasInjFromRpmInterval", so the row's labels
        // become "LblCapGasInjFromRpmInterval" and "LblGasInjFromRpmInterval".
        const QByteArray name(Track + 3);  // the name without "TrB"
        Label(Box, ("LblCap" + name).constData(), QLatin1String(Caption), 8, Y + 2, 104);
        // The caption ends at x 112 and the step row takes x 112 to 262. The value label then sits
        // at 326, beside the step row.
        StepRow(Box, Button, Track, 112, Y, 150)->setRange(Min, Max);
        Label(Box, ("Lbl" + name).constData(), QString(), 326, Y + 2, 56);
    };
    // --- petrol injection merge
    TAdvGroupBox* merge =
        Group(Parent, "GrBDriveGasInjFromRPM", QStringLiteral("Petrol injection merge"), 2, 2, 392, 150);
    // The three rows are 26 px apart, at y 18, 44 and 70, and their track bars run from 0 to 255.
    stepRow(merge, "Interval [%]:", "BtnGasInjFromRpmInterval", "TrBGasInjFromRpmInterval", 18, 0, 255);
    stepRow(merge, "Hysteresis [%]:", "BtnGasInjFromRpmHysteresis", "TrBGasInjFromRpmHysteresis", 44, 0, 255);
    stepRow(merge, "MaxTime [ms]:", "BtnGasInjFromRpmMaxTime", "TrBGasInjFromRpmMaxTime", 70, 0, 255);
    Check(merge, "ChBDriveGasInjFromRpmEnabled", QStringLiteral("Enabled"), 8, 98, 100);
    Check(merge, "ChBDriveGasInjFromRpmLastTime", QStringLiteral("GasLastTime"), 112, 98, 120);
    Label(merge, "LblDriveGasInjFromRPMonTb", QString(), 8, 122, 150);
    Label(merge, "LblDriveGasInjFromRPMoffTb", QString(), 160, 122, 150);
    SimpleStatus(merge, "PnlRealDriveGasInjFromRpm", "StIRealDriveGasInjFromRpm", 360, 120);

    // --- readings
    QFrame* rpmInt = Panel(Parent, "PnlRpmInt", 4, 154, 126, 24);
    Label(rpmInt, "LblRpmIntCaption", QStringLiteral("RpmInt [ms]:"), 2, 2, 72);
    Label(rpmInt, "LblRpmInt", QString(), 76, 2, 48);
    QFrame* avgTb = Panel(Parent, "PnlAvgTb", 134, 154, 126, 24);
    Label(avgTb, "LblAvgTbCaption", QStringLiteral("AvgTb [ms]:"), 2, 2, 72);
    Label(avgTb, "LblAvgTb", QString(), 76, 2, 48);
    QFrame* cutOff = Panel(Parent, "PnlCutOffState", 264, 154, 128, 24);
    Label(cutOff, "LblCutOffStateCaption", QStringLiteral("Cut-off:"), 2, 2, 72);
    MultiStatus(cutOff, "PnlRealCutOffState", "StIRealCutOffState", clRed, 80, 2);

    // --- ignition sequence
    QWidget* seq =
        Group(Parent, "GrBIgnitionSequence", QStringLiteral("Ignition sequence"), 2, 180, 392, 112);
    Label(seq, "LblIgnitionSequence", QStringLiteral("1 - 2 - 3 - 4 - 5 - 6 - 7 - 8"), 8, 18, 376);
    // There are eight position cells, each 44 px wide on a 47 px pitch. Cell 8 starts at 6 + 7 *
    // 47 = 335 and ends at 379, inside the 392 px group.
    for (int i = 1; i <= 8; ++i) {
        const QByteArray number = QByteArray::number(i);
        QFrame* position =
            Panel(seq, ("PnlIgnitionSequence" + number).constData(), 6 + (i - 1) * 47, 40, 44, 44);
        Label(position, ("LblIgnitionSequenceNo" + number).constData(), QString::number(i), 0, 0, 44, 16)
            ->setAlignment(Qt::AlignCenter);
        Glow(position, ("GwBIgnitionSequence" + number).constData(), 2, 18, 40, 24);
    }
    Button(seq, "BtnConfigDetectIgnitionSeq", QStringLiteral("Detect"), 8, 86, 120, 22);
    QCheckBox* security = Check(seq, "ChBIgnSeqSecurity", QStringLiteral("Security"), 140, 86, 200, 22);
    // Security starts checked.
    security->setChecked(true);
    security->setToolTip(QStringLiteral("Secure manual changing ignition sequence"));

    // --- averaging filter (internal mode only) and the manifold pressure for the maps
    TAdvGroupBox* filter =
        Group(Parent, "GrBConfigAvgTbAndTgFilter", QStringLiteral("Tb and Tg filter"), 2, 294, 190, 48);
    Glow(filter, "GwBConfigAvgTbAndTgFilter", 8, 18, 90);
    // The filter group is created hidden. Nothing in this layout shows it again.
    filter->hide();
    TAdvGroupBox* pcol =
        Group(Parent, "GrBCalcedPcolForMaps", QStringLiteral("MAP for maps"), 196, 294, 198, 48);
    Glow(pcol, "GwBCalcedPcolForMaps", 8, 18, 180);

    // --- advanced correction for acceleration
    QWidget* acc = Group(Parent, "GrBConfCarIsAccelTbInjs",
                         QStringLiteral("Advanced correction for acceleration"), 396, 2, 392, 396);
    const struct {
        const char* Caption;
        const char* Button;
        const char* Track;
        int Min;
        int Max;
    } rows[] = {
        {"Aggressiv [%]:", "BtnAccelTbInjsAggressiv", "TrBAccelTbInjsAggressiv", 0, 255},
        {"Period 1 []:", "BtnAccelTbInjsCount1", "TrBAccelTbInjsCount1", 0, 100},
        {"Correct 1 [%]:", "BtnAccelTbInjsPercent1", "TrBAccelTbInjsPercent1", -20, 127},
        {"Period 2 []:", "BtnAccelTbInjsCount2", "TrBAccelTbInjsCount2", 0, 100},
        {"Correct 2 [%]:", "BtnAccelTbInjsPercent2", "TrBAccelTbInjsPercent2", -20, 127},
        {"Period 3 []:", "BtnAccelTbInjsCount3", "TrBAccelTbInjsCount3", 0, 100},
        {"Correct 3 [%]:", "BtnAccelTbInjsPercent3", "TrBAccelTbInjsPercent3", -20, 127},
        {"Period c-o []:", "BtnAccelTbInjsCountCutOff", "TrBAccelTbInjsCountCutOff", 0, 100},
        {"Correct c-o [%]:", "BtnAccelTbInjsPercentCutOff", "TrBAccelTbInjsPercentCutOff", -50, 127},
    };
    // There are nine rows on a 27 px pitch, starting at y 18. The loop leaves y at 18 + 9 * 27 =
    // 261, which places the check boxes below the last row.
    int y = 18;
    for (const auto& row : rows) {
        stepRow(acc, row.Caption, row.Button, row.Track, y, row.Min, row.Max);
        y += 27;
    }
    const struct {
        const char* Name;
        const char* Caption;
    } checks[] = {
        {"ChBAccelTbInjsCorrectEnabled", "Enabled"},
        {"ChBAccelTbInjsAllCyls", "AllCyls"},
        {"ChBAccelTbInjsAccelPedal", "AccPedal"},
        {"ChBAccelTbInjsCutOff", "Cut-Off"},
        {"ChBAccelTbInjsOffset", "Offset"},
        {"ChBAccelTbInjsPercentX10", "Percent_x10"},
        {"ChBAccelTbInjsAllCylsCutOff", "AllCylsCutOff"},
    };
    // The check boxes form three columns 126 px apart, with i % 3 picking the column and i / 3 the
    // row, on a 22 px pitch from y 265. The seven boxes fill rows of 3, 3 and 1.
    for (std::size_t i = 0; i < std::size(checks); ++i) {
        Check(acc, checks[i].Name, QLatin1String(checks[i].Caption), 8 + int(i % 3) * 126,
              y + 4 + int(i / 3) * 22, 122);
    }
    // There is one status mark per cylinder, 46 px apart at y 368. Mark 8 lands at x 12 + 7 * 46 =
    // 334.
    for (int n = 1; n <= 8; ++n) {
        const QByteArray number = QByteArray::number(n);
        SimpleStatus(acc, ("PnlIsCarAccelTbInjsCyl" + number).constData(),
                     ("StIIsCarAccelTbInjsCyl" + number).constData(), 12 + (n - 1) * 46, 368, 22);
    }
}
