#pragma once
// "Banks Configuration": each gas injector on bank 1 or bank 2, its flow multiplier (%) and
// opening offset (ms), and the common correction of bank 2. Every value is a UI-state variable of
// the main module, so it reaches the controller through the ordinary pending write; a change of a
// correction invalidates the collected gas map, once per changed value. The up-downs step the
// variables themselves (their own positions are not used) and clamp at the limits with a warning
// beep. Made anew by the controller's modal dialog service on each opening and freed after
// closing; between showing and closing it is an active view, so the main tick refreshes the bank
// warning line. Main thread only.

#include "Lib.ControlRtti.h"
#include "Lib.Interfaces.h"
#include "Lib.Rtl.h"

#include <QDialog>
#include <array>
#include <map>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenuBar;
class TAdvGlowButton;
class TAdvGroupBox;
class TModuleDI;
class TModuleTarvo;
class TOrvexController;
class TUpDown;
class TVariable;
class TWarnings;

class TDlgConfigBanks : public QDialog, public IBaseView {
    Q_OBJECT
public:
    // The limits and steps of one kind of correction.
    struct TStepRange {
        double Min;
        double Max;
        double Step;
        double ShiftStep;
    };
    static constexpr TStepRange KMultiplierRange{-64, 63.5, 0.5, 2.5};
    static constexpr TStepRange KOffsetRange{-1.28, 1.27, 0.01, 0.1};
    // The debug line's colours: maroon on light yellow (RGB 255, 255, 210).
    static constexpr TColor KExpectedFont = clMaroon;
    static constexpr TColor KExpectedColor = 13828095;

    // Controller and Warnings (either may be nullptr) are used for the dialog's lifetime;
    // ActionList (may be nullptr) lends the hidden short-cut actions of the main window.
    TDlgConfigBanks(TOrvexController* Controller, TWarnings* Warnings, QObject* ActionList,
                    QWidget* Parent = nullptr);
    ~TDlgConfigBanks() override;

    // Steps the up-down's variable (a multiplier or an offset up-down) with the click's modifiers;
    // true when the value changed.
    bool UpDownClick(TUpDown* Sender, TUDBtnType Button, Qt::KeyboardModifiers Modifiers);
    void AdvGwBEraseMultiplersClick();
    void AdvGwBEraseOffsetsClick();
    void AdvGwBEraseBank2Click();
    // The text the warning line shows now; empty when it is hidden.
    QString BankWarningText() const;

    // --- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget*) override {}
    void RetranslateUI() override {}
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override;
    void UpdateUI(bool) override {}

    // Scales the dialog's contents when the user resizes it, from the layout of its first show.
    TResizeHelper* ResizeHelperDlg;
    QFrame* PnlDialog;
    TAdvGroupBox* GrBBanksInjectorsCaption = nullptr;
    TAdvGlowButton* AdvGwBEraseMultiplers = nullptr;
    TAdvGlowButton* AdvGwBEraseOffsets = nullptr;
    QWidget* GrBBanksInjectorsValue = nullptr;
    std::array<QFrame*, 8> FPnlBanksInj{};
    std::array<QFrame*, 8> RdGBanksInj{};  // item 0: bank 1, item 1: bank 2
    std::array<QLineEdit*, 8> YedBanksCorrsInj{};
    std::array<TUpDown*, 8> UpDBanksCorrsInj{};
    std::array<QLineEdit*, 8> YedBanksCorrsInjOffset{};
    std::array<TUpDown*, 8> UpDBanksCorrsInjOffset{};
    TAdvGroupBox* GrBBank2Correction = nullptr;
    QLineEdit* YedBank2CorrMult = nullptr;
    TUpDown* UpDBank2CorrMult = nullptr;
    QLineEdit* YedBank2CorrOffset = nullptr;
    TUpDown* UpDBank2CorrOffset = nullptr;
    TAdvGlowButton* AdvGwBEraseBank2 = nullptr;
    QLabel* LblBankWarnings = nullptr;
    QFrame* PnlShowExpectBankAssign = nullptr;
    QCheckBox* ChBShowExpectBankAssign = nullptr;
    QMenuBar* MnuDialog;

protected:
    void showEvent(QShowEvent* Event) override;
    void done(int Result) override;

private:
    struct TStepped {
        TVariable* Variable;
        const TStepRange* Range;
    };
    void BuildForm();
    void Bind();
    // Sets each variable that is not 0 (tolerance 0.001) to 0, invalidating the gas map for each.
    void Erase(const std::vector<TVariable*>& Variables);
    bool DirectDebug() const;
    void RefreshBank2Group();

    TOrvexController* FController;
    TWarnings* FWarnings;
    TModuleTarvo* FTarvo = nullptr;
    TModuleDI* FDi = nullptr;
    std::map<TUpDown*, TStepped> FUpDownVariableDict;
    std::array<QButtonGroup*, 8> FRdGItems{};
};
