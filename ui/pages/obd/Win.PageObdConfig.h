#pragma once
// The OBD configuration page: which engine controller the gas controller's OBD link is connected
// to (OBD type, ISO key bytes, address, PID count, whether the fuel trims are there), the up to
// three controllers it detected on the bus with "Connect only to this OBD controller", the stored
// choice of one controller, how fuel trims are read (corrections type, inverted) and loading only
// the OBD settings from a settings file. Everything comes from the OBD module's UI state through
// bindings; the page requests no polled readings. Main thread only.

#include "Lib.BaseView.h"

#include <QPointer>
#include <array>

class QCheckBox;
class QLabel;
class TAdvGlowButton;
class TAdvSmoothPanel;
class TModuleOBD;
struct TVariableChange;

class TPageObdConfig : public TBaseView {
    Q_OBJECT
public:
    explicit TPageObdConfig(QObject* AOwner = nullptr, bool AutoCreateView = true);
    ~TPageObdConfig() override;

    // --- IBaseView
    void InitDependencies() override;
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override;
    // The info buttons take the small picture below 32 pixels; the second instruction line sits
    // 3 pixels below the first.
    void UpdateControlSize(QWidget* AControl) override;
    void RetranslateUI() override {}
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override {}
    void UpdateGUIToHardware() override {}
    void UpdateUI(bool) override {}

    QWidget* PnlPage() const { return FPnlPage; }

    // The controller's whole information again, in the fixed order: connected controller, the
    // check box's enabling, the detected controllers, the highlight of the connected one.
    void RefreshObdInfo();
    // "Connect only to this OBD controller" of detected controller N (0..2): with the link
    // connected the controller is chosen, the choice panel flashes and the link reconnects;
    // otherwise only the warning beep.
    void SetConnectOnlyToClick(int N);

private:
    void BindControls();
    void PidsCountChanged(const TVariableChange& Change);
    // Available: the label in its parent's colour, no hint, a green frame; otherwise red with the
    // hint why (the wrong-controller line only for the connected one).
    void ShowTrimsState(QLabel* Label, TAdvSmoothPanel* Frame, bool Available, bool ConnectedController);
    void ChBConnectOnlyToSelectedControllerClick();
    TModuleOBD* Module() const;

    QPointer<QWidget> FPnlPage;
    QLabel* LblConnectedControllerTypeValue;
    TAdvSmoothPanel* AdvSmPnlConnectedControllerKeywords;
    QLabel* LblConnectedControllerKeywordsValueKW1;
    TAdvSmoothPanel* AdvSmPnlConnectedControllerBorder;
    QLabel* LblConnectedControllerAddressValue;
    QLabel* LblConnectedControllerPidsValue;
    QLabel* LblDetectedControllersCountValue;
    std::array<TAdvSmoothPanel*, 3> DetectedBorders{};
    std::array<QLabel*, 3> DetectedAddresses{};
    std::array<QLabel*, 3> DetectedPids{};
    std::array<TAdvGlowButton*, 3> ConnectOnlyTo{};
    std::array<TAdvGlowButton*, 4> InfoButtons{};
    TAdvGlowButton* AdvGwBPictureLarge;
    TAdvGlowButton* AdvGwBPictureSmall;
    TAdvSmoothPanel* AdvSmPnlConnectOnlyToSelectedNotify;
    QLabel* LblConnectToSelectedInstruction;
    QLabel* LblConnectToSelectedInstruction2;
    QCheckBox* ChBConnectOnlyToSelectedController;
    TAdvGlowButton* GwBOBDCorrectionsType;
    QCheckBox* ChBOBDCorrectionsInverted;
    TAdvGlowButton* AdvGwBReadConfigFromFile;
};
