#pragma once
// Ready-made binding handlers that every page uses: range-checked number edits with their
// warnings, choice and check boxes, group boxes and panels that signal a state, enabling rules,
// predefined-settings locks and the up/down stepping of a value.
//
// Handlers with the TVariableChangeEvent signature are passed to the binder (Handler() makes the
// event); variable-change handlers run on the main thread when the binder updates the control,
// control-change handlers from the control's event. Writes to a variable take the variables
// section; questions and warnings are shown outside it.
//
// Edits keep their state in their Tag (the dynamic property "Tag"): 85 marks an edit whose next
// update replaces its text even while it has the focus; the range-checked integer edits of
// EdtControlChanged keep their last accepted value there instead. Main thread.

#include "Lib.Binder.h"
#include "Lib.ControlRtti.h"
#include "Lib.Types.h"
#include "Modules.Types.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <unordered_map>
#include <vector>

class QLabel;
class QWidget;
class TAdvGroupBox;
class TAdvSmoothPanel;
class TAdvSmoothStatusIndicator;
class TBaseModule;
class TBoolVariable;
class TModuleTarvo;
class TBoolByteVariable;
class TVariable;

class TBindingUtils : public QObject {
public:
    // The first one created becomes the program-wide one (BindingUtils).
    explicit TBindingUtils(QObject* AOwner = nullptr);
    ~TBindingUtils() override;

    using THandler = void (TBindingUtils::*)(const TVariableChange& AChange);
    // The binder's event for one of the handlers below.
    TVariableChangeEvent Handler(THandler Method);

    // --- edits (QLineEdit)
    void EdtVariableChanged(const TVariableChange& AChange);
    void EdtVariableChangedEx(const TVariableChange& AChange);
    void OnEditExit(QObject* Sender);
    void EdtControlChanged(const TVariableChange& AChange, int MaxVal);
    void Edt8bitChanged(const TVariableChange& AChange) { EdtControlChanged(AChange, 255); }
    void Edt16bitChanged(const TVariableChange& AChange) { EdtControlChanged(AChange, 65535); }
    void EdtControlChangedEx(const TVariableChange& AChange, int Min, int Max, int Default);
    void EdtControlChangedPM99(const TVariableChange& AChange) { EdtControlChangedEx(AChange, -99, 99, 0); }
    void EdtControlChangedMilivolt05(const TVariableChange& AChange) {
        EdtControlChangedEx(AChange, 0, 5000, 0);
    }
    void EdtControlChanged_0_1000(const TVariableChange& AChange) {
        EdtControlChangedEx(AChange, 0, 1000, 0);
    }
    void EdtControlChanged_0_2000(const TVariableChange& AChange) {
        EdtControlChangedEx(AChange, 0, 2000, 0);
    }
    void EdtControlChanged_1_255(const TVariableChange& AChange) { EdtControlChangedEx(AChange, 1, 255, 1); }
    void EdtControlChangedExDouble(const TVariableChange& AChange, double Min, double Max, double Default);
    void EdtControlChangedVolt05Double(const TVariableChange& AChange) {
        EdtControlChangedExDouble(AChange, 0, 5.0, 0);
    }

    // --- choice controls
    // Combo boxes whose items carry integer values as their data.
    void ComboItemValue_VariableChanged(const TVariableChange& AChange);
    void ComboItemValue_ComboChanged(const TVariableChange& AChange);
    void ComboItemIndex_VariableChanged_OneBased(const TVariableChange& AChange);
    void Checkbox_VariableChanged(const TVariableChange& AChange);
    void Checkbox_ControlChanged(const TVariableChange& AChange);
    void Checkbox_NotifyUser(const TVariableChange& AChange);
    void Checkbox_NotifyUserDisabled(const TVariableChange& AChange);
    // Glow buttons over an edition's choice list: the chosen name, red when this edition does not offer it.
    void GlowButtonMenu_VariableChanged(const TVariableChange& AChange);
    void GlowButtonMenu_MenuClicked(const TVariableChange& AChange);
    void EmptyEvent(const TVariableChange&) {}

    // --- status indicators: a multi-status one gets state 1 while the value is above 0, else 0
    // (the online-only form: -1, no state, while not connected to the controller application); a
    // simple one shows "1" on red while the value is above 0, else "0" on medium grey ("-" on grey
    // off-line for the online-only form).
    void ProcessActiveStateChangedWithOffline(const TVariableChange& AChange);
    void ProcessActiveStateChangedOnlyOnline(const TVariableChange& AChange);
    void ProcessActiveChangedWithOffline(const TVariableChange& AChange);
    void ProcessActiveChangedOnlyOnline(const TVariableChange& AChange);

    // --- group boxes and panels
    void AdvGroupBox_ColorWhenEnabled(const TVariableChange& AChange);
    void AdvGroupBox_ColorWhenNotDefault(const TVariableChange& AChange);
    static void AdvGroupBox_Signalize(TAdvGroupBox* GrB, bool bCondition);
    void AdvGroupBoxInfoOptionEnabled(const TVariableChange& AChange);
    void PanelWarnOptionEnabled(const TVariableChange& AChange);
    void PanelWarnOptionDisabled(const TVariableChange& AChange);
    void PanelWarnAdaptationEnabled(const TVariableChange& AChange);
    void PanelWarnParamNotStandard(const TVariableChange& AChange);
    void DisplayIntValueAsBits(const TVariableChange& AChange);

    // --- enabling rules
    void DisableControlWhenOptionEnabled(const TVariableChange& AChange);
    void DisableControlWhenOptionNotDisabled(const TVariableChange& AChange);
    static void EnableControlsForVer(QWidget* AParent, TBaseModule* AModule, std::uint8_t RequiredVer);
    static void EnableControlsForOneVer(QWidget* AParent, TBaseModule* AModule, std::uint8_t RequiredVer);
    void EnableIfParentEnabled(const TVariableChange& AChange, const std::vector<TSystemState>& States);
    void EnableOnPetrolIfParentEnabled(const TVariableChange& AChange);
    void EnableOnPetrolOrIgnitionIfParentEnabledActual(const TVariableChange& AChange);
    // By the main module's system state (the variable only triggers them).
    void EnableOnPetrolOrIgnitionIfParentEnabled(const TVariableChange& AChange);
    void EnableDetectIgnitionSequenceControls(const TVariableChange& AChange);
    void EnableOnPetrolOrIgnitionIfParentEnabled_Simple(const TVariableChange& AChange);
    void OBDListenModeChanged(const TVariableChange& AChange);

    // --- cylinder and gas-valve indicators; a click asks the controller to switch (the
    // controller refuses an inactive or always-on-petrol cylinder with a beep)
    // Eight indicators to RealEmulatorMask1 .. 8.
    void BindEmulatorMask(const std::vector<TAdvSmoothStatusIndicator*>& AIndicators, bool bBig);
    void GasEmulatorMaskStateChanged_Big(const TVariableChange& AChange);
    void GasEmulatorMaskStateChanged_Small(const TVariableChange& AChange);
    static void UpdateCylMaskStI(TAdvSmoothStatusIndicator* AIndicator, TBoolVariable* AVariable,
                                 bool ABigIndicator);
    // n (1 .. 8) whose bit 1 shl (n - 1) is the view's mask; 0 otherwise.
    static int GetEmulatorMaskNumber(TBoolVariable* AVariable);
    void BindGasValveState(TAdvSmoothStatusIndicator* AIndicator, bool bBig);
    void GasValveStateChanged_Big(const TVariableChange& AChange);
    void GasValveStateChanged_Small(const TVariableChange& AChange);
    static void UpdateGasValveStateStI(TAdvSmoothStatusIndicator* AIndicator, TBoolVariable* AVariable,
                                       bool ABigIndicator);

    // --- signalisation: the most important abnormal state of the controller as a colour
    // The colour and hint of the first flag that holds, in priority order; clNoColor and an empty
    // hint when none holds. DI rows apply only to a direct-injection controller.
    using TSetStatusColorAndHint = std::function<void(TColor Color, const QString& Hint)>;
    using TApplySignalizationControlColor = std::function<void(QWidget* AControl, TColor Value)>;
    static constexpr TColor clNoColor = 0x1FFFFFFF;
    void ProcessSignalizationFlags(const TSetStatusColorAndHint& SetStatusProc);
    // Binds Control read-only to the nine flags and the two extra variables with Handler; with
    // bBindEvents a right click shows the colour legend, leaving the control restores the hint.
    void BindSignalization(QWidget* Control, const TVariableChangeEvent& Handler, bool bBindEvents);
    // The control's hint: the flag's hint, then "Right-click for more info"; ApplyProc paints it.
    // Nothing while the control shows the legend.
    void SignalizationFlagChanged(const TVariableChange& AChange,
                                  const TApplySignalizationControlColor& ApplyProc);
    void SignalizationFlagChanged_JustHint(const TVariableChange& AChange);
    void SignalizationFlagChanged_Universal(const TVariableChange& AChange);
    void SignalizationFlagChanged_PanelNoBkg(const TVariableChange& AChange);
    // The axis captions of the charts (smooth labels): fill and fill end take the colour; grey
    // (10066329) when no flag holds.
    void SignalizationFlagChanged_MapModelChartSmoothLabel(const TVariableChange& AChange);
    // The colour legend (mini-HTML; VCL colour names are converted by the HTML hint).
    QString SignalizationLegend();
    // Right button: the legend, 480 wide, for up to 60 s. Leaving: width 320, the normal hint.
    void SignalizationControlMouseDown(QWidget* Control, Qt::MouseButton Button);
    void SignalizationControlMouseExit(QWidget* Control);
    QWidget* SignalizationControlOverrideHint() const { return FSignalizationControlOverrideHint; }

    // --- the gas-injectors label: its hint lists what differs from the injector type's preset
    void BindInjectorsControl(QLabel* AControl);
    void InjectorsControlChanged(const TVariableChange& AChange);
    // The label's hint for the Tarvo UI state now; Modified and Red tell its font colour.
    static QString InjectorsHint(TModuleTarvo* Tarvo, bool& Modified, bool& Red);
    // After the question: the manual control off, the type's presets, the other parameters at
    // their defaults.
    static void GasInjectorsControlDblClick(TModuleTarvo* Tarvo);

    // --- OBD connection status
    // The status edit bound to LocalOBDActionMainStatus; the protocol button to OBDProtocol_EE
    // (OnProtocolChanged) and OBDactionMain (OnConnectionChanged). Nothing without the OBD module.
    void BindObdConnectionControls(QWidget* EdtOBDStatus, QWidget* AdvGwBObdProtocol,
                                   const TVariableChangeEvent& OnProtocolChanged,
                                   const TVariableChangeEvent& OnConnectionChanged);
    // Read-only to LocalOBDActionMainStatus; the detection, connecting, protocol and delay
    // variables make that status recompute itself.
    void BindObdConnectionStatusEditControl(QWidget* EdtOBDStatus);
    // The edit shows the status's text on its colour (silver by default), font black.
    void LocalOBDActionMainStatusChanged(const TVariableChange& AChange);
    void LocalOBDActionMainStatusRefresh(const TVariableChange& AChange);
    // The OBD status panel: its first three children must be a smooth label (the status text), an
    // image (the warning picture) and a circular progress; EProgrammingError otherwise. The panel
    // shows the caption and colours, the three follow their visibility flags, and the delay counter
    // and the actual protocol make the status compute itself again. Nothing without the OBD module.
    void BindObdConnectionStatusPanelControls(TAdvSmoothPanel* AdvPanelOBDStatus);
    void OBDConnectionStatusTextChanged(const TVariableChange& AChange);
    void OBDConnectionStatusCaptionChanged(const TVariableChange& AChange);
    // Fill and mirror end: the status colour; end and mirror: the colour-to (silver by default).
    void OBDConnectionStatusColorsChanged(const TVariableChange& AChange);
    void OBDConnectionStatusRefresh(const TVariableChange& AChange);

    // --- predefined settings
    void DisableOnPredefinedSettings(const TVariableChange& AChange);
    void HideOnPredefinedSettings(const TVariableChange& AChange);

    // --- operations called directly
    // Labels, panels (frames), group boxes, edits and paint boxes; EProgrammingError otherwise.
    static void SetControlTransparent(QWidget* AControl, bool Value, bool bPanelBkg = true);
    static void SetControlColor(QWidget* AControl, TColor Value);
    // Dragging over the target acts on its parent: drag-over, and for anything but a button also mouse
    // moves and presses, reach the parent with the coordinates shifted by the target's position.
    static void TransparentForDragging(QWidget* Target);
    static void SetEmulationTypeCaptionColor(QLabel* ALabel, TColor AColor);
    static void FontModified(QLabel* Lbl, bool bModified, TColor color);
    // The text in a font tag whose colour is color as RGB.
    static QString FormatModified(const QString& s, TColor color);
    // Steps the variable's real value by the step the modifiers choose; true when it wrote.
    static bool UpDownClick(TVariable* Variable, TUDBtnType Button, double AMin, double AMax, double ADelta,
                            double ADeltaBig, double ASuperDelta);
    static bool UpDownClick(TVariable* Variable, TUDBtnType Button, double AMin, double AMax, double ADelta,
                            double ADeltaBig, double ASuperDelta, Qt::KeyboardModifiers Modifiers);
    static void EnableAdaptation(bool bEnable, TBoolByteVariable* ToEnable, TBoolByteVariable* Other,
                                 const QString& AnOtherName);

private:
    QPointer<QWidget> FSignalizationControlOverrideHint;
};

extern TBindingUtils* BindingUtils;

class QCheckBox;

// Binds Box as a second face of the OBD live-data page's "Read from OBD" box of Source's reading:
// the reading read-only, its allow flag read-write, both with the page's own handlers. Bindings maps
// a reading to the binding of its allow flag. That binding (its control is the page's box), or
// nullptr when Source has none (then nothing is bound).
TBinding* BindObdReadBox(QCheckBox* Box, const TVariable* Source,
                         const std::unordered_map<TVariable*, TBinding*>& Bindings);
