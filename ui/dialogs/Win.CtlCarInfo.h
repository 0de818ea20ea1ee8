#pragma once
// The car and workshop details: engine power (with its horsepower), capacity, gas-nozzle size, year
// of production, the TURBO option and two free texts, all bound to the main module's Diagnostic
// variables, so an edit changes the variable at once and the pending writes take it to the
// controller. While the controller is unlocked the values an automatic setup on a direct-injection
// controller still needs are marked magenta. The four buttons over the workshop text run the
// controller's workshop-file actions.
//
// Embeddable: a host makes it with IViewSwitcher::CreateView (so it gets the main tick), moves
// PnlInfo into a panel of its own (TCommonUi::ChangeViewFormToShow) and frees it with itself.
// Several instances may live at once; all bind the same variables (category "CtlCarInfo").
// Main thread only.

#include "Lib.Interfaces.h"
#include "Lib.Rtl.h"

#include <QPlainTextEdit>
#include <QWidget>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class TAdvGlowButton;
class TStringVariable;

// A memo whose text, with its line breaks as CR LF, never takes more than MaxBytes of UTF-8: the
// controller stores bytes, and a character is never cut. Typing or pasting past the limit keeps
// what fits.
class TByteLimitedMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    TByteLimitedMemo(int MaxBytes, QWidget* Parent = nullptr);
    int MaxBytes() const { return FMaxBytes; }
    // The memo's text as the variable keeps it (CR LF breaks), and back.
    QString VariableText() const;
    void SetVariableText(const QString& Text);
    // Text cut to at most MaxBytes of UTF-8 (CR LF breaks) on a character boundary.
    static QString CutToBytes(const QString& Text, int MaxBytes);
    // The user changed the text (not SetVariableText).
    std::function<void()> OnChange;

private:
    void TextChanged();
    int FMaxBytes;
    bool FUpdating = false;
};

class TCtlCarInfo : public QWidget, public IBaseView {
    Q_OBJECT
public:
    static constexpr int KCarInfoBytes = 80;
    static constexpr int KWorkshopInfoBytes = 70;
    static constexpr TColor KMarkColor = 0xFF00FF;
    static constexpr TColor KLockedMemoColor = 0xE3E3E3;

    explicit TCtlCarInfo(QWidget* Parent = nullptr);
    ~TCtlCarInfo() override;

    // The nozzle menu's values in mm (255 "Unknown", 0 "No nozzles", then 1.4 .. 3.5).
    static std::vector<double> NozzleSizes();

    // --- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override {}
    void UpdateControlSize(QWidget*) override {}
    void RetranslateUI() override {}
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override {}
    void UpdateUI(bool) override {}

    QWidget* FPanel;  // the panel a host takes over (PnlInfo)
    QWidget* PnlInfo;
    QLabel* LblEnginePowerCaption;
    QLineEdit* EdtEnginePower;
    QLabel* LblEnginePowerHPValue;
    QLabel* LblEngineCapacity;
    QLineEdit* EdtEngineCapacity;
    QLabel* LblNozzleSize;
    TAdvGlowButton* GwBNozzleSize;
    QLabel* LblProductionYear;
    QLineEdit* EdtProductionYear;
    QCheckBox* ChBConfEngineTurbo;
    QWidget* PnlWorkshopInfoStr;
    TByteLimitedMemo* MemCarInfoDetails;
    QLabel* LblCarDetailsRemaining;
    QWidget* PnlWorkshopInfoDetails;
    TByteLimitedMemo* MemWorkshopInfoDetails;
    QLabel* LbWorkshopDetailsRemaining;
    TAdvGlowButton* AdvGwBLoadWorkshopInfo;
    TAdvGlowButton* AdvGwBSaveWorkshopInfo;
    TAdvGlowButton* AdvGwBDeleteWorkshopInfo;
    TAdvGlowButton* AdvGwBShowWorkshopInfo;

private:
    void FormCreate();
    void MakeBindings();
    void BindMemo(TStringVariable* Variable, TByteLimitedMemo* Memo, QLabel* Remaining, QWidget* MarkPanel,
                  const std::function<bool()>& Filled);
    // A label or panel marked while its rule fails and the controller is unlocked.
    static void MarkLabel(QLabel* Label, bool Missing);
    static void MarkPanel(QWidget* Panel, bool Missing);
    static bool DeviceUnlocked();
    void PredefinedSettingsChanged();
};
