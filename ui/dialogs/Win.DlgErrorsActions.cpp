/*
 * Builds and runs the dialog in which each of the 39 controller error codes gets its action. The
 * constructor wires Esc and the borrowed short-cuts. FormCreate then lays out two fixed eight-code
 * groups and one template-sized group per remaining code, binding each button to the code's action
 * variable and each group's border to a not-recommended check. FErrorActionGroups and
 * FErrorActionCombos are filled in code order, so ErrorGroup and ErrorButton index them by Code -
 * 1. On show, FormShow registers the view, enables groups by the controller's UI flags, forces the
 * bindings and only then lets the actions panel follow the viewport width; each tick
 * UpdateCyclicValues serves a jump request.
 */
#include "Win.DlgErrorsActions.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "App.Styles.h"
#include "Lib.BaseView.h"
#include "Lib.Binder.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexController.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Lib.VclCommon.h"
#include "Modules.Device.Module.h"
#include "Modules.Tarvo.Module.h"
#include "Modules.Types.h"

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// Category under which every binding of this dialog is registered; FormShow forces only the
// bindings of this category.
const QString KCategory = QStringLiteral("DlgErrorsActions");
constexpr TColor KBorderRed = clRed;
constexpr TColor KBorderJump = clBlue;
// Every group is KGroupWidth x KGroupHeight at x = KGroupLeft, so the actions panel's minimum
// width is 680 + 2 * 8 = 696.
constexpr int KGroupWidth = 680;
// Wide enough for "Switch to petrol with auto-return" beside the drop-down arrow.
constexpr int KButtonWidth = 260;
constexpr int KGroupHeight = 50;
constexpr int KGroupLeft = 8;
// Top of the first fixed group; the second one sits at 8 + 50 + 6 = 64.
constexpr int KFirstTop = 8;
// The design gap between two groups (the two fixed groups are this far apart).
constexpr int KGroupGap = 6;

// Action variable of one code, taken from the EEPROM error list at index Code - 1, so code 1 is
// entry 0.
TByteVariable* ActionOf(TModuleTarvo* Tarvo, int Code) {
    return Tarvo->UIState()->FEepromErrors.at(static_cast<std::size_t>(Code - 1))->FAction;
}

template <class Fn>
void Write(Fn&& Change) {
    // Change runs while this one section lock is held, so the eight writes of a group happen under
    // a single lock rather than one lock per variable.
    TVariable::TSectionLock lock("DlgErrorsActions");
    Change();
}

QString CodeText(int Code) {
    // Two-digit, zero-padded number: 5 gives "05" and 17 gives "17". MakeErrorGroup prefixes "
    // E0", so code 17 is titled " E017 ".
    return Format(QStringLiteral("%.02d"), {Code});
}

}  // namespace

// With OneBased the first entry writes 1 instead of 0. So for ERR_LOW_GAS_PRESSURE the lone
// "Switch to petrol" writes 1, the same value it has as item 1 of the default {none, petrol} menu.
// For ERR_HIGH_TEMP_CURR_SRC_ALL, petrol and auto-return write 1 and 2.
TDlgErrorsActions::TActionMenu TDlgErrorsActions::ActionMenuOf(int Code) {
    const QString none = QStringLiteral("Do not signal");
    const QString petrol = QStringLiteral("Switch to petrol");
    const QString autoReturn = QStringLiteral("Switch to petrol with auto-return");
    switch (Code) {
        case ERR_LOW_GAS_PRESSURE:
            return {{petrol}, true};
        case ERR_PETROL_INJ_MERGED:
        case ERR_GAS_INJ_MERGED:
        case ERR_PROBLEMS_WITH_OBD:
            return {{none, petrol, autoReturn}, false};
        case ERR_HIGH_TEMP_CURR_SRC_ALL:
            return {{petrol, autoReturn}, true};
        default:
            return {{none, petrol}, false};
    }
}

// Outside 1 .. KErrorCount the result is an empty string and the description lookup is never
// asked.
QString TDlgErrorsActions::ErrorName(int Code) {
    // The controller's own names of its error codes.
    return Code >= 1 && Code <= KErrorCount ? EepromErrorDescription(Code) : QString();
}

// All widgets are made in the initializer list so that FormCreate, called last, finds every one of
// them.
TDlgErrorsActions::TDlgErrorsActions(TModuleTarvo* Tarvo, TModuleDevice* Device, TOrvexController* Controller,
                                     QObject* ActionList, QWidget* Parent)
    : QDialog(Parent),
      PnlDialog(new QFrame(this)),
      ScrActions(new QScrollArea(PnlDialog)),
      PnlActions(new QWidget),
      GrBErrors01_08(new TAdvGroupBox(PnlActions)),
      GrBErrors09_16(new TAdvGroupBox(PnlActions)),
      GrBErrorX(new TAdvGroupBox(PnlActions)),
      GwBAction01_08(new TAdvGlowButton(GrBErrors01_08)),
      GwBAction09_16(new TAdvGlowButton(GrBErrors09_16)),
      PnlHemiActivated(new QFrame(GrBErrors01_08)),
      LblAction01_08(new QLabel(QStringLiteral("Action:"), GrBErrors01_08)),
      MnuDialog(new QMenuBar(this)),
      MnIDialogClose(MnuDialog->addAction(QStringLiteral("Close"))),
      FTarvo(Tarvo),
      FDevice(Device),
      FController(Controller) {
    // Every binding and group reads FTarvo, so without it construction stops here with an
    // exception.
    if (!FTarvo) {
        throw EProgrammingError(QStringLiteral("DlgErrorsActions: no main module"));
    }
    setObjectName(KCategory);
    setWindowTitle(QStringLiteral("Diagnostic codes - action settings"));
    PnlDialog->setObjectName(QStringLiteral("PnlDialog"));
    ScrActions->setObjectName(QStringLiteral("ScrActions"));
    PnlActions->setObjectName(QStringLiteral("PnlActions"));
    GrBErrors01_08->setObjectName(QStringLiteral("GrBErrors01_08"));
    GrBErrors09_16->setObjectName(QStringLiteral("GrBErrors09_16"));
    GrBErrorX->setObjectName(QStringLiteral("GrBErrorX"));
    GwBAction01_08->setObjectName(QStringLiteral("GwBAction01_08"));
    GwBAction09_16->setObjectName(QStringLiteral("GwBAction09_16"));
    PnlHemiActivated->setObjectName(QStringLiteral("PnlHemiActivated"));
    LblAction01_08->setObjectName(QStringLiteral("LblAction01_08"));
    MnuDialog->setObjectName(QStringLiteral("MnuDialog"));
    MnIDialogClose->setObjectName(QStringLiteral("MnIDialogClose"));

    // The menu only carries short-cuts: Esc and the main window's hidden actions.
    MnuDialog->setVisible(false);
    // Esc triggers reject(). The action is also added to the dialog itself, so its short-cut works
    // while the menu bar is hidden.
    MnIDialogClose->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(MnIDialogClose);
    connect(MnIDialogClose, &QAction::triggered, this, &QDialog::reject);
    if (ActionList) {
        for (const char* name : {"ActHiddenSwitchFuel", "ActHiddenSwitchFuelWait", "ActGasEcuConnect",
                                 "ActGasEcuOffline", "ActMarkingsAdd", "ActDebugShowWarnings"}) {
            // Actions are looked up by object name; a name that is not found is skipped and the
            // others are still added.
            if (auto* action = ActionList->findChild<QAction*>(QLatin1String(name))) {
                MnuDialog->addAction(action);
                addAction(action);
            }
        }
    }
    FormCreate();
}

TDlgErrorsActions::~TDlgErrorsActions() {
    // Removes the bindings whose controls live in this dialog, so a later variable change does not
    // run a handler that touches its deleted widgets.
    if (Binder) {
        Binder->UnbindControls(this);
    }
}

void TDlgErrorsActions::FormCreate() {
    QFont f = font();
    f.setPointSize(9);
    setFont(f);
    // Width 680 + 2 * 8 + 28 = 724: the panel's width plus the same 28 pixels that
    // FPnlActionsDistance keeps.
    resize(KGroupWidth + 2 * KGroupLeft + 28, 560);
    ScrActions->setWidget(PnlActions);
    // The panel keeps its own size. ResizeActionsPanel sets its width and the stacked groups set
    // its height, so only the vertical bar scrolls.
    ScrActions->setWidgetResizable(false);
    ScrActions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // The fixed groups and the template, at their designed places.
    const auto fixedGroup = [this](TAdvGroupBox* Group, const QString& Caption, const char* First,
                                   const char* Last, int Top, TAdvGlowButton* Button,
                                   const char* ActionLabel) {
        Group->setTitle(Caption);
        Group->setGeometry(KGroupLeft, Top, KGroupWidth, KGroupHeight);
        Group->SetBorderColor(KBorderNormal);
        auto* first = new QLabel(QLatin1String(First), Group);
        first->setGeometry(10, 20, 150, 18);
        auto* dots = new QLabel(QStringLiteral("..."), Group);
        dots->setGeometry(10, 28, 150, 16);
        auto* last = new QLabel(QLatin1String(Last), Group);
        last->setGeometry(160, 20, 110, 18);
        // The first group reuses the member LblAction01_08, which HemiChanged hides; the second
        // group gets a plain label of its own.
        QLabel* action = ActionLabel ? LblAction01_08 : new QLabel(QStringLiteral("Action:"), Group);
        // "Action:" as wide as it is in some languages: the error names leave it the room.
        action->setGeometry(338, 20, 68, 18);
        // The button spans x 408 .. 667, inside the 680-wide group.
        Button->setGeometry(408, 16, KButtonWidth, 24);
        Button->SetDropDownButton(true);
    };
    fixedGroup(GrBErrors01_08, QStringLiteral(" E001 - E008 "), "Cyl1", "Cyl8", KFirstTop, GwBAction01_08,
               "LblAction01_08");
    fixedGroup(GrBErrors09_16, QStringLiteral(" E009 - E016 "), "Cyl1", "Cyl8",
               KFirstTop + KGroupHeight + KGroupGap, GwBAction09_16, nullptr);
    // The HEMI/ECO panel covers x 338 .. 667, exactly the action label plus the button, so when
    // shown it lies over both.
    PnlHemiActivated->setGeometry(338, 16, 70 + KButtonWidth, 26);
    auto* hemi = new QLabel(QStringLiteral("HEMI/ECO"), PnlHemiActivated);
    hemi->setObjectName(QStringLiteral("LblHemiActivated"));
    hemi->setGeometry(0, 0, 70 + KButtonWidth, 26);
    hemi->setAlignment(Qt::AlignCenter);
    PnlHemiActivated->setToolTip(
        QStringLiteral("Action disabled, HEMI/ECO engines may normally turn off some cylinders"));
    PnlHemiActivated->hide();
    // GrBErrorX is only a size template: it stays hidden, and MakeErrorGroup copies its width and
    // height.
    GrBErrorX->setGeometry(KGroupLeft, 0, KGroupWidth, KGroupHeight);
    GrBErrorX->hide();

    FPnlActionsDistance = 28;  // the scroll box's client width minus the panel's, as designed
    // Order matters. E001 .. E008 fill entries 0 .. 7 of both vectors, E009 .. E016 fill entries 8
    // .. 15, and the loop below adds one entry per code, so index Code - 1 lands on the code's own
    // group.
    BindEightCodes(ERR_PETROL_INJ_NO_SIGNAL_CYL1, GrBErrors01_08, GwBAction01_08,
                   &TModuleTarvo::IsPetrolInjErrorsActionNotRecommended);
    // The HEMI option decides whether the first group's button is usable; the binding is
    // read-only, so the panel never writes the option.
    if (Binder) {
        Binder->BindReadOnly(
            FTarvo->UIState()->FOptionEngineHemi, PnlHemiActivated,
            [this](const TVariableChange& Change) { HemiChanged(Change); }, KCategory);
    }
    BindEightCodes(ERR_GAS_INJ_MALFUNCTION_CYL1, GrBErrors09_16, GwBAction09_16,
                   &TModuleTarvo::IsGasInjErrorsActionNotRecommended);

    // Groups stack with a 6-pixel gap. The second fixed group's bottom is 64 + 50 - 1 = 113, so
    // the first copied group starts at 113 + 1 + 6 = 120 and the next at 176.
    int top = GrBErrors09_16->geometry().bottom() + 1 + KGroupGap;
    for (int code = ERR_T_RED_SENSOR_SHORT; code <= KErrorCount; ++code) {
        TAdvGroupBox* group = MakeErrorGroup(code, top);
        top = group->geometry().bottom() + 1 + KGroupGap;
    }
    // The panel is made 5 * 6 = 30 pixels taller than the last group's end, leaving free room
    // below it.
    PnlActions->resize(KGroupWidth + 2 * KGroupLeft, top + 5 * KGroupGap);
    PnlActions->setMinimumWidth(KGroupWidth + 2 * KGroupLeft);

    // The filter is installed on the buttons, the viewport and the panel, so a wheel turn over any
    // of them passes through MouseWheel.
    for (TAdvGlowButton* button : FErrorActionCombos) {
        button->installEventFilter(this);
    }
    ScrActions->viewport()->installEventFilter(this);
    PnlActions->installEventFilter(this);
}

void TDlgErrorsActions::BindEightCodes(int First, TAdvGroupBox* Group, TAdvGlowButton* Button,
                                       bool (TModuleTarvo::*NotRecommended)()) {
    const TActionMenu menu = ActionMenuOf(First);
    if (Binder) {
        // Only the first code's variable drives the button's caption. The custom handler replaces
        // the usual single write with a write of all eight codes.
        Binder
            ->Bind(ActionOf(FTarvo, First), Button, QStringLiteral("Caption"), {boReadWrite, boIndexMenu},
                   QString(), KCategory)
            ->SetMenuStringArray(menu.Entries)
            ->OverrideCustomHandler([this, First](const TVariableChange& Change) {
                // A negative Tag carries no menu choice, so nothing is written.
                if (Change.Tag < 0) {
                    return;
                }
                // One choice for the eight codes.
                Write([&] {
                    for (int code = First; code < First + 8; ++code) {
                        ActionOf(FTarvo, code)->SetIntValue(Change.Tag);
                    }
                });
            });
        // The border is bound to each of the eight variables, so a change to any one of them
        // re-evaluates the module's check for the whole group.
        for (int code = First; code < First + 8; ++code) {
            Binder->BindReadOnly(
                ActionOf(FTarvo, code), Group,
                [this, Group, NotRecommended](const TVariableChange&) {
                    Group->SetBorderColor((FTarvo->*NotRecommended)() ? KBorderRed : KBorderNormal);
                },
                KCategory);
        }
    }
    // Eight entries per group are pushed even without a Binder, so the lookup by Code - 1 stays
    // aligned.
    for (int i = 0; i < 8; ++i) {
        FErrorActionGroups.push_back(Group);
        FErrorActionCombos.push_back(Button);
    }
}

TAdvGroupBox* TDlgErrorsActions::MakeErrorGroup(int Code, int Top) {
    const QString number = CodeText(Code);
    auto* group = new TAdvGroupBox(PnlActions);
    group->setObjectName(QStringLiteral("GrBError") + number);
    group->setGeometry(KGroupLeft, Top, GrBErrorX->width(), GrBErrorX->height());
    group->SetBorderColor(KBorderNormal);
    group->setTitle(::Translate(" E0") + number + QLatin1Char(' '));
    auto* name = new QLabel(::Translate(ErrorName(Code)), group);
    name->setObjectName(QStringLiteral("LblError") + number);
    name->setGeometry(10, 20, 318, 18);
    auto* bevel = new QFrame(group);
    bevel->setObjectName(QStringLiteral("BvlAction") + number);
    bevel->setFrameShape(QFrame::VLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(330, 14, 4, 30);
    auto* action = new QLabel(::Translate("Action:"), group);
    action->setObjectName(QStringLiteral("LblAction") + number);
    action->setGeometry(338, 20, 68, 18);
    auto* button = new TAdvGlowButton(group);
    button->setObjectName(QStringLiteral("CmBAction") + number);
    button->setGeometry(408, 16, KButtonWidth, 24);
    button->SetDropDownButton(true);
    group->show();

    const TActionMenu menu = ActionMenuOf(Code);
    if (Binder) {
        TBindOptions options{boReadWrite, boIndexMenu};
        // For a one-based menu the binder writes item i as value i + 1, as ActionMenuOf chose for
        // this code.
        if (menu.OneBased) {
            options.Include(boOneBased);
        }
        Binder->Bind(ActionOf(FTarvo, Code), button, QStringLiteral("Caption"), options, QString(), KCategory)
            ->SetMenuStringArray(menu.Entries);
        Binder->BindReadOnly(
            ActionOf(FTarvo, Code), group,
            [this, group, Code](const TVariableChange&) {
                // Without a controller the border stays grey.
                const bool red = FController && FController->IsNotRecommendedErrorsAction(Code);
                group->SetBorderColor(red ? KBorderRed : KBorderNormal);
            },
            KCategory);
    }
    // Keeps the groups whose availability depends on the hardware, for UpdateGUIToHardware; other
    // codes keep no reference.
    switch (Code) {
        case ERR_PETROL_INJ_MERGED:
            FGroupPetrolInjMerge = group;
            FLabelPetrolInjMerge = name;
            break;
        case ERR_GAS_INJ_MERGED:
            FLabelGasInjMerge = name;
            break;
        case ERR_SENSORS_UNIT_MALFUNCTION:
            FGroupSensorMalf = group;
            break;
        case ERR_PROBLEMS_WITH_OBD:
            FGroupOBD = group;
            break;
        case ERR_HIGH_TEMP_CURR_SRC_ALL:
            FGroupCurrSrc = group;
            break;
        case ERR_MASTER_SLAVE:
            FGroupMasterSlave = group;
            break;
        case ERR_LOW_SUPPLY_5Von:
            FGroupLowSensVolt = group;
            break;
        default:
            break;
    }
    FErrorActionGroups.push_back(group);
    FErrorActionCombos.push_back(button);
    return group;
}

void TDlgErrorsActions::HemiChanged(const TVariableChange& Change) {
    // Any non-zero option value counts as HEMI/ECO: the panel is shown and the label beneath it is
    // hidden.
    const bool hemi = Change.Variable->IntValue() != 0;
    PnlHemiActivated->setVisible(hemi);
    LblAction01_08->setVisible(!hemi);
    // Disabled under the HEMI/ECO mark, which lies over it.
    GwBAction01_08->setEnabled(!hemi);
    if (Binder) {
        // The enabled state changed outside the binder, so the binder is made to update the button
        // again.
        Binder->ForceUpdateControl(GwBAction01_08);
    }
}

TAdvGroupBox* TDlgErrorsActions::ErrorGroup(int Code) const {
    // Codes 1 .. 8 give GrBErrors01_08 and codes 9 .. 16 give GrBErrors09_16, since those groups
    // fill eight entries each; any other value gives nullptr.
    return Code >= 1 && Code <= KErrorCount ? FErrorActionGroups[std::size_t(Code - 1)] : nullptr;
}

TAdvGlowButton* TDlgErrorsActions::ErrorButton(int Code) const {
    return Code >= 1 && Code <= KErrorCount ? FErrorActionCombos[std::size_t(Code - 1)] : nullptr;
}

// --- showing and closing

void TDlgErrorsActions::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    FormShow();
}

void TDlgErrorsActions::FormShow() {
    if (ViewSwitcher) {
        ViewSwitcher->UpdateActiveView(this, true);
    }
    UpdateGUIToHardware();
    if (Binder) {
        // Bindings are forced after UpdateGUIToHardware, so handlers such as the border colours
        // run on current values once the groups are enabled or disabled.
        Binder->ForceBindingEvents(KCategory);
    }
    // Resizing is allowed only from the first show on; resize events during construction leave the
    // panel at its built width.
    FAllowPnlActionsResize = true;
    ResizeActionsPanel();
}

void TDlgErrorsActions::closeEvent(QCloseEvent* Event) {
    if (ViewSwitcher) {
        ViewSwitcher->UpdateActiveView(this, false);
    }
    QDialog::closeEvent(Event);
}

void TDlgErrorsActions::resizeEvent(QResizeEvent* Event) {
    QDialog::resizeEvent(Event);
    // The dialog panel fills the window and the scroll area sits 4 pixels inside it;
    // UpdateControlSize then refits the actions panel to the new viewport.
    PnlDialog->setGeometry(rect());
    ScrActions->setGeometry(PnlDialog->rect().adjusted(4, 4, -4, -4));
    UpdateControlSize(ScrActions);
}

// --- view operations

void TDlgErrorsActions::UpdateControlColors() {
    if (!Styles) {
        return;
    }
    const auto paint = [](QWidget* Control, TColor Color) {
        QPalette palette = Control->palette();
        palette.setColor(QPalette::Window, ColorToQColor(Color));
        Control->setPalette(palette);
        // Without auto-fill the palette's Window colour would not be painted behind the control.
        Control->setAutoFillBackground(true);
    };
    paint(PnlDialog, Styles->CustomDialogColor());
    paint(ScrActions->viewport(), Styles->CustomWindowColor());
}

void TDlgErrorsActions::UpdateControlSize(QWidget* AControl) {
    // A null control means all controls, which includes the scroll area.
    if (!AControl || AControl == ScrActions) {
        ResizeActionsPanel();
    }
}

void TDlgErrorsActions::ResizeActionsPanel() {
    if (!FAllowPnlActionsResize) {
        return;
    }
    // A viewport 800 wide gives 800 - 28 = 772. A narrower viewport never goes below the 696
    // minimum, and the horizontal bar stays off.
    const int width = ScrActions->viewport()->width() - FPnlActionsDistance;
    PnlActions->resize(std::max(width, PnlActions->minimumWidth()), PnlActions->height());
}

void TDlgErrorsActions::UpdateGUIToHardware() {
    // Without a controller all flags are clear. The petrol-merge and sensor-unit groups then stay
    // enabled, while the current-source, OBD and low-voltage groups are disabled.
    const TUIFlags flags = FController ? FController->UIFlags() : TUIFlags{};
    const QString unavailable = ::Translate("Unavailable for this gas ECU");
    const auto enable = [](QWidget* Group, bool Enable, const QString& Hint) {
        if (Group && CommonUi) {
            CommonUi->EnableControls(Group, Enable, false, Hint);
        }
    };
    enable(FGroupPetrolInjMerge, !flags[uiDirect], unavailable);
    enable(FGroupSensorMalf, !flags[uiAnalogSens], unavailable);
    enable(FGroupCurrSrc, flags[uiDirect], ::Translate("Available only with direct injection gas ECU"));
    enable(FGroupOBD, flags[uiOBD], unavailable);
    enable(FGroupLowSensVolt, flags[uiAnalogSens], unavailable);
    // The master/slave group is disabled while the device forces master/slave; its hint then ends
    // with the forced variable's value in brackets.
    const bool forced = FDevice && FDevice->IsTesterForceMasterSlave();
    enable(FGroupMasterSlave, !forced,
           unavailable + (FDevice ? Format(QStringLiteral(" [%d]"),
                                           {FDevice->UIState()->FTesterForceMasterSlave->IntValue()})
                                  : QString()));
}

void TDlgErrorsActions::UpdateCyclicValues() {
    TByteVariable* request = FTarvo->UIState()->FLocalEditErrorAction;
    const int code = request->IntValue();
    // 0 means there is no request.
    if (code == 0) {
        return;
    }
    // A request outside 1 .. 39 (a code this dialog has no group for) is only cleared.
    if (TAdvGroupBox* group = ErrorGroup(code); group && group->isVisible()) {
        group->SetBorderColor(KBorderJump);
        // ensureVisible first brings the group into view. The bar is then set to the group's y,
        // capped at its maximum, so the group's top reaches the viewport's top where the range
        // allows.
        ScrActions->ensureVisible(0, group->y(), 0, 0);
        ScrActions->verticalScrollBar()->setValue(
            std::min(group->y(), ScrActions->verticalScrollBar()->maximum()));
        // A visible group implies a code in 1 .. 39, for which ErrorButton is not null.
        ErrorButton(code)->setFocus(Qt::OtherFocusReason);
    }
    // The request is cleared under the lock in every case, so each request is served once.
    Write([&] { request->SetIntValue(0); });
}

// --- mouse wheel

bool TDlgErrorsActions::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(Event);
        // A true result consumes the event; otherwise the base class filter decides.
        if (MouseWheel(Watched, wheel->angleDelta().y(), wheel->globalPosition().toPoint())) {
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

bool TDlgErrorsActions::MouseWheel(QObject* Watched, int Delta, const QPoint& GlobalPos) {
    // Over an action button the wheel is the button's.
    for (TAdvGlowButton* button : FErrorActionCombos) {
        // The event goes on to the button when the button receives it itself or the cursor lies
        // over a visible button. The repeated entries of the fixed groups' buttons only repeat the
        // same test.
        if (button == Watched ||
            (button->isVisible() && button->rect().contains(button->mapFromGlobal(GlobalPos)))) {
            return false;
        }
    }
    // Anywhere else the wheel scrolls the actions area.
    return TVclCommon::ScrollControlMouseWheel(ScrActions, Delta, GlobalPos);
}
