/*
 * Builds the widget tree of the direct-injection emulation page from fixed pixel positions and
 * object names. The constructor registers BuildLayout as the page's layout function and then looks
 * a button up by its object name inside the built page, so the lookup depends on that layout
 * already existing. BuildLayout fills a left column with the emulation type, the spike limiting,
 * the consumption correction and a two-page notebook for the user cut. It fills a right column
 * with the configurable emulation. NextInjRows creates the same five next-injection rows for both
 * the user-cut page and the configurable group, and a name infix tells the two sets apart.
 */
#include "Win.PageDIEmulation.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvSmoothSlider.h"
#include "AdvSmoothStatusIndicator.h"
#include "RwNotebook.h"
#include "UpDown.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>

// The page is locked while a predefined setting is active and scrolls when it is larger than its
// view; its controls come only from BuildLayout.
TPageDIEmulation::TPageDIEmulation(QObject* AOwner, bool AutoCreateView)
    : TEngineDrivenPage(AOwner, AutoCreateView,
                        {.Name = "PageDIEmulation",
                         .Caption = "PageDIEmulation",
                         .Layout = &TPageDIEmulation::BuildLayout,
                         .LockedByPredefined = true,
                         .Scrolled = true}) {
    // findChild searches nested children, so it reaches the button even though BuildLayout places
    // it two panels deep; the object name here must stay identical to the one given there.
    LinkAction(PnlPage()->findChild<TAdvGlowButton*>(QStringLiteral("AdvGwBEngineManualFromFile")),
               "ActReadEngineManualFromFileDI");
}

namespace {

// The five next-injection rows W2..W6: caption, value edit with its up/down, result label.
void NextInjRows(QWidget* Box, const char* Infix, int Y) {
    using namespace PageLayout;
    // Names run W2..W6 because the rows are numbered from 2; the loop bound and the row offset
    // below both depend on starting there.
    for (int n = 2; n <= 6; ++n) {
        // With Infix "Custom" and n = 3 this gives "CustomW3", so the edit becomes
        // "EdtCutSpikeCustomW3"; an empty infix gives "EdtCutSpikeW3".
        const QByteArray w = QByteArray(Infix) + "W" + QByteArray::number(n);
        // Rows are 24 pixels apart: with Y = 18 they land at 18, 42, 66, 90 and 114.
        const int y = Y + (n - 2) * 24;
        // Labels sit 2 pixels lower than the 22-high edit so their text lines up with the edit's
        // text.
        Label(Box, ("LblCutSpike" + w).constData(), QString(), 8, y + 2, 110);
        Edit(Box, ("EdtCutSpike" + w).constData(), 120, y, 50, 22, true);
        UpDown(Box, ("UpdCutSpike" + w).constData(), 171, y);
        Label(Box, ("LblCutSpike" + w + "Result").constData(), QString(), 194, y + 2, 70);
    }
}

}  // namespace

// Positions are absolute. The left column is 392 wide at x = 2, and each block starts 2 pixels
// below the one above: the type group ends at 2 + 146 = 148, so limiting starts at 150 and ends at
// 234, and the consumption panel starts at 236.
void TPageDIEmulation::BuildLayout(QWidget* Parent) {
    using namespace PageLayout;
    // --- emulation type
    TAdvGroupBox* type =
        Group(Parent, "GrBDIEngineType", QStringLiteral("Petrol injectors emulation type"), 2, 2, 392, 146);
    // The caption is empty here and is filled in later through the label's object name, like every
    // other label created with an empty text.
    Label(type, "LblDIEngineType", QString(), 8, 18, 300);
    Glow(type, "AdvGwBEngineType", 312, 16, 72, 24, QStringLiteral("..."));
    Label(type, "LblDIEngineTypeAdditionalInfo", QString(), 8, 40, 376);
    // A framed row that pairs the "standard" caption with a status indicator.
    QFrame* std = Panel(type, "PnlDIEngTypeStdEngine", 8, 62, 180, 24);
    Label(std, "LblDIEngTypeStdEngine", QStringLiteral("Standard emulation"), 2, 2, 140);
    MultiStatus(std, "PnlStIDIEngTypeStdEngine", "StIDIEngTypeStdEngine", clLime, 150, 2);
    // The track runs the full inner width, 376 = 392 minus 8 pixels of margin on each side.
    QSlider* types = Track(type, "AdvTrBDIEngineType", 8, 88, 376);
    // Only the defined emulation types (1 .. 74); the rest of the byte names no emulation.
    types->setRange(1, 74);
    // Spike width and the timeout frame share the last row, at x = 8 and x = 196.
    QFrame* spike = Panel(type, "PnlSpikeWidth", 8, 116, 180, 24);
    Label(spike, "LblDiSpikeWidthCaption", QStringLiteral("Spike width:"), 2, 2, 80);
    Label(spike, "LblDiSpikeWidthValue", QString(), 84, 2, 90);
    QFrame* timeout = Panel(type, "PnlCutSpikeTimeout", 196, 116, 188, 24);
    timeout->setToolTip(QStringLiteral("* Limiting spike timeout"));

    // --- limiting of a preset
    TAdvGroupBox* limiting = Group(Parent, "GrBEnableLimitingSpike",
                                   QStringLiteral("Limiting high voltage spike"), 2, 150, 392, 84);
    // The smooth slider is built directly because PageLayout offers no helper for it; its geometry
    // is set by hand in the same units as the helpers.
    auto* slider = new TAdvSmoothSlider(limiting);
    slider->setObjectName(QStringLiteral("AdvSldLimitingSpike"));
    slider->setGeometry(8, 18, 100, 24);
    MultiStatus(limiting, "PnlStILimitingSpike", "StILimitingSpike", clLime, 114, 20);
    // The label is 38 pixels high so a wrapped warning can take two lines of the smaller font set
    // below.
    QLabel* warning = Label(limiting, "LblCutSpikeWarning", QString(), 8, 44, 376, 38);
    warning->setWordWrap(true);
    QFont small = warning->font();
    small.setPointSize(7);
    warning->setFont(small);

    // --- the user's petrol-consumption correction
    QFrame* user = Panel(Parent, "PnlUserEmulationDelay", 2, 236, 392, 32);
    Label(user, "LblUserEmulationDelayCaption", QStringLiteral("Petrol consumption:"), 4, 6, 130);
    QFrame* value = Panel(user, "PnlUserEmulationDelayValue", 136, 4, 60, 24);
    Label(value, "LblUserEmulationDelayValue", QString(), 2, 2, 56)->setAlignment(Qt::AlignCenter);
    Button(user, "BtBUserDelayMinus", QStringLiteral("-"), 200, 4, 40);
    Button(user, "BtBUserDelayPlus", QStringLiteral("+"), 244, 4, 40);

    // --- the user's spike cut and its next injections: the user-cut page, which the module shows
    // for the standard and the spike-cutting types
    QFrame* show = Panel(Parent, "PnlShowCutSpikePage", 2, 268, 392, 24);
    Check(show, "ChBShowCutSpikePage", QStringLiteral("Show user cut page"), 4, 2, 300);
    // The notebook is 264 high: 292 + 264 = 556, the same bottom edge as the right-hand group (2 +
    // 554).
    TRWNotebook* notebook = Notebook(Parent, "NtBPetrolInjEmulation", 2, 292, 392, 264, 0);
    // Page 0 is the default text and page 1 is the user cut; SetPageIndex(0) opens on the default
    // page.
    TRWPage* byDefault = notebook->AppendPage(QStringLiteral(".Default"));
    TRWPage* userCut = notebook->AppendPage(QStringLiteral(".User cut"));
    notebook->SetPageIndex(0);
    Label(byDefault, "LblPetrolInjEmulationDefault", QString(), 0, 0, 392, 20);
    // The options panel takes the top 90 pixels of the user-cut page, and the next-injections
    // group starts just below it at 92.
    QFrame* options = Panel(userCut, "PnlUserCutSpikeOptions", 0, 0, 392, 90);
    Label(options, "LblUserCutSpikeTimeCaption", QStringLiteral("Time:"), 4, 6, 60);
    Button(options, "BtBUserCutSpikeDelayDecBig", QStringLiteral("- 100"), 66, 4, 44);
    Button(options, "BtBUserCutSpikeDelayDec", QStringLiteral("- 10"), 112, 4, 40);
    Label(options, "LblUserCutSpikeTotalDelay", QString(), 156, 6, 80)->setAlignment(Qt::AlignCenter);
    Button(options, "BtBUserCutSpikeDelayInc", QStringLiteral("+ 10"), 240, 4, 40);
    Button(options, "BtBUserCutSpikeDelayIncBig", QStringLiteral("+ 100"), 282, 4, 44);
    Label(options, "LblUserCutSpikeCurrentCaption", QStringLiteral("Current:"), 4, 34, 60);
    Button(options, "BtBUserCutSpikeCurrentDecBig", QStringLiteral("- 5"), 66, 32, 44);
    Button(options, "BtBUserCutSpikeCurrentDec", QStringLiteral("- 1"), 112, 32, 40);
    Label(options, "LblUserCutSpikeCurrent", QString(), 156, 34, 80)->setAlignment(Qt::AlignCenter);
    Button(options, "BtBUserCutSpikeCurrentInc", QStringLiteral("+ 1"), 240, 32, 40);
    Button(options, "BtBUserCutSpikeCurrentIncBig", QStringLiteral("+ 5"), 282, 32, 44);
    // Time steps by 10 and 100 and current by 1 and 5; the value labels sit centred between the
    // minus and plus buttons.
    Check(options, "ChBDIUserDiffCutOnNextInjs", QStringLiteral("Different limiting for another injs."), 4,
          62, 380);
    // 150 high, enough for five rows starting at 18 and 24 apart (the last ends at 114 + 22 =
    // 136).
    TAdvGroupBox* next =
        Group(userCut, "GrBCutSpikeNextInjs", QStringLiteral("Another injections"), 0, 92, 392, 150);
    NextInjRows(next, "", 18);
    // The sync button sits at x = 270, right of the first row's result label, which ends at 194 +
    // 70 = 264.
    SpeedButton(next, "SpBCutNextInjsSync", 270, 18);

    // --- the configurable emulation
    // 386 wide: the page scrolls in debug mode and the column keeps clear of the scroll bar.
    TAdvGroupBox* custom = Group(Parent, "GrBCustomEngType",
                                 QStringLiteral("Customized - configurable emulation"), 396, 2, 386, 554);
    Label(custom, "LblCustomEngPointCnt", QStringLiteral("Points:"), 8, 20, 60);
    Label(custom, "LblCustomEngPointCntValue", QString(), 70, 20, 30);
    UpDown(custom, "UpDCustomEngCnt", 102, 18);
    Check(custom, "ChBLimitingSpike", QStringLiteral("Limiting high voltage spike"), 130, 18, 200);
    Label(custom, "LblCustomEngCutSpikeActive", QStringLiteral("Limiting"), 330, 20, 54);
    // Eight point rows 26 pixels apart: y = 44 + (n − 1) · 26 runs from 44 to 226, and each row
    // holds a loop frame and a current frame side by side.
    for (int n = 1; n <= 8; ++n) {
        const QByteArray number = QByteArray::number(n);
        const int y = 44 + (n - 1) * 26;
        QFrame* loop = Panel(custom, ("PnlCustomEngCurrSrcLoop" + number).constData(), 8, y, 184, 24);
        Label(loop, ("LblCustomEngCurrSrcLoop" + number).constData(), QString(), 2, 2, 110);
        Edit(loop, ("EdtCustomEngCurrSrcLoop" + number).constData(), 120, 1, 60);
        QFrame* current = Panel(custom, ("PnlCustomEngCurrSrcValue" + number).constData(), 196, y, 188, 24);
        Label(current, ("LblCustomEngCurrSrcValue" + number).constData(), QString(), 2, 2, 110);
        Edit(current, ("EdtCustomEngCurrSrcValue" + number).constData(), 120, 1, 60);
    }
    // The transition row starts at 254, 4 pixels below the last point row, which ends at 226 + 24
    // = 250.
    QFrame* trans = Panel(custom, "PnlCustomEngDelayTrans", 8, 254, 376, 24);
    Label(trans, "LblCustomEngDelayEmulTrans", QString(), 2, 2, 110);
    Edit(trans, "EdtCustomEngDelayEmulTrans", 120, 1, 60);
    Label(trans, "LblLocalCustomEngDelayEmulTrans", QString(), 188, 2, 90);
    Label(trans, "LblDIDelayEmulTransActive", QStringLiteral("Transition delay active"), 280, 2, 96);
    Label(custom, "LblCustomEngFullOpen", QStringLiteral("Full open"), 8, 280, 120);
    Label(custom, "LblCustomEngCutDelay", QStringLiteral("Cut delay"), 130, 280, 120);
    Check(custom, "ChBDICustomEngDiffCutForAnotherInjs",
          QStringLiteral("Different limiting for another injs."), 8, 302, 376);
    // Holds the custom next-injection rows. They start at 2 inside the frame and end at 98 + 22 =
    // 120, within its height of 124.
    QFrame* nextCustom = Panel(custom, "PnlCutSpikeNextInjsCustom", 8, 326, 376, 124);
    NextInjRows(nextCustom, "Custom", 2);
    SpeedButton(nextCustom, "SpBCutNextInjsSyncSelected", 270, 2);
    Check(custom, "ChBDontChangeEmulation", QStringLiteral("Do not change emulation"), 8, 454, 200);
    QFrame* xgate = Panel(custom, "PnlXgateOptionsDebug", 212, 454, 172, 22);
    Q_UNUSED(xgate);
    // The three buttons split the width into 124-pixel columns at x = 8, 132 and 260; the last one
    // is the button the constructor links to an action.
    Glow(custom, "AdvGwBStandard", 8, 480, 120, 24, QStringLiteral("Standard"));
    QFrame* make = Panel(custom, "PnlMakeCustomized", 132, 480, 124, 26);
    Glow(make, "AdvGwBMakeEngineCustomized", 2, 1, 120, 24, QStringLiteral("Customize"));
    QFrame* file = Panel(custom, "PnlEngineManualFromFile", 260, 480, 124, 26);
    Glow(file, "AdvGwBEngineManualFromFile", 2, 1, 120, 24, QStringLiteral("From file..."));
    QFrame* spikePanel = Panel(custom, "PnlCustomEngCutSpike", 8, 510, 376, 22);
    Q_UNUSED(spikePanel);
}
