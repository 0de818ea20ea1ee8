#pragma once
// The software warnings with what a click on each does: the 34 show handlers (each explains its
// problem with the values behind it and offers the page that fixes it, some a one-click repair)
// and the debug popup that raises any warning. The form controller makes the one instance when
// the main form registers. Main thread only.
//
// A handler answers true when it opened a page or acted on the answer (the warnings panel then
// closes its popup). A custom question's extra button (id 100) acts inside the dialog, which then
// closes and the question answers false.

#include "Lib.Warnings.h"

class TAdvPopupMenu;
class TOrvexControllerVcl;

class TWarningsVcl : public TWarnings {
    Q_OBJECT
public:
    TWarningsVcl(TOrvexManager* AManager, TOrvexControllerVcl* AController, QObject* AOwner = nullptr);
    ~TWarningsVcl() override;

    // One item per warning (caption, tag = index) at the mouse cursor; an item executes its
    // warning, present or not.
    void DebugPopup();
    TAdvPopupMenu* DebugPopupMenu() const { return FDebugPopup; }

    // The 34 show handlers, in the warnings' order.
    bool ShowOneBankAssigned();
    bool ShowTwoBanksAssigned();
    bool ShowStandardOnTwoBanks();
    bool ShowBanksNotEqual();
    bool ShowWrongOBDController();
    bool ShowTwoAdaptations();
    bool ShowDISmallPetrolTime();
    bool ShowDIPressureSensTooHigh();
    bool ShowDIPressureSensTooLow();
    bool ShowPsysCorrNotZero();
    bool ShowStandardOnHemi();
    bool ShowIncorrectGasTab();
    bool ShowIncorrectPairsTab();
    bool ShowInvalidGasAngleDelay();
    bool ShowInvalidGasAngleOffsetMap();
    bool ShowRefAngleOffsetNotMatchGasTab();
    bool ShowUnsupportedIgnitionSequence();
    bool ShowIncorrectIgnitionSequence();
    bool ShowSuspiciousBankAssignment();
    bool ShowTengPidOrAllowDisabled();
    bool ShowOBDDisconnected();
    bool ShowInvalid12Vign();
    bool ShowObdRailPressPidOrAllowDisabled();
    bool ShowAnalogInput1HigherThanOutput();
    bool ShowEzpInputDiffersFromNominal();
    bool ShowIgnitionSeqNotDetected();
    bool ShowErrorsActions();
    bool ShowSuggestedAutoRetDisabled();
    bool ShowSoftwareUpdateAvailable();
    bool ShowWrongMapCorrsSettings();
    bool ShowFirmwareUpdateAvailable();
    bool ShowNoEzpCorrection();
    bool ShowEzpCorrectionButNoEzp();
    bool ShowManyObdControllers();

    // The occurrence line's time: the system's long time format.
    static QString OccuranceTime(const TWarningValueTimeInfo& Info);

private:
    bool Ask(const QString& Text);
    bool AskCustom(const QString& Text, const char* Button, const std::function<void()>& OnExtra);
    // The action of the controller's list: queued after the current event, or run at once; a
    // warning beep when it may not run.
    void OpenLater(const char* ActionName);
    void Run(const char* ActionName);
    QString StandardStrategyText(const char* Detected) const;

    TOrvexControllerVcl* FControllerVcl;
    TAdvPopupMenu* FDebugPopup;  // owned
};
