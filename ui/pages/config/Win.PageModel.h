#pragma once
// The Model page: the model chart (Win.CtlModelChart) and, in a column at its right, the whole-curve
// adjustments (move and tilt), the idle model's two points, the working pressure, the chart's
// visible range and the options menu. While it is active the page takes the application's editing
// keys for the chart (IShortCutTarget) and asks the polling thread for the map readings.
//
// Variable notifications only set the two update flags; the next main tick (UpdateCyclicValues)
// draws once. Leaving the page with an unwritten change (on-line, "Automatic model save" off)
// writes it through the controller's model Write. Several pages may exist at once (top view of the
// model split page, sub-view of the map split page); they share the UI-state variables. Main thread
// only.

#include "AdvKeys.h"
#include "Lib.BaseView.h"
#include "Lib.ControlRtti.h"

#include <QPointer>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;
class TAdvGlowButton;
class TAdvPopupMenu;
class TCtlModelChart;
class TMessageParams;
class TModuleTarvo;
class TUIStateTarvo;
class TUpDown;
class TVariable;

class TPageModel : public TBaseView, public IShortCutTarget {
    Q_OBJECT
public:
    explicit TPageModel(QObject* AOwner = nullptr, bool AutoCreateView = true);
    ~TPageModel() override;

    TCtlModelChart* CtlModel() const { return FCtlModel; }
    bool UpdateModelRequired() const { return FUpdateModelRequired; }
    bool UpdateModelRefreshPoints() const { return FUpdateModelRefreshPoints; }
    template <class T>
    T* Ctl(const char* Name) const {
        return findChild<T*>(QLatin1String(Name));
    }

    // --- IBaseView
    void InitDependencies() override;
    void CleanDependencies() override;
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget* AControl) override;
    void RetranslateUI() override;
    void SetThreadOptions(bool ViewActive) override;
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override {}
    void UpdateUI(bool ViewActive) override;

    // --- IShortCutTarget: the key goes to the chart while the page is active.
    bool OnAppShortCut(QKeyEvent* Event) override;

    void UpdateModel(bool RefreshPoints);
    // Move (+-0.1 ms, +-1 ms with Shift) and tilt (x1.01, 1.1 with Shift, 1.3 with Shift and Ctrl)
    // of every used point; tilt keeps point 0. Refused with a beep without AuthorizedOfflineAction.
    void UpDModelMoveClick(QObject* Sender, TUDBtnType Button);
    void UpDModelTiltClick(QObject* Sender, TUDBtnType Button);
    // The chart's width from the track bar: the scroll box's width x maximum / position.
    void TrBModelChartMaxXChange();

private:
    void CreateControls();
    void BindVariables();
    void SetUpdateFlags(bool RefreshPoints);
    void IdlePointClick(int Point, bool Tb);
    void UpdateVerificationEnabling();
    void OnModelMessage(const TMessageParams& Params);
    TShiftState ClickShiftState() const;

    TModuleTarvo* FTarvo = nullptr;
    TUIStateTarvo* FUi = nullptr;
    TCtlModelChart* FCtlModel = nullptr;
    QWidget* PnlPage = nullptr;
    QWidget* PnlModel = nullptr;
    QWidget* PnlControls = nullptr;
    QWidget* PnlModelCalibration = nullptr;
    QWidget* PnlIdleModel = nullptr;
    TAdvGlowButton* AdvGwBModelOptions = nullptr;
    TAdvGlowButton* GwBConfWorkingPressure = nullptr;
    TAdvPopupMenu* PopMnModel = nullptr;
    QAction* MnIAutoVer = nullptr;
    QLineEdit* EdtModelTilt = nullptr;
    QLineEdit* EdtModelMove = nullptr;
    QLabel* LblModelMoveText = nullptr;
    TUpDown* UpDModelTilt = nullptr;
    TUpDown* UpDModelMove = nullptr;
    QCheckBox* ChBIdleModelActive = nullptr;
    QSlider* TrBModelChartMaxX = nullptr;
    bool FUpdateModelRequired = false;
    bool FUpdateModelRefreshPoints = false;
    bool FSubscribed = false;
    // The shift state of the key that runs move or tilt; a click reads the keyboard.
    std::optional<TShiftState> FKeyShift;
};
