#pragma once
// The OBD trouble-codes page: the car's recorded and pending codes and the freeze frame as the OBD
// module's polling step writes them up, the count of codes, the freeze frame's presence, the
// check-engine lamp with the distance driven with it on, the progress of the last reading or
// clearing, "Read" and "Clear" (the controller's actions) and "Auto", which lets the polling
// thread read all codes by itself while the page is shown (never stored, unchecked at start).
// Main thread only; the two texts are taken from the module under its own lock.

#include "Lib.BaseView.h"

#include <QPointer>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class TAdvGlowButton;
class TModuleOBD;
struct TVariableChange;

class TPageObdTroubleCodes : public TBaseView {
    Q_OBJECT
public:
    explicit TPageObdTroubleCodes(QObject* AOwner = nullptr, bool AutoCreateView = true);
    ~TPageObdTroubleCodes() override;

    // --- IBaseView
    void InitDependencies() override;
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget*) override {}
    // The module rebuilds both texts in the new language in its next polling step.
    void RetranslateUI() override;
    // optOBDAutoReadErrors while active with "Auto" checked; removed otherwise.
    void SetThreadOptions(bool ViewActive) override;
    // Each memo takes the module's text only when the module made a new one.
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override {}
    // Becoming active forgets a finished reading or clearing, so its result no longer shows.
    void UpdateUI(bool ViewActive) override;

    QWidget* PnlPage() const { return FPnlPage; }

private:
    void BindControls();
    void TroubleNumChanged(const TVariableChange& Change);
    void FreezeInfoChanged(const TVariableChange& Change);
    void CheckEngineChanged(const TVariableChange& Change);
    void ChBAutoReadErrorsClick();
    TModuleOBD* Module() const;

    QPointer<QWidget> FPnlPage;
    QPlainTextEdit* MemOBDTroubles;
    QPlainTextEdit* MemOBDFreeze;
    QLabel* PnlOBDTroubleNum;
    QLabel* PnlOBDFreezeInfo;
    QLabel* SelImgOBDCheckEngine;
    QWidget* PnlOBDCheckEngine;
    QLabel* PnlOBDCheckEngineDistance;
    QCheckBox* ChBOBDCheckEngineDistance;
    QLabel* LblOBDStatusTrouble;
    QLabel* LblOBDStatusPending;
    QLabel* LblOBDStatusFreeze;
    QLabel* LblOBDStatusClear;
    TAdvGlowButton* BtBOBDReadErrors;
    TAdvGlowButton* BtBOBDClearErrors;
    QCheckBox* ChBAutoReadErrors;
    // The module's texts as last copied into the memos.
    QString FTroublesCopied;
    QString FFreezeCopied;
    // The page as the last UpdateUI left it.
    bool FShownActive = false;
};
