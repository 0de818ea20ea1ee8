/*
 * Builds the map page: a fixed right-hand column of collection controls beside a TCtlMapChart that
 * fills the rest, all bound through Binder to the Tarvo module's UI-state variables. Variable
 * changes on map points only set FUpdateMapRequired, and UpdateCyclicValues, run on each tick,
 * draws once when that flag or the chart's own flag is set, then refreshes the OBD warning and the
 * Options button colour. The options menu mixes shared controller actions with the page's own
 * checkable items; those items invert UI-state flags through Invert and get their check marks from
 * the variables each time the menu opens. InitDependencies subscribes the two clear-map messages
 * and registers the shortcut target, recording each in a flag; the destructor undoes both, while
 * CleanDependencies undoes only the shortcut registration. SetThreadOptions and UpdateUI switch
 * the background map reads and the RPM-map beep timer with the page's activity.
 */
#include "Win.PageMap.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvMenus.h"
#include "AdvStyler.h"
#include "App.DataConfig.h"
#include "App.Preferences.h"
#include "App.Styles.h"
#include "ControlAlign.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.Images.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "ResizeHelper.h"
#include "Win.CtlMapChart.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>

namespace {

// Border colours of the RPM-range group box: KOutOfRange while the live RPM lies outside the
// chosen limits, KInRange otherwise.
constexpr TColor KOutOfRange = 33023;
constexpr TColor KInRange = 8421504;
// Lowest module version, as read from the Tarvo module's version variable, that accepts the
// closed-loop-only collection option; it is also turned into the firmware version shown in the
// warning.
constexpr int KClosedLoopVersion = 6;

// Looks the module up on every call, so the result is nullptr whenever there is no manager or no
// such module; State() turns that case into an exception instead of a null pointer.
TModuleTarvo* Tarvo() {
    return OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
}

// Throws EProgrammingError rather than returning null, so every caller may use the returned state
// directly; the constructor, the menu handlers and the RPM handlers all rely on this.
TUIStateTarvo* State() {
    TModuleTarvo* tarvo = Tarvo();
    if (!tarvo) {
        throw EProgrammingError(QStringLiteral("PageMap: module Tarvo not created"));
    }
    return tarvo->UIState();
}

// A null variable reads as false, and any non-zero integer value as true, so callers need no
// separate null checks.
bool Flag(TVariable* Variable) {
    return Variable && Variable->IntValue() != 0;
}

// Inverts a flag the way a user's change does: under the variables section, written when it is a
// controller parameter.
void Invert(TBoolVariable* Variable) {
    // The lock lives until the function returns, so the inversion happens wholly inside the named
    // section.
    TVariable::TSectionLock lock("PageMap");
    Variable->InvertBoolValue();
}

// False when no controller exists; otherwise the controller's bit for the given UI flag.
bool UiFlag(TUIFlag Flag) {
    return OrvexController && OrvexController->UIFlags()[Flag];
}

}  // namespace

// Choices for the lower limit, ascending, 19 in all; a menu pick's Tag indexes this same vector,
// so it must stay identical to the array given to SetMenuValueArray. The function-local static is
// built once, on first call.
const std::vector<double>& TPageMap::MinRpmValues() {
    static const std::vector<double> values = {1000, 1100, 1200, 1300, 1400, 1500, 1750, 2000, 2250, 2500,
                                               2750, 3000, 3250, 3500, 4000, 4500, 5000, 5500, 6000};
    return values;
}

// Choices for the upper limit, ascending, 22 in all; they start above the smallest minimum (1100 >
// 1000) and end above the largest (8000 > 6000), so every minimum has a larger maximum and every
// maximum a smaller minimum.
const std::vector<double>& TPageMap::MaxRpmValues() {
    static const std::vector<double> values = {1100, 1200, 1300, 1400, 1500, 1750, 2000, 2250,
                                               2500, 2750, 3000, 3250, 3500, 4000, 4500, 5000,
                                               5500, 6000, 6500, 7000, 7500, 8000};
    return values;
}

TPageMap::TPageMap(QObject* AOwner, bool AutoCreateView) : TBaseView(AOwner, AutoCreateView) {
    setObjectName(QStringLiteral("PageMap"));
    setWindowTitle(QStringLiteral("PageMap"));
    // The page panel fills the view; the 190-pixel control column and the map panel share it
    // between them.
    auto* page = new QWidget(PnlView());
    page->setObjectName(QStringLiteral("PnlPage"));
    page->resize(PnlView()->size());
    SetAlign(page, alClient);

    PnlControls = new QWidget(page);
    PnlControls->setObjectName(QStringLiteral("PnlControls"));
    // Sized before aligning so the right alignment starts from the intended 190-pixel width;
    // PnlMap gets the remaining width.
    PnlControls->resize(190, page->height());
    SetAlign(PnlControls, alRight);
    PnlMap = new QWidget(page);
    PnlMap->setObjectName(QStringLiteral("PnlMap"));
    PnlMap->resize(page->width() - 190, page->height());
    SetAlign(PnlMap, alClient);

    GrBMapRpmRange = new TAdvGroupBox(PnlControls);
    GrBMapRpmRange->setObjectName(QStringLiteral("GrBMapRpmRange"));
    GrBMapRpmRange->setTitle(QStringLiteral("RPM range"));
    GrBMapRpmRange->setGeometry(6, 6, 178, 88);
    GwBMinRpmForMap = new TAdvGlowButton(GrBMapRpmRange);
    GwBMinRpmForMap->setObjectName(QStringLiteral("GwBMinRpmForMap"));
    GwBMinRpmForMap->SetCaption(QStringLiteral("Select"));
    GwBMinRpmForMap->setGeometry(8, 22, 162, 28);
    GwBMaxRpmForMap = new TAdvGlowButton(GrBMapRpmRange);
    GwBMaxRpmForMap->setObjectName(QStringLiteral("GwBMaxRpmForMap"));
    GwBMaxRpmForMap->SetCaption(QStringLiteral("Select"));
    GwBMaxRpmForMap->setGeometry(8, 54, 162, 28);

    auto* accuracy = new TAdvGroupBox(PnlControls);
    accuracy->setObjectName(QStringLiteral("GrBMapAccuracy"));
    accuracy->setTitle(QStringLiteral("Collecting accuracy"));
    accuracy->setGeometry(6, 100, 178, 84);
    TrBConfCollectingMapPointsAccuracy = new QSlider(Qt::Horizontal, accuracy);
    TrBConfCollectingMapPointsAccuracy->setObjectName(QStringLiteral("TrBConfCollectingMapPointsAccuracy"));
    // Range 5..25 with every step at 5 gives five positions, 5, 10, 15, 20 and 25, each one tick
    // mark apart.
    TrBConfCollectingMapPointsAccuracy->setRange(5, 25);
    TrBConfCollectingMapPointsAccuracy->setSingleStep(5);
    TrBConfCollectingMapPointsAccuracy->setPageStep(5);
    TrBConfCollectingMapPointsAccuracy->setTickInterval(5);
    TrBConfCollectingMapPointsAccuracy->setTickPosition(QSlider::TicksBelow);
    TrBConfCollectingMapPointsAccuracy->setValue(10);
    TrBConfCollectingMapPointsAccuracy->setGeometry(32, 24, 114, 30);
    BtnConfCollMapPointAccuracyLess = new QPushButton(QStringLiteral("-"), accuracy);
    BtnConfCollMapPointAccuracyLess->setObjectName(QStringLiteral("BtnConfCollMapPointAccuracyLess"));
    BtnConfCollMapPointAccuracyLess->setGeometry(6, 26, 24, 24);
    BtnConfCollMapPointAccuracyMore = new QPushButton(QStringLiteral("+"), accuracy);
    BtnConfCollMapPointAccuracyMore->setObjectName(QStringLiteral("BtnConfCollMapPointAccuracyMore"));
    BtnConfCollMapPointAccuracyMore->setGeometry(148, 26, 24, 24);
    LblMapPointAccuracyValue = new QLabel(accuracy);
    LblMapPointAccuracyValue->setObjectName(QStringLiteral("LblMapPointAccuracyValue"));
    LblMapPointAccuracyValue->setGeometry(32, 58, 114, 18);
    LblMapPointAccuracyValue->setAlignment(Qt::AlignCenter);
    // The track bar keeps its position within its range: "-" at 5 and "+" at 25 change nothing.
    connect(BtnConfCollMapPointAccuracyLess, &QPushButton::clicked, this, [this] {
        // Steps by singleStep, 5, so one click moves exactly one tick; e.g. 10 becomes 5 with "-"
        // and 15 with "+".
        TrBConfCollectingMapPointsAccuracy->setValue(TrBConfCollectingMapPointsAccuracy->value() -
                                                     TrBConfCollectingMapPointsAccuracy->singleStep());
    });
    connect(BtnConfCollMapPointAccuracyMore, &QPushButton::clicked, this, [this] {
        TrBConfCollectingMapPointsAccuracy->setValue(TrBConfCollectingMapPointsAccuracy->value() +
                                                     TrBConfCollectingMapPointsAccuracy->singleStep());
    });

    AdvGwBMapOptions = new TAdvGlowButton(PnlControls);
    AdvGwBMapOptions->setObjectName(QStringLiteral("AdvGwBMapOptions"));
    AdvGwBMapOptions->SetCaption(QStringLiteral("Options"));
    AdvGwBMapOptions->setGeometry(6, 192, 178, 32);
    ChBRotatingMaps = new QCheckBox(QStringLiteral("Rotating map"), PnlControls);
    ChBRotatingMaps->setObjectName(QStringLiteral("ChBRotatingMaps"));
    ChBRotatingMaps->setGeometry(10, 232, 170, 20);
    // Hidden at start; UpdateCyclicValues shows it only when closed-loop collection is on without
    // a usable OBD link.
    PnlWarningOBD = new QLabel(QStringLiteral("OBD disconnected"), PnlControls);
    PnlWarningOBD->setObjectName(QStringLiteral("PnlWarningOBD"));
    PnlWarningOBD->setGeometry(6, 260, 178, 26);
    PnlWarningOBD->setAlignment(Qt::AlignCenter);
    PnlWarningOBD->setAutoFillBackground(true);
    QPalette orange = PnlWarningOBD->palette();
    // The fixed background colour is set through the palette; autoFillBackground above is what
    // makes the label paint it.
    orange.setColor(QPalette::Window, ColorToQColor(0x0080FF));
    PnlWarningOBD->setPalette(orange);
    PnlWarningOBD->hide();

    // Must come after AdvGwBMapOptions is created, because the menu is attached to that button as
    // its drop-down.
    BuildOptionsMenu();

    // 1. The chart, named after the page's owner so that each instance keeps its own setting.
    FCtlMap = new TCtlMapChart(this);
    // With no parent the page's own object name is used, so the chart always gets a suffix after
    // the prefix.
    const QObject* owner = parent();
    FCtlMap->setObjectName(QStringLiteral("CtlMapChart_") + (owner ? owner->objectName() : objectName()));
    FCtlMap->SetMapControlsPanel(PnlControls);
    QWidget* panel = FCtlMap->Panel();
    // The chart's panel is moved into PnlMap, sized to it and aligned to fill it, then shown.
    panel->setParent(PnlMap);
    panel->resize(PnlMap->size());
    SetAlign(panel, alClient);
    panel->show();

    // Throws when the Tarvo module is absent, so none of the bindings below run against a null
    // state.
    TUIStateTarvo* s = State();
    if (Binder) {
        // 2. Every map point asks for one redraw.
        const auto bindPoint = [this, panel](TMapPoint* Point) {
            std::vector<TVariable*> vars{Point->FLocalPcol, Point->FTb};
            if (Point->HasParams()) {
                vars.insert(vars.end(), {Point->FFuelPressure, Point->FOutput1, Point->FInput3});
            }
            for (TVariable* v : vars) {
                Binder->BindReadOnly(v, panel, [this](const TVariableChange& C) { MapPointChanged(C); });
            }
        };
        // The local petrol map first, then the local gas map below, each point bound in the same
        // way.
        for (TMapPoint* p : s->FLocalMapPetrol) {
            bindPoint(p);
        }
        for (TMapPoint* p : s->FLocalMapGas) {
            bindPoint(p);
        }
        // Five RPM-band maps per fuel, ten lists in all, bound the same way as the local maps.
        for (const auto* map : {&s->FMapPetrol2000, &s->FMapPetrol3000, &s->FMapPetrol4000,
                                &s->FMapPetrol5000, &s->FMapPetrol6000, &s->FMapGas2000, &s->FMapGas3000,
                                &s->FMapGas4000, &s->FMapGas5000, &s->FMapGas6000}) {
            for (TRpmMapPoint* p : *map) {
                bindPoint(p);
            }
        }
        // A change of either fuel's last collected point index also requests a redraw.
        for (TVariable* v : {static_cast<TVariable*>(s->FLocalLastPetrolMapPointIdx),
                             static_cast<TVariable*>(s->FLocalLastGasMapPointIdx)}) {
            Binder->BindReadOnly(v, panel, [this](const TVariableChange& C) { MapPointChanged(C); });
        }
        // 3. Accuracy.
        Binder->Bind(s->FMapCollectingPointsDelay, TrBConfCollectingMapPointsAccuracy,
                     QStringLiteral("Position"), {boReadWrite, boIntValue}, QStringLiteral("OnChange"));
        // Formatted read-only text of the same variable as the slider; shown only in debug mode
        // (see below).
        Binder->Bind(s->FMapCollectingPointsDelay, LblMapPointAccuracyValue, QStringLiteral("Caption"),
                     {boReadOnly, boFormatted});
        // 4. The RPM limits.
        Binder->Bind(s->FMinRpmForMap, GwBMinRpmForMap, QStringLiteral("Caption"), {boReadWrite, boValueMenu})
            ->SetMenuValueArray(MinRpmValues(), QStringLiteral("%.0f"), QStringLiteral("%.0f"), QString(),
                                QString(), 1, 0)
            ->OverrideCustomHandler([this](const TVariableChange& C) {
                // Tag is the index of the chosen menu entry; anything outside the value array is
                // ignored. E.g. Tag 6 picks MinRpmValues()[6] = 1750.
                if (C.Tag >= 0 && C.Tag < int(MinRpmValues().size())) {
                    MinRpmChosen(MinRpmValues()[std::size_t(C.Tag)]);
                }
            });
        Binder->Bind(s->FMaxRpmForMap, GwBMaxRpmForMap, QStringLiteral("Caption"), {boReadWrite, boValueMenu})
            ->SetMenuValueArray(MaxRpmValues(), QStringLiteral("%.0f"), QStringLiteral("%.0f"), QString(),
                                QString(), 1, 0)
            ->OverrideCustomHandler([this](const TVariableChange& C) {
                // Same check against the upper limit's array; e.g. Tag 0 picks 1100 and Tag 21
                // picks 8000.
                if (C.Tag >= 0 && C.Tag < int(MaxRpmValues().size())) {
                    MaxRpmChosen(MaxRpmValues()[std::size_t(C.Tag)]);
                }
            });
        // 5. The range's border.
        for (TVariable* v : {static_cast<TVariable*>(s->FRealRPM), static_cast<TVariable*>(s->FMinRpmForMap),
                             static_cast<TVariable*>(s->FMaxRpmForMap)}) {
            // Bound to all three variables so the border is recomputed whenever the live RPM or
            // either limit changes.
            Binder->BindReadOnly(v, GrBMapRpmRange, [this, s](const TVariableChange&) {
                const int rpm = s->FRealRPM->IntValue();
                // Marked outside only while the application is connected and the RPM is positive,
                // so a stopped engine or an offline state never marks the range. E.g. limits
                // 1500..4000 and RPM 4200 give a double border in KOutOfRange; RPM 0 gives a
                // single border in KInRange.
                const bool outside =
                    OrvexManager && OrvexManager->IsApplicationConnected() && rpm > 0 &&
                    (rpm < s->FMinRpmForMap->IntValue() || rpm > s->FMaxRpmForMap->IntValue());
                GrBMapRpmRange->SetBorderStyle(outside ? TAdvGroupBox::bsDouble : TAdvGroupBox::bsSingle);
                GrBMapRpmRange->SetBorderColor(outside ? KOutOfRange : KInRange);
            });
        }
        // 6. Rotating maps.
        Binder->Bind(s->FOptionRotatingBaseMaps, ChBRotatingMaps, QStringLiteral("Checked"),
                     {boReadWrite, boBoolValue}, QStringLiteral("OnClick"));
    }
    // The hints are bound in a second pass; the accuracy variable feeds two controls, the slider
    // and its value label.
    if (Binder) {
        // The hints follow their variables (and so the language).
        const std::pair<TVariable*, QWidget*> hints[] = {
            {s->FMapCollectingPointsDelay, TrBConfCollectingMapPointsAccuracy},
            {s->FMapCollectingPointsDelay, LblMapPointAccuracyValue},
            {s->FMinRpmForMap, GwBMinRpmForMap},
            {s->FMaxRpmForMap, GwBMaxRpmForMap}};
        for (const auto& [variable, control] : hints) {
            Binder->Bind(variable, control, QStringLiteral("Hint"), {boReadOnly, boVarHint});
        }
    }
    // The numeric accuracy label shows only in debug mode; PopMnMapPopup hides the background-read
    // item on the same condition.
    LblMapPointAccuracyValue->setVisible(Tarvo()->Debug());
    // 7. The chart's show/hide setting.
    FCtlMap->PrepareShowHideConfigSetting();
}

// Unbinds every control under the view panel, undoes the subscriptions and the shortcut
// registration only when their flags show InitDependencies made them, and deletes the menu, which
// was created without a QObject parent.
TPageMap::~TPageMap() {
    if (Binder) {
        Binder->UnbindControls(PnlView());
    }
    // The handlers must match those given to Subscribe in InitDependencies, since both name the
    // same method and object.
    if (MessageQueue && FSubscribed) {
        MessageQueue->UnSubscribe(QStringLiteral("CLEAR_MAP_PETROL"),
                                  TMessageHandler(this, &TPageMap::ClearMap));
        MessageQueue->UnSubscribe(QStringLiteral("CLEAR_MAP_GAS"),
                                  TMessageHandler(this, &TPageMap::ClearMap));
    }
    if (FShortCutRegistered && OrvexControllerVcl) {
        OrvexControllerVcl->UnregisterShortCutTarget(this);
    }
    delete PopMnMap;
}

// Shared controller actions are added only when the controller provides them; the page's own items
// are checkable, invert UI-state flags when triggered, and get their check marks in PopMnMapPopup
// rather than keeping their own state.
void TPageMap::BuildOptionsMenu() {
    PopMnMap = new TAdvPopupMenu(nullptr);
    PopMnMap->setObjectName(QStringLiteral("PopMnMap"));
    const auto action = [](const char* Name) -> QAction* {
        return OrvexControllerVcl ? OrvexControllerVcl->Action(Name) : nullptr;
    };
    const auto addAction = [&action](QMenu* Menu, const char* Name) {
        if (QAction* a = action(Name)) {
            Menu->addAction(a);
        }
    };
    // The triggered handler ignores the checked argument; what the menu shows is re-read from the
    // variable each time it opens.
    const auto own = [this](const QString& Caption, const char* Name, const std::function<void()>& Click) {
        QAction* item = PopMnMap->addAction(Caption);
        item->setObjectName(QString::fromLatin1(Name));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [Click] { Click(); });
        return item;
    };
    // Turns a pointer to a UI-state member into a click handler that looks the state up at click
    // time, so the handler keeps no state pointer of its own.
    const auto flag = [](TBoolByteVariable* TUIStateTarvo::*Field) {
        return [Field] { Invert(State()->*Field); };
    };
    addAction(PopMnMap, "ActPreferenceRpmMapBeep");
    addAction(PopMnMap, "ActPreferenceClearInvalidGasMap");
    PopMnMap->addSeparator();
    QMenu* legend = PopMnMap->addMenu(QStringLiteral("Legend"));
    legend->setObjectName(QStringLiteral("MnILegend"));
    for (const char* name : {"ActPreferenceMapLegendHide", "ActPreferenceMapLegendCompact",
                             "ActPreferenceMapLegendBasic", "ActPreferenceMapLegendFull"}) {
        addAction(legend, name);
    }
    MnIShowBaseMaps =
        own(QStringLiteral("Show base maps"), "MnIShowBaseMaps", flag(&TUIStateTarvo::FLocalBaseMapVisible));
    PopMnMap->addSeparator();
    MnIShowMapFuelPress = own(QStringLiteral("Show high fuel pressure maps (Input 1)"), "MnIShowMapFuelPress",
                              flag(&TUIStateTarvo::FLocalShowMapFuelPressure));
    MnIShowMapEmulPress = own(QStringLiteral("Show high fuel pressure emulation maps (Output 1)"),
                              "MnIShowMapEmulPress", flag(&TUIStateTarvo::FLocalShowMapEmulPressure));
    MnIShowMapInput3 = own(QStringLiteral("Show high pressure pump valve maps (Input 3)"), "MnIShowMapInput3",
                           flag(&TUIStateTarvo::FLocalShowMapInput3));
    MnIReadAllParams = own(QStringLiteral(".Read all map parameters in background"), "MnIReadAllParams",
                           flag(&TUIStateTarvo::FLocalReadAllMapParams));
    PopMnMap->addSeparator();
    // Stays in the menu but hidden, with a handler that does nothing.
    MnIShowRpmMaps = own(QStringLiteral("Show RPM maps"), "MnIShowRpmMaps", [] {});
    MnIShowRpmMaps->setVisible(false);
    PopMnMap->addSeparator();
    addAction(PopMnMap, "ActReadMapsFromFile");
    PopMnMap->addSeparator();
    MnIBlockPetrol = own(QStringLiteral("Block petrol"), "MnIBlockPetrol",
                         flag(&TUIStateTarvo::FOptionBlockPetrolBaseMap));
    MnILimitPcol = own(QStringLiteral("Limit Pcol points"), "MnILimitPcol",
                       flag(&TUIStateTarvo::FOptionLimitPcolPoints));
    MnIRotatingMaps =
        own(QStringLiteral("Rotating map"), "MnIRotatingMaps", flag(&TUIStateTarvo::FOptionRotatingBaseMaps));
    // Goes through MapsOnlyInClosedLoopClick instead of a plain inversion, because that option can
    // be refused on older module versions.
    MnIMapsOnlyInCL = own(QStringLiteral("Collect maps only in closed loop (OBD)"), "MnIMapsOnlyInCL",
                          [this] { MapsOnlyInClosedLoopClick(); });
    PopMnMap->addSeparator();
    MnIAutoVer = own(QStringLiteral("Auto-Verification"), "MnIAutoVer",
                     flag(&TUIStateTarvo::FOptionAutoVerifyEnabled));
    PopMnMap->addSeparator();
    addAction(PopMnMap, "ActMarkingsAdd");
    addAction(PopMnMap, "ActSynchMarkingsClear");
    PopMnMap->addSeparator();
    addAction(PopMnMap, "ActDlgSubstractValDI");
    PopMnMap->addSeparator();
    // The check marks are set just before the menu shows, from the current variables.
    connect(PopMnMap, &QMenu::aboutToShow, this, [this] { PopMnMapPopup(); });
    AdvGwBMapOptions->SetDropDownMenu(PopMnMap);
    // A top-level menu: the page's translation does not reach it.
    if (Common) {
        Common->Translate(PopMnMap);
    }
}

// The ten own items paired one-to-one with their variables; MnIShowRpmMaps has no variable and is
// left out.
void TPageMap::PopMnMapPopup() {
    TUIStateTarvo* s = State();
    const std::pair<QAction*, TVariable*> items[] = {{MnIShowBaseMaps, s->FLocalBaseMapVisible},
                                                     {MnIShowMapFuelPress, s->FLocalShowMapFuelPressure},
                                                     {MnIShowMapEmulPress, s->FLocalShowMapEmulPressure},
                                                     {MnIShowMapInput3, s->FLocalShowMapInput3},
                                                     {MnIReadAllParams, s->FLocalReadAllMapParams},
                                                     {MnIBlockPetrol, s->FOptionBlockPetrolBaseMap},
                                                     {MnILimitPcol, s->FOptionLimitPcolPoints},
                                                     {MnIRotatingMaps, s->FOptionRotatingBaseMaps},
                                                     {MnIMapsOnlyInCL, s->FOptionMapsOnlyInClosedLoop},
                                                     {MnIAutoVer, s->FOptionAutoVerifyEnabled}};
    for (const auto& [item, v] : items) {
        item->setChecked(Flag(v));
    }
    // The closed-loop item is offered only when the controller reports OBD; the background-read
    // item only in debug mode.
    MnIMapsOnlyInCL->setVisible(UiFlag(uiOBD));
    MnIReadAllParams->setVisible(Tarvo()->Debug());
}

// When the application mode is active and the module version is below KClosedLoopVersion, warns
// with the required firmware and sets the check mark back to the variable's value, because the
// checkable action has already toggled itself. E.g. version 5 online: warning and no change;
// version 5 offline: the flag is inverted.
void TPageMap::MapsOnlyInClosedLoopClick() {
    TModuleTarvo* tarvo = Tarvo();
    const bool online = OrvexManager && OrvexManager->IsApplicationModeActive();
    // A missing version variable counts as 0, which is always below the threshold.
    const int version = tarvo->VersionVariable() ? tarvo->VersionVariable()->IntValue() : 0;
    if (online && version < KClosedLoopVersion) {
        if (Common) {
            // Without OrvexLogic the raw module version number is shown in the warning in place of
            // a firmware version.
            const QString firmware = OrvexLogic ? OrvexLogic->ModVerToFirmwareVer(KClosedLoopVersion)
                                                : QString::number(KClosedLoopVersion);
            Common->WarningMessage(Common->RequireVer(firmware));
        }
        MnIMapsOnlyInCL->setChecked(Flag(tarvo->UIState()->FOptionMapsOnlyInClosedLoop));
        return;
    }
    Invert(tarvo->UIState()->FOptionMapsOnlyInClosedLoop);
}

// Sets the lower limit and, when it reaches or passes the upper one, raises the upper limit to the
// first choice above it; both writes happen under one section lock. E.g. max 2000 with min 2000
// chosen gives max 2250.
void TPageMap::MinRpmChosen(double Value) {
    TUIStateTarvo* s = State();
    TVariable::TSectionLock lock("PageMap.MinRpm");
    s->FMinRpmForMap->SetDoubleValue(Value);
    if (Value >= s->FMaxRpmForMap->DoubleValue()) {
        // MaxRpmValues is ascending, so the first larger value is the smallest valid maximum; for
        // any value from MinRpmValues such a value exists.
        for (double v : MaxRpmValues()) {
            if (v > Value) {
                s->FMaxRpmForMap->SetDoubleValue(v);
                break;
            }
        }
    }
}

// Mirrors MinRpmChosen: walks the minimum choices from the top and lowers the minimum to the
// largest value below the new maximum. E.g. min 3000 with max 2750 chosen gives min 2500.
void TPageMap::MaxRpmChosen(double Value) {
    TUIStateTarvo* s = State();
    TVariable::TSectionLock lock("PageMap.MaxRpm");
    s->FMaxRpmForMap->SetDoubleValue(Value);
    if (s->FMinRpmForMap->DoubleValue() >= Value) {
        const std::vector<double>& mins = MinRpmValues();
        for (auto it = mins.rbegin(); it != mins.rend(); ++it) {
            if (*it < Value) {
                s->FMinRpmForMap->SetDoubleValue(*it);
                break;
            }
        }
    }
}

// Only records that a redraw is due; the drawing itself happens in UpdateCyclicValues.
void TPageMap::MapPointChanged(const TVariableChange&) {
    FUpdateMapRequired = true;
}

// One handler for both messages: CLEAR_MAP_PETROL clears the petrol series, any other message name
// the gas series.
void TPageMap::ClearMap(const TMessageParams& Params) {
    FCtlMap->ClearMapSeries(Params.MessageName() == QLatin1String("CLEAR_MAP_PETROL"));
}

// Clears FUpdateMapRequired after drawing, so the next tick does not draw again for changes this
// draw already shows.
void TPageMap::UpdateMap(bool WithAutoVerify) {
    FCtlMap->DrawMapChart();
    if (WithAutoVerify) {
        FCtlMap->UpdateOptionAutoVerify();
    }
    FUpdateMapRequired = false;
}

// Drives the Options button colour: true when any menu option or related preference is on. The
// closed-loop option counts only with OBD, auto-verification only while its item is visible, and
// the beep and the invalid-gas-map clearing are read from the controller action and the
// preferences.
bool TPageMap::AnyOptionActive() const {
    TUIStateTarvo* s = State();
    const TConfigSectionPreferences* prefs = Config ? Config->Preferences() : nullptr;
    TAction* beep = OrvexControllerVcl ? OrvexControllerVcl->Action("ActPreferenceRpmMapBeep") : nullptr;
    return Flag(s->FOptionRotatingBaseMaps) || Flag(s->FOptionBlockPetrolBaseMap) ||
           Flag(s->FOptionLimitPcolPoints) || (Flag(s->FOptionMapsOnlyInClosedLoop) && UiFlag(uiOBD)) ||
           (beep && beep->isChecked()) || Flag(s->FLocalBaseMapVisible) ||
           Flag(s->FLocalShowMapFuelPressure) || Flag(s->FLocalShowMapEmulPressure) ||
           Flag(s->FLocalShowMapInput3) || (MnIAutoVer->isVisible() && Flag(s->FOptionAutoVerifyEnabled)) ||
           (prefs && prefs->ClearInvalidGasMap());
}

void TPageMap::UpdateCyclicValues() {
    TModuleTarvo* tarvo = Tarvo();
    TUIStateTarvo* s = tarvo->UIState();
    // 1. Collection in closed loop needs OBD.
    bool warn = false;
    // The warning applies only when OBD is present and closed-loop collection is on; it then shows
    // when the OBD module is missing or not connected, or when this unit is a slave ECU in listen
    // mode that is not yet synchronised with the master.
    if (UiFlag(uiOBD) && Flag(s->FOptionMapsOnlyInClosedLoop)) {
        auto* obd = OrvexManager ? OrvexManager->FindModule<TModuleOBD>() : nullptr;
        if (!obd || !obd->UIState()->OBDSystemConnected(true)) {
            warn = true;
        } else if (tarvo->IsSlaveEcu() && Flag(obd->UIState()->FOBDConfig_1_EE_isSlaveListenMode) &&
                   !obd->UIState()->IsOBDFlagActive(obdflg_isSynchroWithMasterInListenMode)) {
            warn = true;
        }
    }
    if (warn) {
        // The text is translated each time the warning shows, so it follows the current language.
        PnlWarningOBD->setText(Translate("OBD disconnected"));
    }
    PnlWarningOBD->setVisible(warn);
    // 2. One redraw for every change since the last tick.
    if (FUpdateMapRequired || FCtlMap->UpdateMapRequired()) {
        UpdateMap(false);
    }
    // 3 - 5.
    FCtlMap->UpdateCyclicValues();
    FCtlMap->UpdateAutoVerifyControls();
    MnIAutoVer->setVisible(tarvo->ShowAutoVerificationOption());
    // The colour is set both as a property and through the palette's button text, for green or the
    // normal text colour.
    AdvGwBMapOptions->setProperty("FontColor", int(AnyOptionActive() ? clGreen : clWindowText));
    QPalette palette = AdvGwBMapOptions->palette();
    palette.setColor(QPalette::ButtonText, ColorToQColor(AnyOptionActive() ? clGreen : clWindowText));
    AdvGwBMapOptions->setPalette(palette);
}

// The flags make repeated calls harmless: each subscription and registration happens once until it
// is undone.
void TPageMap::InitDependencies() {
    if (MessageQueue && !FSubscribed) {
        MessageQueue->Subscribe(QStringLiteral("CLEAR_MAP_PETROL"), false,
                                TMessageHandler(this, &TPageMap::ClearMap));
        MessageQueue->Subscribe(QStringLiteral("CLEAR_MAP_GAS"), false,
                                TMessageHandler(this, &TPageMap::ClearMap));
        FSubscribed = true;
    }
    if (OrvexControllerVcl && !FShortCutRegistered) {
        OrvexControllerVcl->RegisterShortCutTarget(this);
        FShortCutRegistered = true;
    }
    FCtlMap->InitShowHideDependencies();
}

// Undoes only the shortcut registration; the message subscriptions stay until the destructor.
void TPageMap::CleanDependencies() {
    if (OrvexControllerVcl && FShortCutRegistered) {
        OrvexControllerVcl->UnregisterShortCutTarget(this);
        FShortCutRegistered = false;
    }
}

// The chart's collecting-info label is kept out of the helper's resizing.
void TPageMap::PrepareControls(TResizeHelper* AHelper) {
    if (AHelper) {
        AHelper->AddIgnoredControl(FCtlMap->AdvSLblCollectingMapInfo, true, true);
    }
}

void TPageMap::UpdateControlColors() {
    if (!Styles) {
        return;
    }
    // PnlPage is found by its object name because the constructor keeps no member for it.
    for (QWidget* w : {PnlView()->findChild<QWidget*>(QStringLiteral("PnlPage")), PnlControls}) {
        SetPanelColor(w, Styles->CustomWindowColor());
    }
}

void TPageMap::UpdateControlSize(QWidget*) {
    TImages::ApplySettingsImages(AdvGwBMapOptions);
}

// Reads the options back after each set, so each step starts from the manager's current state.
// Activation turns on the live map variables and then the petrol and gas maps; deactivation turns
// those off and also clears the ten RPM-band map options.
void TPageMap::SetThreadOptions(bool ViewActive) {
    if (!OrvexManager) {
        return;
    }
    TThreadOptions options = OrvexManager->GetThreadOptions();
    if (ViewActive) {
        options.Include(optRealVarsMaps);
        OrvexManager->SetThreadOptions(options);
        options = OrvexManager->GetThreadOptions();
        options.Include(optMapPetrol);
        options.Include(optMapGas);
        OrvexManager->SetThreadOptions(options);
        return;
    }
    options.Exclude(optRealVarsMaps);
    OrvexManager->SetThreadOptions(options);
    options = OrvexManager->GetThreadOptions();
    options.Exclude(optMapPetrol);
    options.Exclude(optMapGas);
    OrvexManager->SetThreadOptions(options);
    options = OrvexManager->GetThreadOptions();
    for (TTimerThreadOption o :
         {optMapPetrol2000, optMapPetrol3000, optMapPetrol4000, optMapPetrol5000, optMapPetrol6000,
          optMapGas2000, optMapGas3000, optMapGas4000, optMapGas5000, optMapGas6000}) {
        options.Exclude(o);
    }
    OrvexManager->SetThreadOptions(options);
}

// The beep timer follows the page's activity; on activation the chart is drawn with
// auto-verification, all map blocks are requested for reading and the legend visibility is
// refreshed.
void TPageMap::UpdateUI(bool ViewActive) {
    if (OrvexController) {
        OrvexController->EnableTimerRpmMapBeep(ViewActive);
        OrvexController->EnableHiddenModelActions();
    }
    if (!ViewActive) {
        return;
    }
    UpdateMap(true);
    if (TModuleTarvo* tarvo = Tarvo()) {
        tarvo->RequireReadAllMapBlocksInThread();
    }
    FCtlMap->UpdateLegendVisibility();
}

// The three pressure and Input 3 map items are shown only with the direct-hardware UI flag.
void TPageMap::UpdateGUIToHardware() {
    const bool direct = UiFlag(uiDirect);
    for (QAction* item : {MnIShowMapFuelPress, MnIShowMapEmulPress, MnIShowMapInput3}) {
        item->setVisible(direct);
    }
}
