#pragma once
// The driver-panel configuration page: the dashboard switch that is fitted (model and gas-level
// sensor, with pictures), the gas-level LED thresholds and display method, the state-LED colour,
// the light threshold and dimming, the buzzer and the panel options; on the RGB models every LED
// colour, from a fixed schema or one by one through the colour dialog (Win.PageConfigDriverPanel.Rgb.cpp).
// While connected it shows the live LEDs and readings and runs the panel's device actions.
//
// The page binds its own controls at creation; every value is a UI-state variable of the main
// controller module, written to the controller by the pending writes. Colours stay TColor values
// (0x00BBGGRR) in the variables and become QColor only when painted. Main thread only.

#include "Lib.BaseView.h"
#include "Lib.Rtl.h"
#include "Modules.Types.h"

#include <QPointer>
#include <array>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QToolButton;
class TAdvGlowButton;
class TAdvPopupMenu;
class TAdvSmoothStatusIndicator;
class TModuleTarvo;
class TRWNotebook;
class TSelectedImage;
class TShape;
class TUIStateTarvo;
class TScrollHost;
class TVariable;
struct TVariableChange;

class TPageConfigDriverPanel : public TBaseView {
    Q_OBJECT
public:
    explicit TPageConfigDriverPanel(QObject* AOwner = nullptr, bool AutoCreateView = true);
    ~TPageConfigDriverPanel() override;

    // --- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper* AHelper) override;
    void UpdateControlColors() override;
    // The two debug status marks: squares centred in their panels.
    void UpdateControlSize(QWidget* AControl) override;
    void RetranslateUI() override {}
    void SetThreadOptions(bool) override {}
    // A malfunction cancels an open colour dialog; a schema change re-runs the LED outlines.
    void UpdateCyclicValues() override;
    // The debug controls follow the main module's debug flag.
    void UpdateGUIToHardware() override;
    void UpdateUI(bool) override {}

    QWidget* PnlPage() const { return FPnlPage; }

    // --- handlers (also what the tests press)
    void BtnSetAutoCalibrationModeClick(QObject* Sender);
    void BtnBuzzerTestClick(QObject* Sender);
    void ShpLedStateRedMouseDown();
    void ShpLedStateBlueMouseDown();
    void SpBConfPhotoDriverPanelClick();
    void SpBConfPhotoGasLevClick();
    void SelImgAtdLevLowClick();
    void SelImgAtdLevHighClick();
    void PopMnLedStateColorPopup(TAdvPopupMenu* Menu);
    void PopMnLedStateColorClick(int Tag);
    // The sensor menu's choice (the sensor's code).
    void GasLevelSensorChosen(int Sensor);
    void Ulvo7RgbBtnTestLedBrightClick();
    void Ulvo7RgbBtnTestLedDarkClick();
    // UserClick: the button itself was clicked (questions allowed, colours copied).
    void Ulvo7RgbSpBSelectAllLevelLedsClick(bool UserClick);
    // LED 0 .. 4 of the level bar.
    void Ulvo7RgbLblLedStateThresholdClick(int Led);
    void Ulvo7RgbLblLedStateColorClick();
    void Ulvo7RgbLblLedSwitchColorClick();
    // 1 "Standard bar", 2 "Full colors", 3 "Color line".
    void ImLLevelDisplaySchemaClick(int Schema);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildLayout();
    void BuildRgbPage(QWidget* Page);
    void BuildRgbOptions(QWidget* Tab);
    void BindControls();
    void BindRgb();
    TModuleTarvo* Tarvo() const;
    TUIStateTarvo* Ui() const;

    // The device-action operation of the buttons: refused (a beep) without authorisation.
    void DeviceDoAction(QObject* Sender, TTarvoDoAction Action);
    // Model layout: notebook pages, the dimming group and the "RGB Options" tab.
    void DriverPanelTypeChanged();
    void ShowLedStateColor();
    void UpdateDimmingFrames();
    void UpdateRgbStateShape();
    void RgbEditControlsChanged();
    void RgbTestButtonChanged(const TVariableChange& Change);
    // The outline of an RGB LED shape: the user's colour in the user schema, else the border variable.
    void RgbOutlineChanged(const TVariableChange& Change);
    void EditColor(TVariable* Variable, bool CopyToLevels);
    void CopyLevelColors(TColor Color);
    bool UserSchema() const;
    bool OffLine() const;

    // The page is taller than its area while the debug controls show below it.
    TScrollHost* ScbPage;
    int FDebugShown = -1;  // whether the debug controls show (-1: not yet set)
    QPointer<QWidget> FPnlPage;
    bool FUpdateAllLedStateShapePens = false;
    // At creation the stored link is applied without a question.
    bool FCreating = false;

    TAdvGlowButton* GwBDriverPanelType = nullptr;
    QToolButton* SpBConfPhotoDriverPanel = nullptr;
    TAdvGlowButton* GwBConfGasLevelSensor = nullptr;
    QToolButton* SpBConfPhotoGasLev = nullptr;
    TRWNotebook* NtBPanelConf = nullptr;
    TRWNotebook* NtBBuzzerConf = nullptr;
    TRWNotebook* NtBUlvo4LedStateThresholds = nullptr;
    QLabel* LblDriverPanelTypeUnknownValue = nullptr;
    QLabel* LblBuzzerTypeUnknownValue = nullptr;

    TAdvGlowButton* Ulvo4GwBLedStateColor = nullptr;
    TAdvGlowButton* Ulvo5GwBLedStateColor = nullptr;
    TAdvPopupMenu* PopMnLedStateColorUlvo4 = nullptr;
    TAdvPopupMenu* PopMnLedStateColorUlvo5 = nullptr;
    QCheckBox* Ulvo4ChBLedStateColorDisabled = nullptr;
    QCheckBox* Ulvo5ChBLedStateColorDisabled = nullptr;
    TAdvGlowButton* Ulvo4GwBlGasLevelDisplaySchema = nullptr;
    // Lit state shapes and their unlit twins: blue, red (square), white, orange (round).
    TShape* ShpLedStateBlue = nullptr;
    TShape* ShpLedStateRed = nullptr;
    TShape* ShpLedStateWhite = nullptr;
    TShape* ShpLedStateOrange = nullptr;
    std::array<TShape*, 4> FStateTwins{};
    std::array<TShape*, 4> FUlvo4Levels{};
    std::array<TShape*, 5> FUlvo5Levels{};
    // Threshold track bars, threshold 0 first: ".Default", ".Ulvo5", ".Ulvo7rgb" (four each) and
    // ".4Levels" (three).
    std::array<std::array<QSlider*, 4>, 3> FThresholds{};
    std::array<QSlider*, 3> FThresholds4Levels{};
    std::array<QLabel*, 15> FThresholdValues{};

    QSlider* TrBDarkAtdLevel = nullptr;
    TSelectedImage* SelImgAtdLevLow = nullptr;
    TSelectedImage* SelImgAtdLevHigh = nullptr;
    QWidget* PnlDimmingScale = nullptr;
    QSlider* TrBBrightScale = nullptr;
    QSlider* TrBDarkScale = nullptr;
    QLabel* PnlBrightScale = nullptr;
    QLabel* PnlDarkScale = nullptr;
    QWidget* PnlBrightScaleMode = nullptr;
    QWidget* PnlDarkScaleMode = nullptr;

    QSlider* TrBBuzzerVolume = nullptr;
    QSlider* TrBBuzzerPwm = nullptr;
    TAdvGlowButton* GwBBuzzerFrequency = nullptr;

    QTabWidget* GrBPanelConfOptions = nullptr;
    QWidget* TbSPanelConfRgbOptions = nullptr;
    QWidget* PnlDebugIndicators = nullptr;
    QWidget* PnlLinDebug = nullptr;
    TAdvSmoothStatusIndicator* StI12VlinPin = nullptr;
    TAdvSmoothStatusIndicator* StISensorsPullUp = nullptr;

    // --- RGB
    std::array<TShape*, 5> FRgbLevels{};      // LED 0 (reserve) .. 4, lit
    std::array<TShape*, 5> FRgbLevelTwins{};  // unlit
    TShape* Ulvo7RgbShpLedStateColor = nullptr;
    TShape* Ulvo7RgbShpLedStateColorEmpty = nullptr;
    TShape* Ulvo7RgbShpLedSwitchColor = nullptr;
    TShape* Ulvo7RgbShpLedSwitchColorEmpty = nullptr;
    std::array<QLabel*, 5> FRgbLevelLabels{};
    QLabel* Ulvo7RgbLblLedStateColor = nullptr;
    QLabel* Ulvo7RgbLblLedSwitchColor = nullptr;
    QToolButton* Ulvo7RgbSpBSelectAllLevelLeds = nullptr;
    QWidget* Ulvo7rgbPnlSelectAllLevelsLeds = nullptr;
    std::array<QFrame*, 3> FBevels{};
    QLabel* Ulvo7RgbLblMalfunction = nullptr;
    TAdvGlowButton* Ulvo7RgbGwBColorSchema = nullptr;
    TAdvGlowButton* Ulvo7RgbGwBMalfunctionColor = nullptr;
    QPushButton* Ulvo7RgbBtnTestLedBright = nullptr;
    QPushButton* Ulvo7RgbBtnTestLedDark = nullptr;
    QPushButton* Ulvo7RgbBtnSetAutoCalibrationMode = nullptr;
    QCheckBox* ChBPanelLedRAlwaysOn = nullptr;
    QCheckBox* ChBPanelLedRuseG1color = nullptr;
    std::array<QRadioButton*, 3> FLevelDisplaySchemas{};
};
