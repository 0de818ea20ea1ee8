#pragma once
// "Cylinders breaker": the mechanic switches single cylinders of the gas system off from the PC to
// check the wiring against the petrol injectors, while watching the car's own engine controller
// through OBD (its trouble codes and check-engine lamp).
//
// TDlgBreakerBase is what this dialog and the In/Out breaker share: a second status panel (made
// through the view switcher, owned by the dialog, its switch strip shown in MainPanelSwitch), the
// OBD trouble-code and connection groups, the hidden short-cut menu MnuDialog, the polling options
// it asks for while active and the rule "usable only on petrol or in ignition while connected".
// Made anew by the controller's modal dialog service on each opening and freed after closing.
// Main thread only.

#include "Lib.Interfaces.h"
#include "Lib.Rtl.h"
#include "Modules.Types.h"

#include <QDialog>
#include <cstdint>
#include <functional>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class TAdvGlowButton;
class TAdvGroupBox;
class TAdvSmoothMultiStatusIndicator;
class TCtlStatusPanel;
class TResizeInfo;
class TImageList;
class TModuleEmul;
class TModuleOBD;
class TModuleTarvo;
class TOrvexController;
class TSelectedImage;
struct TVariableChange;

class TDlgBreakerBase : public QDialog, public IBaseView {
    Q_OBJECT
public:
    // Category is the dialog's name, the category of its bindings. Controller is used for the
    // dialog's lifetime; ActionList (may be nullptr) lends the main window's actions to the buttons
    // and the hidden short-cut menu.
    TDlgBreakerBase(const QString& Category, TOrvexController* Controller, QObject* ActionList,
                    QWidget* Parent);
    ~TDlgBreakerBase() override;

    // The error text of a tick of the automatic reading refused in OBD slave listen mode.
    static QString SlaveListenRefusal();
    // The main module is a slave controller and OBD listens as a slave.
    bool SlaveListenMode() const;
    // A state group may be used: not in application mode, or on petrol or in ignition.
    bool StateGroupAllowed() const;

    // --- IBaseView (the shared parts)
    void InitDependencies() override {}
    void CleanDependencies() override {}
    // The embedded status strip lays itself out: the dialog's resize helper leaves it alone.
    void PrepareControls(TResizeHelper* AHelper) override;
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget*) override {}
    void RetranslateUI() override;
    // Active: the automatic reading by the check box, then the dialog's own option; inactive: both
    // released.
    void SetThreadOptions(bool ViewActive) override;
    void UpdateCyclicValues() override;
    void UpdateUI(bool ViewActive) override;

    TCtlStatusPanel* CtlPanel() const { return FCtlPanel; }

    // Scales the dialog's contents when the user resizes it, from the layout of its first show.
    TResizeHelper* ResizeHelperDlg;
    QWidget* PnlDialog;
    QGroupBox* GrBGasEcuStatus;
    QWidget* MainPanelSwitch;
    TAdvGroupBox* AdvGrBTroubleCodes;
    QPlainTextEdit* MemOBDTroubles;
    QLabel* LblOBDStatusTrouble;
    QLabel* LblOBDStatusPending;
    QLabel* LblOBDStatusClear;
    QWidget* PnlOBDCheckEngineBlack;
    TSelectedImage* SelImgOBDCheckEngine;
    QCheckBox* ChBAutoReadErrors;
    TAdvGroupBox* AdvGrBOBD;
    QLineEdit* EdtOBDStatus;
    QWidget* PnlBreakerNoOBD;
    QCheckBox* ChBBreakerNoOBD;
    QMenuBar* MnuDialog;
    QAction* MnIDialogClose;

protected:
    // The polling option of the dialog itself.
    virtual TTimerThreadOption DialogOption() const = 0;
    // Once per closing, before the dialog hides: what the dialog puts back.
    virtual void FormClose() {}
    // Re-evaluates the dialog's state groups (the hidden OBD option changed).
    virtual void BreakerNoOBDChanged() {}

    // The group enabled by StateGroupAllowed, otherwise disabled with the availability hint.
    void ApplyStateGroup(QWidget* Group);
    // Binds Group to the system state and the OBD main action by ApplyStateGroup.
    void BindStateGroup(QWidget* Group);
    void ChBAutoReadErrorsClick();
    // A group box of the form with its caption.
    TAdvGroupBox* Group(QWidget* Parent, const char* Name, const QString& Caption, const QRect& Bounds);
    QLabel* Label(QWidget* Parent, const char* Name, const QString& Caption, const QRect& Bounds);
    // A button running the main window's action of that name.
    TAdvGlowButton* ActionButton(QWidget* Parent, const char* Action, const QRect& Bounds);

    void showEvent(QShowEvent* Event) override;
    void done(int Result) override;

    QString FCategory;
    TOrvexController* FController;
    QObject* FActionList;
    TModuleTarvo* FTarvo = nullptr;
    TModuleOBD* FObd = nullptr;
    TModuleEmul* FEmul = nullptr;

private:
    void BuildSharedForm();
    void BindShared();
    void CheckEngineChanged(const TVariableChange& Change);
    void FormShow();
    void ResizeHelperDlgAfterResize();
    void ResizeHelperDlgUpdateControlLocation(TResizeInfo* Info);

    TCtlStatusPanel* FCtlPanel = nullptr;
    TImageList* FCheckEngineImages = nullptr;
    bool FClosed = false;
};

class TDlgBreaker : public TDlgBreakerBase {
    Q_OBJECT
public:
    TDlgBreaker(TOrvexController* Controller, QObject* ActionList, QWidget* Parent = nullptr);
    ~TDlgBreaker() override;

    // Indicator N (1 .. 8): "N" while the cylinder is broken, else "N: P".
    static QString IndicatorCaption(int Number, bool Broken);

    // A click on cylinder N's indicator (1 .. 8).
    void BreakerClick(int Number);
    // Sends Mask to the controller with the timers stopped and the hourglass shown, both put back
    // on every path; keeps the answer's result byte. True when the controller took it.
    bool SendMask(std::uint8_t Mask);
    std::uint8_t LastBreakerRes() const { return FLastBreakerRes; }
    TAdvSmoothMultiStatusIndicator* Indicator(int Number) const { return FIndicators[Number - 1]; }

    void UpdateGUIToHardware() override;
    void UpdateCyclicValues() override;

    TAdvGroupBox* GrBBreaker;
    TAdvGroupBox* AdvGrBEcn;
    QCheckBox* ChBEmulForceEcn;
    QWidget* PnlBreakerDebug;
    QLabel* LblLastBreakerResult;
    QCheckBox* ChBRelayPin;

protected:
    TTimerThreadOption DialogOption() const override { return optCylinderBreaker; }
    void FormClose() override;
    void BreakerNoOBDChanged() override;

private:
    void BuildForm();
    void Bind();

    TAdvSmoothMultiStatusIndicator* FIndicators[8] = {};
    QCheckBox* FEmulTrans[8] = {};
    std::uint8_t FLastBreakerRes = 0;
};
