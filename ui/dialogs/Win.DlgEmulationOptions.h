#pragma once
// "Emulation options": for one emulation output, the slow output (interval in ms, voltage step)
// and the modulation (time in ms, percent), and the common switch that keeps the minimum and
// maximum limits while modulation is active. Every control is bound to the emulation module's UI
// state; changes take effect at once (no OK or Cancel) and reach the controller by the ordinary
// write of changed parameters. "Enabled" and the options of a group can be changed only while the
// group's independent switch is ticked; unticking a switch goes through the emulation module,
// which reconfigures the output's emulation.
//
// Opened modally by the controller for the emulation view helper's options button in debug mode,
// made anew for each showing and freed when it closes; while shown it is one of the view
// switcher's views, and it closes itself when the connected controller has no analog outputs.
// Main thread only.

#include "Lib.ControlRtti.h"
#include "Lib.Interfaces.h"
#include "Modules.Types.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class TModuleEmul;
class TUpDown;
struct TVariableChange;
class TBoolByteVariable;

class TDlgEmulationOptions : public QDialog, public IBaseView {
    Q_OBJECT
public:
    // Output is the output edited (eot1 or eot2 in practice); ActionList (may be nullptr) lends
    // the main window's actions to the hidden short-cuts.
    TDlgEmulationOptions(TModuleEmul* Module, TEmulOutputNumber Output, QObject* ActionList,
                         QWidget* Parent = nullptr);
    ~TDlgEmulationOptions() override;

    // --- IBaseView: only UpdateGUIToHardware does something
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override {}
    void UpdateControlSize(QWidget*) override {}
    void RetranslateUI() override {}
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override {}
    // Closes the dialog without analog outputs; otherwise the min./max. switch is enabled from
    // emulation module version 3, and always OFF-LINE.
    void UpdateGUIToHardware() override;
    void UpdateUI(bool) override {}

    // The up/down handlers, with the click's modifiers (Shift: the larger step).
    void UpDSlowOutIntervalClick(TUDBtnType Button, Qt::KeyboardModifiers Modifiers);
    void UpDSlowOutStepClick(TUDBtnType Button, Qt::KeyboardModifiers Modifiers);
    void UpDModulationPercentClick(TUDBtnType Button, Qt::KeyboardModifiers Modifiers);

    QGroupBox* GrBSlowOut;
    QCheckBox* ChBSlowOutActive;
    QWidget* PnlSlowOutOptions;
    QLineEdit* EdtSlowOutInterval;
    TUpDown* UpDSlowOutInterval;
    QLineEdit* EdtSlowOutStep;
    TUpDown* UpDSlowOutStep;
    QWidget* PnlSlowOutIndependent;
    QCheckBox* ChBSlowOutIndependent;
    QGroupBox* GrBModulation;
    QCheckBox* ChBModulationActive;
    QWidget* PnlModulationOptions;
    QLineEdit* EdtModulationTime;
    QLineEdit* EdtModulationPercent;
    TUpDown* UpDModulationPercent;
    QWidget* PnlModulationIndependent;
    QCheckBox* ChBModulationIndependent;
    QWidget* PnlEmulModuloUseMinMax;
    QCheckBox* ChBEmulModuloUseMinMax;

protected:
    void showEvent(QShowEvent* Event) override;
    void done(int Result) override;

private:
    void BuildForm();
    void Bind();
    void AddShortCuts(QObject* ActionList);
    // The control enabled while the flag is set, otherwise disabled with "Available with: <Name>".
    void BindEnabling(TBoolByteVariable* Flag, QWidget* Control, const char* Name);
    // The panel opaque magenta while the flag is set, otherwise in its parent's colour; its check
    // box takes the panel's colour.
    void BindMarking(TBoolByteVariable* Flag, QWidget* Panel);
    void SlowOutIndependentClick();
    void ModulationIndependentClick();

    TModuleEmul* FModule;
    TEmulOutputNumber FOutput;
    QString FCategory;
    bool FClosed = false;
};
