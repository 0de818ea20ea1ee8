// The DI engine's strategy group (gas-injector triggering, petrol-injector pairing, the quick
// strategy change, the readings time-out) and its gas-angle group (four speed points with their
// angles, the maximum allowed angle, the simple offset against the correction map).

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvMenus.h"
#include "AdvSmoothStatusIndicator.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.OrvexMenus.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Modules.Common.h"
#include "Modules.DI.Module.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "RwNotebook.h"
#include "UpDown.h"
#include "Win.EngineDI.h"
#include "Win.EngineDrivenPage.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

// Line separator for the multi-line texts passed to the question and update dialogs on this page.
const QString KCrLf = QStringLiteral("\r\n");
// Font and border colour that marks a gas time sum below the real average petrol time, and the
// no-time-to-supply-gas state.
constexpr TColor KDarkTeal = 0x626200;

// Reads under the "EngineDI" section lock. Write and the RPM info label take the same section, so
// a read here is not mixed with a write made through them.
int IntOf(TVariable* V) {
    TVariable::TSectionLock lock("EngineDI");
    return V->IntValue();
}

// The double counterpart of IntOf, under the same "EngineDI" section.
double DoubleOf(TVariable* V) {
    TVariable::TSectionLock lock("EngineDI");
    return V->DoubleValue();
}

// Runs Change while holding the "EngineDI" section. Callers put their compare-then-set inside it,
// so the check and the write happen in one lock hold.
template <class Fn>
void Write(Fn&& Change) {
    TVariable::TSectionLock lock("EngineDI");
    Change();
}

// Changes only the WindowText role of the control's own palette. Other roles, and the palettes of
// other widgets, keep their colours.
void SetFontColor(QWidget* Control, TColor Color) {
    QPalette palette = Control->palette();
    palette.setColor(QPalette::WindowText, ColorToQColor(Color));
    Control->setPalette(palette);
}

// Undoes SetFontColor by copying the parent's text colour. With no parent, the control's own
// colour is written back, so nothing visibly changes.
void ParentFont(QWidget* Control) {
    const QWidget* parent = Control->parentWidget();
    QPalette palette = Control->palette();
    palette.setColor(QPalette::WindowText,
                     (parent ? parent : Control)->palette().color(QPalette::WindowText));
    Control->setPalette(palette);
}

// The Base role is the edit's background. DeclareAngle uses it to flag an angle above the allowed
// maximum.
void SetBase(QLineEdit* Edit, TColor Color) {
    QPalette palette = Edit->palette();
    palette.setColor(QPalette::Base, ColorToQColor(Color));
    Edit->setPalette(palette);
}

// Linear search; the sets passed here are short fixed lists.
bool InSet(TDIIgnitionSequence Sequence, std::initializer_list<TDIIgnitionSequence> Set) {
    return std::find(Set.begin(), Set.end(), Sequence) != Set.end();
}

// Sequences whose last injection time of a bank is not used by default.
const std::initializer_list<TDIIgnitionSequence> KLastTimeOfBank = {
    is_1_3_4_2_minus4_4cyl,
    is_1_2_4_3_minus4_4cyl,
    is_1_2_3_minus3_3cyl,
    is_1_3_2_minus3_3cyl,
    is_1_4_3_6_2_5_minus6_6cyl,
    is_1_2_5_6_3_4_minus6_6cyl,
    is_1_3_8_4_2_5_minus6_6cyl_dx2,
    is_1_2_5_4_3_8_minus6_6cyl_dx2,
    is_1_5_4_8_6_3_7_2_minus8_8cyl,
    is_1_8_7_2_6_5_4_3_minus8_8cyl,
    is_1_5_4_2_6_3_7_8_minus8_8cyl,
    is_1_3_7_2_6_5_4_8_minus8_8cyl,
    is_1_8_4_3_6_5_7_2_minus8_8cyl,
    is_1_5_6_3_4_8_7_2_minus8_8cyl_dx2,
    is_1_8_7_2_4_5_6_3_minus8_8cyl_dx2,
};

// "Available with "<What>": Manual mode" (each text translated).
QString ManualModeHint(const char* What) {
    // Used as the disabled-state hint when manualMode turns a custom-table editor off.
    return ::Translate("Available with") + QStringLiteral(" \"") + ::Translate(What) +
           QStringLiteral("\": ") + ::Translate("Manual mode");
}

}  // namespace

// Creates the gas-angle tab's widgets on Parent. The bindings in DeclareAngle and the handlers in
// AssignStrategiesHandlers look these controls up by the object names given here, so renaming one
// means renaming it there too. The simple/map buttons, a two-page notebook and the reference panel
// fill the left group. The actual and maximum time boxes and the petrol-injector space flags sit
// to its right, from x 396 (2 + 392 = 394, plus a gap).
void TEngineDI::BuildAngleLayout(QWidget* Parent) {
    using namespace PageLayout;
    TAdvGroupBox* angle =
        Group(Parent, "GrBAngleGasDelay", QStringLiteral("Gas angle offset"), 2, 2, 392, 300);
    // The Simple button ends at x 128 (8 + 120), leaving a 4 px gap before the map button at 132.
    SpeedButton(angle, "SpBAngleOffsetSimple", 8, 18, 120)->setText(QStringLiteral("Simple"));
    // The map button takes the group's free room: its caption is long in some languages.
    SpeedButton(angle, "SpBAngleOffsetMap", 132, 18, 188)->setText(QStringLiteral("Gas angle offset map"));
    // Page 0 holds the four speed/angle rows. Page 1 is left empty here; DeclareAngle switches to
    // it while the angle offset map is active.
    TRWNotebook* notebook = Notebook(angle, "NtBAngle", 4, 46, 384, 170, 0);
    TRWPage* simple = notebook->AppendPage(QStringLiteral(".Simple"));
    notebook->AppendPage(QStringLiteral(".Advanced"));
    notebook->SetPageIndex(0);
    Label(simple, "LblGasAngleDelayTimeMsDebug", QStringLiteral("[ms]"), 300, 0, 60);
    // Rows are 28 px apart from y 20, so point 4 sits at y 104. Each row's time label goes on the
    // page itself at x 300, just past the 296 px row, and 2 px down so it lines up with the row's
    // edits.
    for (int k = 1; k <= 4; ++k) {
        const QByteArray n = QByteArray::number(k);
        QFrame* row = Panel(simple, ("PnlAngleGasDelay" + n).constData(), 0, 20 + (k - 1) * 28, 296, 26);
        Edit(row, ("YeDAngleDelayRpm" + n).constData(), 2, 2, 80, 22, true);
        UpDown(row, ("UpDAngleDelayRpm" + n).constData(), 83, 2);
        Edit(row, ("YeDAngleDelayAngle" + n).constData(), 150, 2, 80, 22, true);
        UpDown(row, ("UpDAngleDelayAngle" + n).constData(), 231, 2);
        Label(simple, ("LblGasAngleDelayTimeMs" + n).constData(), QString(), 300, 22 + (k - 1) * 28, 60);
    }
    // Placed at y 218, just under the notebook, which ends at 46 + 170 = 216.
    QFrame* ref = Panel(angle, "PnlAngleGasDelayRefDisp", 4, 218, 384, 24);
    Label(ref, "LblAngleGasDelayRefCaptionDisp", QStringLiteral("Max. allowed angle"), 2, 2, 150);
    Label(ref, "LblAngleGasDelayRefValueDisp", QString(), 156, 2, 60);
    Label(ref, "LblAngleGasDelayRefUnitDisp", QStringLiteral("[deg]"), 220, 2, 60);
    Label(angle, "LblAngleGasDelayActual", QString(), 8, 246, 120);
    Label(angle, "LblDIRpmInfo", QString(), 8, 270, 376);
    // Both time boxes have empty captions. Their labels are filled and their borders drawn by the
    // handlers in DeclareAngle.
    TAdvGroupBox* actual = Group(Parent, "GrBGasAngleDelayTimeMsActual", QString(), 396, 2, 190, 30);
    Label(actual, "LblGasAngleDelayTimeMsActual", QString(), 4, 6, 180);
    TAdvGroupBox* max = Group(Parent, "GrBGasAngleDelayTimeMsMax", QString(), 596, 2, 190, 30);
    Label(max, "LblGasAngleDelayTimeMsMax", QString(), 4, 6, 180);
    // Six labels, 64 px apart: label 6 starts at x 322 and ends at 384, inside the 390 px panel.
    QFrame* spaces = Panel(Parent, "PnlPetrolInjSpaceFlags", 396, 36, 390, 60);
    for (int n = 1; n <= 6; ++n) {
        Label(spaces, ("LblPetrolInjSpace" + QByteArray::number(n)).constData(), QString(), 2 + (n - 1) * 64,
              2, 62);
    }
    // InitDependencies later sets these same colours as the indicators' second status.
    MultiStatus(spaces, "PnlGasInjOrderedAfterW1", "StIGasInjOrderedAfterW1", clTeal, 2, 30);
    MultiStatus(spaces, "PnlShortGasInjAfterW1", "StIShortGasInjAfterW1", clAqua, 30, 30);
}

// Wires clicks that need code of their own rather than a variable binding. It is called by
// FormCreate after the widgets exist and before the bindings are declared.
void TEngineDI::AssignStrategiesHandlers() {
    // StrategyDblClick does nothing unless the label's "QuickStrategy" property, kept by its
    // binding in DeclareStrategies, is true.
    SetClick(
        Ctl<QObject>("LblDIStrategy"), [this](QObject* Sender) { StrategyDblClick(Sender); }, "OnDblClick");
    // RPM up-downs capture their point number. Angle up-downs pass the sender instead, and
    // AngleClick recovers the point from its object name.
    for (int k = 1; k <= 4; ++k) {
        const QByteArray n = QByteArray::number(k);
        SetUDClick(Ctl<QObject>(("UpDAngleDelayRpm" + n).constData()),
                   [this, k](QObject*, TUDBtnType Button) { AngleRpmClick(k, Button); });
        SetUDClick(Ctl<QObject>(("UpDAngleDelayAngle" + n).constData()),
                   [this](QObject* Sender, TUDBtnType Button) { AngleClick(Sender, Button); });
    }
    // Double-clicking the maximum-allowed-angle value offers to set all four angles to it.
    SetClick(
        Ctl<QObject>("LblAngleGasDelayRefValueDisp"),
        [this](QObject*) {
            // The reference angle is read once, before the question, so the dialog shows the value
            // as it was at the click.
            const int ref = IntOf(FDi->UIState()->FDIRefDelay);
            if (Common->YesNoQuestion(
                    ::Translate("Gas angle offset") + QStringLiteral(".") + KCrLf + KCrLf +
                    Format(
                        QStringLiteral("%s [%d]"),
                        {::Translate("Do you want to change all angles to maximum allowed value?"), ref}))) {
                FDi->SetAllAngleDelaysToRefDelay();
            }
        },
        "OnDblClick");
}

// Declares the bindings of the strategy tab. Each BindHandler ties a variable to a named control
// and hands that control to the handler as C.Control. A control whose text depends on several
// variables is bound once per variable, so it is recomputed when any of them changes.
void TEngineDI::DeclareStrategies() {
    TUIStateDI* d = FDi->UIState();
    TUIStateTarvo* t = FTarvo->UIState();
    TBindingUtils& utils = *BindingUtils;
    const auto any = [this](const char* Name) { return Ctl<QObject>(Name); };
    // custom is true when the gas table is user defined. customColour marks such a table: maroon
    // in debug mode, fuchsia otherwise.
    const auto custom = [this] { return FDi->CheckGasTabCustom(); };
    const auto customColour = [this] { return FDi->Debug() ? clMaroon : clFuchsia; };

    BindHandler(
        d->FDILocalGasTabChanged, any("LblDIStrategy"),
        [this, custom, customColour](const TVariableChange& C) {
            // A control that is missing or is not a label is skipped silently; every handler here
            // guards the same way.
            auto* label = qobject_cast<QLabel*>(C.Control);
            if (!label) {
                return;
            }
            const TDIIgnitionSequence sequence = FDi->GetDIIgnitionSequence();
            bool canSwap = false;
            // Three cases: a custom table, a sequence QuickStrategySwap accepts, or neither. For
            // example, is_1_3_4_2_minus1_4cyl (not custom) has a swap target, so the label shows
            // the strategy named by the Minus2 flag and becomes double-clickable.
            if (custom()) {
                label->setText(::Translate("User defined sequence"));
                label->setToolTip(QString());
                SetFontColor(label, customColour());
            } else if (QuickStrategySwap(sequence, FDi->CheckGasTabMinus2())) {
                label->setText(FDi->CheckGasTabMinus2() ? ::Translate("2-BANKS/HEMI/ECO strategy")
                                                        : ::Translate("STANDARD strategy"));
                label->setToolTip(::Translate("Double-click to change gas injectors triggering strategy"));
                SetFontColor(label, clNavy);
                canSwap = true;
            } else {
                label->setText(QString());
                label->setToolTip(QString());
                ParentFont(label);
            }
            // The property is what StrategyDblClick checks. Clearing it here makes later
            // double-clicks do nothing until the table changes again.
            label->setCursor(canSwap ? Qt::PointingHandCursor : Qt::ArrowCursor);
            label->setProperty("QuickStrategy", canSwap);
        });
    BindHandler(
        d->FDILocalGasTabChanged, any("LblDIGasTab"),
        [this, custom, customColour, d](const TVariableChange& C) {
            auto* label = qobject_cast<QLabel*>(C.Control);
            if (!label) {
                return;
            }
            label->setText(FDi->GetGasTabString());
            // Re-runs the predefined gas-table menu's popup handler after every table change, as
            // if the menu had just been opened. This is skipped when the menu set, the menu or its
            // handler is absent.
            if (OrvexMenus) {
                if (TAdvPopupMenu* menu = OrvexMenus->Menu(QStringLiteral("AdvPopMnPredefinedGasTab"));
                    menu && menu->OnPopup) {
                    menu->OnPopup(menu);
                }
            }
            // The first matching case wins, in this order: custom, sequence error, unsupported
            // table, STANDARD on two banks. clNone means no case matched, and the label takes its
            // parent's colour.
            TColor colour = clNone;
            QString hint;
            if (custom()) {
                colour = customColour();
            } else if (IntOf(d->FDILocalIgnitionSeqError) != 0) {
                colour = clRed;
                hint = ::Translate(
                    "Selected gas injectors triggering order does not match number of cylinders or ignition sequence.");
            } else if (IntOf(d->FDILocalUnsupportedGasTab) != 0) {
                colour = clFuchsia;
                hint = ::Translate("Selected gas injectors triggering is not available in this software.");
            } else if (IntOf(d->FDILocalStandardOnTwoBanks) != 0) {
                colour = clRed;
                hint = ::Translate("Gas ECU with STANDARD strategy in car with two banks");
            }
            label->setToolTip(hint);
            if (colour == clNone) {
                ParentFont(label);
            } else {
                SetFontColor(label, colour);
            }
        });
    BindHandler(
        d->FDILocalPairTabChanged, any("LblDIPairTab"), [this, customColour, d](const TVariableChange& C) {
            auto* label = qobject_cast<QLabel*>(C.Control);
            if (!label) {
                return;
            }
            // The pair-table label mirrors the gas-table one, with only the custom and
            // pairing-error cases.
            label->setText(FDi->GetPairTabString());
            label->setToolTip(QString());
            if (FDi->CheckPairTabCustom()) {
                SetFontColor(label, customColour());
            } else if (IntOf(d->FDILocalPetrolInjPairError) != 0) {
                SetFontColor(label, clRed);
                label->setToolTip(
                    ::Translate("Selected patrol injectors pairing does not match number of cylinders."));
            } else {
                ParentFont(label);
            }
        });
    // Shown only while the pair table is user defined.
    BindHandler(d->FDILocalPairTabChanged, any("LblUserDefinedPairs"),
                [this, customColour](const TVariableChange& C) {
                    if (auto* label = qobject_cast<QLabel*>(C.Control)) {
                        label->setVisible(FDi->CheckPairTabCustom());
                        SetFontColor(label, customColour());
                    }
                });
    // Shows a warning when the "do not use last time of bank" flag disagrees with the current
    // sequence's default. The text is empty for firmware above 3 or a custom table. Examples:
    // is_1_3_4_2_minus4_4cyl (in the set) with the flag 0 shows "disabled". The same sequence with
    // the flag 1 shows nothing. A sequence outside the set with the flag 1 shows "enabled".
    // Without a version variable, only the custom test applies.
    const auto lastTime = [this, custom, d](const TVariableChange& C) {
        auto* label = qobject_cast<QLabel*>(C.Control);
        if (!label) {
            return;
        }
        TByteVariable* version = FDi->VersionVariable();
        const bool notUse = IntOf(d->FDINotUseLastTimeBank) != 0;
        const bool inSet = InSet(FDi->GetDIIgnitionSequence(), KLastTimeOfBank);
        QString text;
        if ((version && IntOf(version) > 3) || custom()) {
            text.clear();
        } else if (inSet && !notUse) {
            text = ::Translate(".Do not use last time for bank") + QStringLiteral(" - ") +
                   ::Translate("disabled");
        } else if (!inSet && notUse) {
            text = ::Translate(".Do not use last time for bank") + QStringLiteral(" - ") +
                   ::Translate("enabled");
        }
        label->setText(text);
    };
    // Bound to both the flag and the gas-table change, since the text depends on both.
    BindHandler(d->FDINotUseLastTimeBank, any("LblNotUseLastBankTimeWarning"), lastTime);
    BindHandler(d->FDILocalGasTabChanged, any("LblNotUseLastBankTimeWarning"), lastTime);
    // Menu items "1" to "8" are shared by all sixteen cylinder buttons. The chosen item arrives as
    // a zero-based index.
    QStringList numbers;
    for (int i = 1; i <= 8; ++i) {
        numbers << QString::number(i);
    }
    for (int i = 1; i <= 8; ++i) {
        const QByteArray n = QByteArray::number(i);
        // The gas and pair tables are indexed 1 to 8, the active flags 0 to 7. Only the gas
        // buttons route their choice through GasTabClick, which checks it against the cylinder
        // count.
        BindIndexMenu(d->FDICylinderGasTab[std::size_t(i)],
                      Ctl<TAdvGlowButton>(("GwBCylinderGas" + n).constData()), numbers, false)
            ->OverrideCustomHandler([this, i](const TVariableChange& C) { GasTabClick(i, C); });
        // A cylinder's gas row is visible only while that cylinder is active.
        BindVisible(t->FCylinderActiveFlag[std::size_t(i - 1)], any(("PnlCylinderGas" + n).constData()));
        BindIndexMenu(d->FDICylinderPairTab[std::size_t(i)],
                      Ctl<TAdvGlowButton>(("GwBDIpairTab" + n).constData()), numbers, false);
    }
    BindCheck(d->FDILocalNoExtraDetect, Ctl<QCheckBox>("ChBDINoExtraDetect"));
    BindCheck(d->FDILocalNoChangeGasPairsTab, Ctl<QCheckBox>("ChBDINoGasPairsChange"));
    BindCheck(d->FDILocalNoChangeCustomValues, Ctl<QCheckBox>("ChBDINoChangeCustomVars"));
    // Enabled only for a custom table while the parent is; the gas table's editor is shown for a
    // custom table or in debug mode.
    const auto manualMode = [](QWidget* Control, bool Custom, const char* What) {
        // A control without a parent is treated as having an enabled parent.
        const QWidget* parent = Control->parentWidget();
        const bool enable = Custom && (!parent || parent->isEnabled());
        CommonUi->EnableControls(Control, enable, false, ManualModeHint(What));
    };
    // The gas editor is shown for a custom table or in debug mode, and enabled only for a custom
    // table. It is re-evaluated on both table changes and system-state changes.
    const auto gasEditor = [this, custom, manualMode](const TVariableChange& C) {
        if (auto* panel = qobject_cast<QWidget*>(C.Control)) {
            panel->setVisible(custom() || FDi->Debug());
            manualMode(panel, custom(), "Gas injectors triggering");
        }
    };
    BindHandler(d->FDILocalGasTabChanged, any("PnlCylinderGasTabEdit"), gasEditor);
    BindHandler(t->FRealSystemState, any("PnlCylinderGasTabEdit"), gasEditor);
    // This panel's visibility comes from the debug list in InitDependencies. Here only its enabled
    // state follows the custom gas table.
    BindHandler(d->FDILocalGasTabChanged, any("PnlAngleGasDelayRef"),
                [custom, manualMode](const TVariableChange& C) {
                    if (auto* panel = qobject_cast<QWidget*>(C.Control)) {
                        manualMode(panel, custom(), "Gas injectors triggering");
                    }
                });
    const auto pairEditor = [this, manualMode](const TVariableChange& C) {
        if (auto* panel = qobject_cast<QWidget*>(C.Control)) {
            manualMode(panel, FDi->CheckPairTabCustom(), "Petrol injectors pairing");
        }
    };
    BindHandler(d->FDILocalPairTabChanged, any("PnlCylinderPairsTabEdit"), pairEditor);
    BindHandler(t->FRealSystemState, any("PnlCylinderPairsTabEdit"), pairEditor);
    // The detect button, and below it the gas and pair groups, follow the system state through
    // shared rules in TBindingUtils.
    BindHandler(t->FRealSystemState, any("BtnDIDetectIgnitionSeq"),
                utils.Handler(&TBindingUtils::EnableDetectIgnitionSequenceControls));
    for (const char* name : {"GrBDIGasTab", "GrBDIPairTab"}) {
        BindHandler(t->FRealSystemState, any(name),
                    utils.Handler(&TBindingUtils::EnableOnPetrolOrIgnitionIfParentEnabled));
    }
    BindCheck(d->FDINotUseLastTimeBank, Ctl<QCheckBox>("ChBNotUseLastTimeBank"));
    // The first firmware form stores "do not use": the box shows its inverse.
    EventEngine->BindReadWrite(
        d->FDINotUseReadingsTimeout, Ctl<QCheckBox>("ChbDIReadingsTimeout"),
        [](const TVariableChange& C) {
            // Signals are blocked while the box is set from the variable, so the change is not
            // taken for a user click and written back.
            if (auto* box = qobject_cast<QCheckBox*>(C.Control)) {
                const QSignalBlocker block(box);
                box->setChecked(IntOf(C.Variable) == 0);
            }
        },
        [](const TVariableChange& C) {
            if (auto* box = qobject_cast<QCheckBox*>(C.Control)) {
                // Checked means "use the timeout", stored as 0; unchecked stores 1. The compare
                // inside Write skips a write when the value already matches.
                const int value = box->isChecked() ? 0 : 1;
                Write([&] {
                    if (C.Variable->IntValue() != value) {
                        C.Variable->SetIntValue(value);
                    }
                });
            }
        },
        QStringLiteral("OnClick"));
    BindHandler(d->FDINotUseReadingsTimeout, any("PnlDIReadingsTimeout"),
                utils.Handler(&TBindingUtils::PanelWarnOptionEnabled));
    // The first-form and second-form indicators both follow the same real readings-timeout
    // variable.
    for (const char* name : {"StIDIWasReadingsTimeout", "StIDIWasReadingsTimeoutV2"}) {
        BindHandler(d->FDIRealReadingsTimeout, any(name),
                    Handler(&TBaseEngineOrvex::ProcessActiveStateChangedWithOffline));
    }
    // The second firmware form stores the positive flag, so its box is bound directly with no
    // inversion.
    BindCheck(d->FDIUseReadingsTimeout, Ctl<QCheckBox>("ChbDIReadingsTimeoutV2"));
    BindHandler(d->FDIUseReadingsTimeout, any("PnlDIReadingsTimeoutV2"),
                utils.Handler(&TBindingUtils::PanelWarnAdaptationEnabled));
}

// Declares the gas-angle tab's bindings. The correction map at index 7 is used throughout: its
// enabled flag switches this page between the simple four-point offset and the map.
void TEngineDI::DeclareAngle() {
    TUIStateDI* d = FDi->UIState();
    TUIStateTarvo* t = FTarvo->UIState();
    TMapCorrs* map8 = t->FMapCorrs[7];
    const auto any = [this](const char* Name) { return Ctl<QObject>(Name); };
    for (int k = 1; k <= 4; ++k) {
        const QByteArray n = QByteArray::number(k);
        TVariable* angle = d->FDIAngleGasDelayAngle[std::size_t(k)];
        BindText(d->FDIAngleGasDelayRpm[std::size_t(k)], any(("YeDAngleDelayRpm" + n).constData()),
                 QStringLiteral("Text"));
        BindText(angle, any(("YeDAngleDelayAngle" + n).constData()), QStringLiteral("Text"));
        // An angle edit gets fuchsia when its angle exceeds the maximum allowed angle, and the
        // fixed base colour otherwise. For example, 400 against 360 is flagged. It is bound to
        // both the angle and the maximum, so either change repaints it.
        const auto colour = [angle, d](const TVariableChange& C) {
            if (auto* edit = qobject_cast<QLineEdit*>(C.Control)) {
                SetBase(edit, IntOf(angle) > IntOf(d->FDIRefDelay) ? clFuchsia : 0xE3E3E3);
            }
        };
        BindHandler(angle, any(("YeDAngleDelayAngle" + n).constData()), colour);
        BindHandler(d->FDIRefDelay, any(("YeDAngleDelayAngle" + n).constData()), colour);
        // The point rows are disabled, with a hint, while the angle offset map is active and
        // supported.
        BindHandler(map8->FCorrsEnabled, any(("PnlAngleGasDelay" + n).constData()),
                    [this](const TVariableChange& C) {
                        if (auto* panel = qobject_cast<QWidget*>(C.Control)) {
                            CommonUi->EnableControls(panel, !FTarvo->IsMapCorrsAngleDelayActiveAndSupported(),
                                                     true, ::Translate(".Gas angle offset map is active"));
                        }
                    });
        // Shows the point's angle delay time plus the average raw tb of W1, to two decimals. For
        // example, 3.10 + 2.25 = 5.35 against a real average of 6.00 is drawn dark teal, because
        // the sum is below it. A sum at or above the average uses the parent colour.
        TVariable* time = d->FDILocalGasAngleDelayTime[std::size_t(k)];
        const auto timeLabel = [time, d, t](const TVariableChange& C) {
            auto* label = qobject_cast<QLabel*>(C.Control);
            if (!label) {
                return;
            }
            const double sum = DoubleOf(time) + DoubleOf(d->FDILocalAvgRawTbW1);
            label->setText(Format(QStringLiteral("%.2f"), {sum}));
            if (sum >= DoubleOf(t->FRealAvgTg)) {
                ParentFont(label);
            } else {
                SetFontColor(label, KDarkTeal);
            }
        };
        BindHandler(time, any(("LblGasAngleDelayTimeMs" + n).constData()), timeLabel);
        BindHandler(d->FDILocalAvgRawTbW1, any(("LblGasAngleDelayTimeMs" + n).constData()), timeLabel);
    }
    BindText(d->FDIRefDelay, any("LblAngleGasDelayRefValueDisp"));
    BindHint(d->FDIRefDelay, any("LblAngleGasDelayRefValueDisp"));
    BindHint(d->FDIRefDelay, any("LblAngleGasDelayRefUnitDisp"));
    // The reference button offers only these fixed angles, shown without decimals.
    BindValueMenu(d->FDIRefDelay, Ctl<TAdvGlowButton>("GwBRefAngleOffset"),
                  {90, 120, 180, 240, 270, 360, 450, 480, 540, 600, 630, 720}, QStringLiteral("%.0f"),
                  QStringLiteral("%.0f"));
    BindHint(d->FDIRefDelay, any("GwBRefAngleOffset"));
    BindText(d->FDIRealActualAngle, any("LblAngleGasDelayActual"));
    for (int n = 1; n <= 6; ++n) {
        BindText(d->FDISpaceBetweenPetrolInj1Inj[std::size_t(n)],
                 any(("LblPetrolInjSpace" + QByteArray::number(n)).constData()));
    }
    // While no time is left to supply gas, the actual-time box gets a double dark-teal border;
    // otherwise it has no border.
    BindHandler(d->FDILocalNoTimeToSupplyGas, any("GrBGasAngleDelayTimeMsActual"),
                [](const TVariableChange& C) {
                    if (auto* box = qobject_cast<TAdvGroupBox*>(C.Control)) {
                        const bool set = IntOf(C.Variable) != 0;
                        box->SetBorderStyle(set ? TAdvGroupBox::bsDouble : TAdvGroupBox::bsNone);
                        box->SetBorderColor(set ? KDarkTeal : clGray);
                    }
                });
    // Converts the actual angle at the current RPM into time with CalculateAngleDelayTime, then
    // adds the average raw tb of W1. The no-time flag also turns the label dark teal and shows
    // that variable's hint.
    const auto actual = [d, t](const TVariableChange& C) {
        auto* label = qobject_cast<QLabel*>(C.Control);
        if (!label) {
            return;
        }
        const double value =
            TModuleCommon::CalculateAngleDelayTime(DoubleOf(t->FRealRPM), DoubleOf(d->FDIRealActualAngle)) +
            DoubleOf(d->FDILocalAvgRawTbW1);
        label->setText(Format(QStringLiteral("%.2f"), {value}));
        if (IntOf(d->FDILocalNoTimeToSupplyGas) != 0) {
            SetFontColor(label, KDarkTeal);
            label->setToolTip(d->FDILocalNoTimeToSupplyGas->VarHint());
        } else {
            ParentFont(label);
            label->setToolTip(QString());
        }
    };
    BindHandler(d->FDIRealActualAngle, any("LblGasAngleDelayTimeMsActual"), actual);
    BindHandler(t->FRealRPM, any("LblGasAngleDelayTimeMsActual"), actual);
    // The same sum as the actual label, taken at the maximum allowed angle instead of the actual
    // one.
    const auto maxSum = [d, t] {
        return TModuleCommon::CalculateAngleDelayTime(DoubleOf(t->FRealRPM), DoubleOf(d->FDIRefDelay)) +
               DoubleOf(d->FDILocalAvgRawTbW1);
    };
    const auto maxLabel = [maxSum, t](const TVariableChange& C) {
        if (auto* label = qobject_cast<QLabel*>(C.Control)) {
            const double sum = maxSum();
            label->setText(Format(QStringLiteral("%.2f"), {sum}));
            if (sum >= DoubleOf(t->FRealAvgTg)) {
                ParentFont(label);
            } else {
                SetFontColor(label, KDarkTeal);
            }
        }
    };
    // Uses the same test as maxLabel seen from the other side. A maximum sum below the real
    // average gets a double dark-teal border, matching the dark-teal text.
    const auto maxBox = [maxSum, t](const TVariableChange& C) {
        if (auto* box = qobject_cast<TAdvGroupBox*>(C.Control)) {
            const bool fits = DoubleOf(t->FRealAvgTg) <= maxSum();
            box->SetBorderStyle(fits ? TAdvGroupBox::bsNone : TAdvGroupBox::bsDouble);
            box->SetBorderColor(fits ? clGray : KDarkTeal);
        }
    };
    // The casts give the initializer list one element type. Each of the three inputs refreshes
    // both the label and its box.
    for (TVariable* v :
         {static_cast<TVariable*>(d->FDIRefDelay), static_cast<TVariable*>(d->FDILocalAvgRawTbW1),
          static_cast<TVariable*>(t->FRealRPM)}) {
        BindHandler(v, any("LblGasAngleDelayTimeMsMax"), maxLabel);
        BindHandler(v, any("GrBGasAngleDelayTimeMsMax"), maxBox);
    }
    const auto rpmInfo = [t](const TVariableChange& C) {
        if (auto* label = qobject_cast<QLabel*>(C.Control)) {
            // One lock hold covers all six reads, so both speeds come from the same locked state.
            TVariable::TSectionLock lock("EngineDI");
            label->setText(
                Format(QStringLiteral("%s: %.2f [%s]  | %s: %d [%s]"),
                       {t->FRealRpmInt->VarDesc(), t->FRealRpmInt->DoubleValue(), t->FRealRpmInt->VarUnit(),
                        t->FRealRPM->VarDesc(), t->FRealRPM->IntValue(), t->FRealRPM->VarUnit()}));
        }
    };
    BindHandler(t->FRealRpmInt, any("LblDIRpmInfo"), rpmInfo);
    BindHandler(t->FRealRPM, any("LblDIRpmInfo"), rpmInfo);
    // The notebook shows the empty Advanced page while the map is active and supported, and the
    // Simple page otherwise.
    BindHandler(map8->FCorrsEnabled, any("NtBAngle"), [this](const TVariableChange& C) {
        if (auto* notebook = qobject_cast<TRWNotebook*>(C.Control)) {
            notebook->SetPageIndex(FTarvo->IsMapCorrsAngleDelayActiveAndSupported() ? 1 : 0);
        }
    });
    // Makes a reader for one of the two buttons. The button is down when the map's active state
    // equals Map, so exactly one of Simple and Map is down. Signals are blocked so the update is
    // not taken for a click.
    const auto down = [this](bool Map) {
        return [this, Map](const TVariableChange& C) {
            if (auto* button = qobject_cast<QToolButton*>(C.Control)) {
                const QSignalBlocker block(button);
                button->setChecked(FTarvo->IsMapCorrsAngleDelayActiveAndSupported() == Map);
            }
        };
    };
    EventEngine->BindReadWrite(
        map8->FCorrsEnabled, any("SpBAngleOffsetSimple"), down(false),
        [this](const TVariableChange& C) { AngleOffsetSimpleClick(C); }, QStringLiteral("OnClick"));
    EventEngine->BindReadWrite(
        map8->FCorrsEnabled, any("SpBAngleOffsetMap"), down(true),
        [this](const TVariableChange& C) { AngleOffsetMapClick(C); }, QStringLiteral("OnClick"));
    // The W1 ordering and short-gas indicators, including the public copies, follow their flags
    // the same way as the readings-timeout indicators.
    BindHandler(d->FDIGasInjOrderedAfterW1, any("StIGasInjOrderedAfterW1"),
                Handler(&TBaseEngineOrvex::ProcessActiveStateChangedWithOffline));
    BindHint(d->FDIGasInjOrderedAfterW1, any("PnlGasInjOrderedAfterW1"));
    for (const char* name : {"StIShortGasInjAfterW1", "StIShortGasInjAfterW1_Public"}) {
        BindHandler(d->FDIShortGasTimeAfterW1, any(name),
                    Handler(&TBaseEngineOrvex::ProcessActiveStateChangedWithOffline));
    }
    for (const char* name : {"PnlShortGasInjAfterW1", "PnlShortGasInjAfterW1_Public"}) {
        BindHint(d->FDIShortGasTimeAfterW1, any(name));
    }
}

// --- handlers

void TEngineDI::StrategyDblClick(QObject* Sender) {
    // A null sender skips the property check. A label without a quick strategy returns silently,
    // with no beep.
    if (Sender && !Sender->property("QuickStrategy").toBool()) {
        return;
    }
    const QString caller = QStringLiteral("LblDIStrategyDblClick");
    // The swap needs an authorised offline action and a system state that is neither waiting nor
    // on gas. Otherwise it only beeps.
    if (!(OrvexLogic && OrvexLogic->AuthorizedOfflineAction()) || FTarvo->SystemStateWaitOrGas()) {
        Common->WarningBeep(caller, false);
        return;
    }
    if (!Common->YesNoQuestion(
            ::Translate("Do you want to make a quick change of gas injectors triggering strategy?"))) {
        return;
    }
    // The target is taken from the current sequence. A sequence outside the four swappable ones
    // gives nullopt and a beep.
    const std::optional<TDIIgnitionSequence> next =
        QuickStrategySwap(FDi->GetDIIgnitionSequence(), FDi->CheckGasTabMinus2());
    if (!next) {
        Common->WarningBeep(caller, false);
        return;
    }
    FDi->SelectPredefinedGasTab(*next, true);
}

void TEngineDI::GasTabClick(int Cylinder, const TVariableChange& Change) {
    Q_UNUSED(Cylinder);
    // Tag holds the zero-based menu index. Choosing the current value does nothing.
    const int index = Change.Tag;
    const int count = IntOf(FTarvo->UIState()->FConfigCylindersCount);
    if (index == IntOf(Change.Variable)) {
        return;
    }
    // For example, with 4 cylinders, choosing "5" gives index 4, which is rejected with the range
    // 1 - 4. Forcing the binding events then redraws the button from the unchanged variable.
    if (index >= count) {
        Common->WarningMessage(
            Format(QStringLiteral("%s: %d - %d"), {::Translate("Value must be between"), 1, count}));
        Binder->ForceBindingEvents(Change.Variable, Change.Control);
        return;
    }
    Write([&] { Change.Variable->SetIntValue(index); });
}

void TEngineDI::AngleRpmClick(int Point, TUDBtnType Button) {
    TUIStateDI* d = FDi->UIState();
    const auto rpm = [d](int K) { return DoubleOf(d->FDIAngleGasDelayRpm[std::size_t(K)]); };
    // Point 1 is bounded below by 500 and point 4 above by 6375. Inner points stay 25 rpm from
    // their neighbours: with point 1 at 1000 and point 3 at 2500, point 2 may move within 1025 to
    // 2475.
    const double min = Point == 1 ? 500 : rpm(Point - 1) + 25;
    const double max = Point == 4 ? 6375 : rpm(Point + 1) - 25;
    TBindingUtils::UpDownClick(d->FDIAngleGasDelayRpm[std::size_t(Point)], Button, min, max, 25, 250, 0);
}

void TEngineDI::AngleClick(QObject* Sender, TUDBtnType Button) {
    // The point is recovered from the sender's object name. A name matching no angle up-down gets
    // a beep.
    const QString name = Sender ? Sender->objectName() : QString();
    int point = 0;
    for (int k = 1; k <= 4; ++k) {
        if (name == QStringLiteral("UpDAngleDelayAngle") + QString::number(k)) {
            point = k;
        }
    }
    if (point == 0) {
        Common->WarningBeep(QStringLiteral("UpdAngleGasDelayClick"), false);
        return;
    }
    TUIStateDI* d = FDi->UIState();
    const int ref = IntOf(d->FDIRefDelay);
    const auto angle = [d](int K) { return IntOf(d->FDIAngleGasDelayAngle[std::size_t(K)]); };
    // Angles stay non-decreasing and never exceed the reference. For example, with a reference of
    // 360 and angles 100, 200, 300, 400, point 3 ranges 200 to 360 and point 4 ranges 300 to 360.
    const int min = std::min(point == 1 ? 0 : angle(point - 1), ref);
    const int max = std::min(point == 4 ? ref : angle(point + 1), ref);
    TBindingUtils::UpDownClick(d->FDIAngleGasDelayAngle[std::size_t(point)], Button, min, max, 1, 10, 0);
}

void TEngineDI::AngleOffsetSimpleClick(const TVariableChange& Change) {
    TMapCorrs* map8 = FTarvo->UIState()->FMapCorrs[7];
    // Confirmation is asked only when the map is on. Declining re-runs the binding so the buttons
    // show the unchanged state.
    if (IntOf(map8->FCorrsEnabled) != 0) {
        const QString text = ::Translate("Simple gas angle offset") + KCrLf + KCrLf +
                             ::Translate("You are enabling simple gas angle offset mechanism") +
                             QStringLiteral(".") + KCrLf +
                             ::Translate("Continuation will result in disabling gas angle offset map") +
                             QStringLiteral(".") + KCrLf + KCrLf + ::Translate("Continue?");
        if (!Common->YesNoQuestion(text)) {
            Binder->ForceBindingEvents(Change.Variable);
            return;
        }
    }
    // The flag is written as 0 even when it already is 0. The forced events then redraw both
    // buttons from it.
    Write([&] { map8->FCorrsEnabled->SetIntValue(0); });
    Binder->ForceBindingEvents(Change.Variable);
}

void TEngineDI::AngleOffsetMapClick(const TVariableChange& Change) {
    TMapCorrs* map8 = FTarvo->UIState()->FMapCorrs[7];
    // The guard re-runs the bindings on every exit, including each early return, so the buttons
    // always match the flag after the click.
    const auto restore = qScopeGuard([&] { Binder->ForceBindingEvents(Change.Variable); });
    if (IntOf(map8->FCorrsEnabled) != 0) {
        return;
    }
    const QString title = ::Translate("Gas angle offset map");
    TByteVariable* version = FDi->VersionVariable();
    const bool connected = OrvexManager && OrvexManager->IsApplicationModeActive();
    // The firmware check applies only while the application mode is active. Without that mode, the
    // map can be enabled without it.
    if (connected && !(version && version->GreatherOrEqual(7, 0.001))) {
        if (OrvexController) {
            const QString firmware = OrvexLogic ? OrvexLogic->ModVerToFirmwareVer(7) : QStringLiteral("7");
            OrvexController->ShowUpdateOffer(
                title + KCrLf + KCrLf + OrvexController->MessageUpdateRequiredForThisOption(firmware, false));
        }
        return;
    }
    if (!Common->YesNoQuestion(title + KCrLf + KCrLf +
                               ::Translate("You are enabling advanced gas angle offset mechanism") +
                               QStringLiteral(".") + KCrLf + ::Translate("Continue?"))) {
        return;
    }
    Write([&] { map8->FCorrsEnabled->SetIntValue(1); });
    // A map with no correction values is initialised through the controller once enabled.
    if (!map8->HasCorrValues() && OrvexController) {
        OrvexController->EnableDIAngleDelayMap();
    }
}
