#pragma once
// "Correction for another injections in the cycle": the tool window in which the user adjusts,
// while looking at the model, map, correction or DI angle page, the multiplier and offset the gas
// controller applies to the second to sixth petrol injection of a cycle, with the spike width and
// (in the DI module's debug mode) the injection-time check. Its controls carry the DI engine's
// names, so the event engine gives them the engine's bindings and handlers; every view operation
// goes to the engines through the window's wrapper.
//
// One instance at most (Instance). It stays open over those five pages, hides on any other and
// comes back on them; it closes itself when the controller has no direct injection. Its check
// action opens and closes it and is unchecked when it goes. Main thread only.

#include "Lib.Interfaces.h"
#include "Win.DlgToolWindow.h"

class QFrame;

class TDlgDISubstTimeCorr : public TDlgToolWindow, public IBaseView {
    Q_OBJECT
public:
    // Made through the view switcher (CreateView), which registers it as an active view.
    explicit TDlgDISubstTimeCorr(QWidget* AOwner = nullptr);
    ~TDlgDISubstTimeCorr() override;

    // The toggle: closes the open window of Activator, or makes one, centres it on MainForm (the
    // screen's centre without one) and shows it.
    static void ShowToolWindow(QObject* Activator, QWidget* MainForm);
    static TDlgDISubstTimeCorr* Instance() { return FInstance; }

    TToolWindowType GetWindowType() const override { return TWT_MULTI_PAGE; }
    TToolWindowChangeViewAction GetChangeViewAction() const override { return TWCVA_HIDE_RESTORE; }
    bool CanShowForPage(const QString& PageName) const override;

    // --- IBaseView: to the engines through the wrapper, except where said.
    void InitDependencies() override;
    void CleanDependencies() override;
    void PrepareControls(TResizeHelper* AHelper) override;
    // PnlDialog in the style's dialog colour, then the engines.
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget* AControl) override;
    void RetranslateUI() override;
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override;
    // Without direct injection the window closes itself.
    void UpdateGUIToHardware() override;
    void UpdateUI(bool) override {}

    QFrame* PnlDialog;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    IBaseView* Wrapper();

    static TDlgDISubstTimeCorr* FInstance;
    bool FClosing = false;
};
