#pragma once
// TEmulViewHelper: the binding code and control handlers the emulation pages share (the inputs and
// outputs page, the emulation type panels, the output pages). No state of its own: every handler
// works on the emulation module's UI state through the binder. One object for the program
// (EmulViewHelper), made by the start-up. Main thread only.

#include "Lib.Binder.h"
#include "Lib.Enum.h"
#include "Lib.Rtl.h"
#include "Modules.Types.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <vector>

class QAction;
class QWidget;
class TRWNotebook;
class TAdvGlowButton;
class TAdvGroupBox;
class TBoolVariable;
class TModuleEmul;
class TUIStateEmul;

// The fixed menus the helper binds, as data. Value tables hold the "Disabled" entry 255 first
// where the threshold can be switched off.
namespace EmulMenus {
// Input types, shown as items 1..5 of a one-based index menu; input 5 measures up to 20 V.
QStringList AnalogInputTypes(int InNum);
std::vector<double> Filter();     // 1, 2, 3, 4, 8, 16 samples
std::vector<double> Tred();       // 20..70 degC
std::vector<double> Tb();         // 255, 3.0..19.0, 20.0..25.0 ms
std::vector<double> Pcol();       // 255, 0.30..2.10, 2.20..2.50 bar
std::vector<double> Rpm();        // 255, 700..2000 by 50, 2100..6000 by 100
std::vector<double> Analog();     // 255, k x 5/256 V, k = 1..251
std::vector<double> AnalogIn5();  // 255, k x 0.078125 V, k = 1..251
// Half up to three decimals: the ADC steps' exact ties must read as the hardware's
// documentation prints them (0.3125 -> 0.313).
double RoundHalfUp3(double Value);
}  // namespace EmulMenus

class TEmulViewHelper : public QObject {
public:
    // A panel colour that means: take the parent's background.
    static constexpr TColor KParentColor = 0x1FFFFFFF;
    static constexpr TColor KFilterColor = 0x0080FF;  // orange: a non-standard filter stands out

    explicit TEmulViewHelper(QObject* AOwner = nullptr);
    ~TEmulViewHelper() override;

    // --- live readings
    void BindRealInput(int InNum, QWidget* DgIn, QWidget* AShape, QWidget* ALabel);
    void BindRealOutput(TEmulOutputNumber OutNum, QWidget* DgIn, QWidget* AShape);
    void RealAnalogInputChanged_DgD(const TVariableChange& Change);
    void RealAnalogInputChanged_Shp(const TVariableChange& Change);
    void RealAnalogInputChanged_Lbl(const TVariableChange& Change);

    // --- input configuration
    void BindAnalogInputConfig(int InNum, TAdvGlowButton* GwBType, TAdvGlowButton* GwBFilter,
                               QWidget* GrBFilter);
    void AnalogInputFilterChanged(const TVariableChange& Change);
    void BindInvertedAnalog(TVariable* Variable, QWidget* ChB);

    // --- 12 V outputs
    void Bind12VOutGwB(TEmulOutputNumber OutNum, TAdvGlowButton* GwBType, TAdvGlowButton* GwBTredParam,
                       TAdvGlowButton* GwBTbParam, TAdvGlowButton* GwBPcolParam, TAdvGlowButton* GwBRpmParam,
                       TAdvGlowButton* GwbAnalogParam, TAdvGlowButton* GwBAnalogIn5Param,
                       QWidget* PnlTredParam, QWidget* PnlParamLoad, QWidget* PnlParamAnalog,
                       QWidget* PnlParamAnalogIn5, TCustomParam<std::uint8_t>* Customparam);
    // The chosen function code is Change.Tag. Functions 8..22 need emulation firmware 7: on an
    // older connected controller the update is offered and the variable keeps its value.
    void Select12vOutType(const TVariableChange& Change);

    // --- notebooks and panels
    // The notebook shows the page the emulation module chooses; see InitNotebookClicks.
    void InitInputNotebooks(int InNum, TRWNotebook* NtB, QAction* Act);
    void InitOutputNotebooks(TEmulOutputNumber OutNum, TRWNotebook* NtB);
    void Init12VOutNotebooks(TEmulOutputNumber OutNum, TRWNotebook* NtB, QAction* Act);
    // Page 0 "Unknown emulation" in red, page 1 "Unavailable emulation" in magenta, the others the
    // styles' window colour; with Act, a page's panel without children runs Act when clicked.
    void InitNotebookClicks(TRWNotebook* NtB, QAction* Act);
    void SetPanelsCaptionAndColor(std::initializer_list<QWidget*> Panels, TColor AColor,
                                  const QString& ACaption);
    void EmulationTypeChanged_Unknown(const TVariableChange& Change);
    void EmulationTypeChanged_Unavailable(const TVariableChange& Change);

    // --- advanced options of an output
    void EmulationOptionsChanged(const TVariableChange& Change);
    // The panel of the options button: shown while the output's independent slow output or
    // modulation, or the min./max. limits, are in use; otherwise only in debug mode.
    void EmulationOptionsChangedPanel(const TVariableChange& Change);
    // Debug mode: the options dialog (OnShowOptionsDialog); otherwise the question whether to reset
    // the options to their defaults. Either way the output's emulation type is refreshed.
    void EmulOptionsButtonClick(TEmulOutputNumber Num);
    std::function<void(TEmulOutputNumber Num)> OnShowOptionsDialog;

    // --- "Renault group"
    // GrB is enabled only for the manual preset while output 1 does not modulate independently;
    // its border tells independent modulation (magenta) from the Renault set-up (grey).
    void RenaultGroupOrModulationIndepChanged(TBoolVariable* LocalManualVar, TBoolVariable* RenaultGroupVar,
                                              TAdvGroupBox* GrB);
    // Presses the button of output 1's modulation variant (green caption); neither when unknown (red).
    void Modulation1TimePercentChanged(TAdvGlowButton* SpBNormal, TAdvGlowButton* SpBFast);
    void ChBRenaultGroupChanged(bool Checked, TVariable* RenaultGroupVariable);
    void RetranslateRenaultGroup(QWidget* ChB, QWidget* SpBNormal, QWidget* SpBFast);
    void NotifyAfterCopyDoCustomized();

private:
    TModuleEmul* Module() const;
    TUIStateEmul* UIState() const;
    TVariableChangeEvent Handler(void (TEmulViewHelper::*Method)(const TVariableChange&));
    void BindValueMenu(TVariable* Variable, TAdvGlowButton* Button, const std::vector<double>& Values,
                       const QString& Format, double GroupBy, bool DisabledItem);
};

extern TEmulViewHelper* EmulViewHelper;
