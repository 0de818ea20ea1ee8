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
#include <QString>
#include <vector>

class QLabel;
class QWidget;
class TAdvGroupBox;
class TBaseModule;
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
};

extern TBindingUtils* BindingUtils;
