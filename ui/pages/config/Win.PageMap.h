#pragma once
// The map page: the collected petrol and gas maps (TCtlMapChart) with the collection settings
// beside them: the RPM range of collection, the accuracy (5 .. 25), rotating collection and the
// options menu of the chart. Several instances live at once (the top view of the map split page
// and a sub-view of other split pages); they share the main module's UI-state variables. A change
// of any map point only asks for a redraw; the next tick draws once. Main thread only.

#include "Lib.BaseView.h"
#include "Lib.Interfaces.h"

#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class TAdvGlowButton;
class TAdvGroupBox;
class TCtlMapChart;
class TMessageParams;
struct TVariableChange;

class TPageMap : public TBaseView, public IShortCutTarget {
    Q_OBJECT
public:
    explicit TPageMap(QObject* AOwner = nullptr, bool AutoCreateView = true);
    ~TPageMap() override;

    // --- IBaseView
    void InitDependencies() override;
    void CleanDependencies() override;
    void PrepareControls(TResizeHelper* AHelper) override;
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget* AControl) override;
    void RetranslateUI() override {}
    void SetThreadOptions(bool ViewActive) override;
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override;
    void UpdateUI(bool ViewActive) override;

    // --- IShortCutTarget: the page takes no keys.
    bool OnAppShortCut(QKeyEvent*) override { return false; }

    // The chart's DrawMapChart, then with WithAutoVerify its verification state.
    void UpdateMap(bool WithAutoVerify);
    TCtlMapChart* CtlMap() const { return FCtlMap; }
    // The two RPM limits' choices (rpm).
    static const std::vector<double>& MinRpmValues();
    static const std::vector<double>& MaxRpmValues();
    // The menu handlers of the two RPM limits (the chosen value in rpm).
    void MinRpmChosen(double Value);
    void MaxRpmChosen(double Value);

    QWidget* PnlMap = nullptr;
    QWidget* PnlControls = nullptr;
    TAdvGroupBox* GrBMapRpmRange = nullptr;
    TAdvGlowButton* GwBMinRpmForMap = nullptr;
    TAdvGlowButton* GwBMaxRpmForMap = nullptr;
    QSlider* TrBConfCollectingMapPointsAccuracy = nullptr;
    QPushButton* BtnConfCollMapPointAccuracyLess = nullptr;
    QPushButton* BtnConfCollMapPointAccuracyMore = nullptr;
    QLabel* LblMapPointAccuracyValue = nullptr;
    TAdvGlowButton* AdvGwBMapOptions = nullptr;
    QCheckBox* ChBRotatingMaps = nullptr;
    QLabel* PnlWarningOBD = nullptr;
    QMenu* PopMnMap = nullptr;
    QAction* MnIBlockPetrol = nullptr;
    QAction* MnILimitPcol = nullptr;
    QAction* MnIRotatingMaps = nullptr;
    QAction* MnIMapsOnlyInCL = nullptr;
    QAction* MnIShowBaseMaps = nullptr;
    QAction* MnIShowMapFuelPress = nullptr;
    QAction* MnIShowMapEmulPress = nullptr;
    QAction* MnIShowMapInput3 = nullptr;
    QAction* MnIReadAllParams = nullptr;
    QAction* MnIShowRpmMaps = nullptr;
    QAction* MnIAutoVer = nullptr;

private:
    void BuildOptionsMenu();
    void PopMnMapPopup();
    void MapPointChanged(const TVariableChange& Change);
    void ClearMap(const TMessageParams& Params);
    void MapsOnlyInClosedLoopClick();
    bool AnyOptionActive() const;

    TCtlMapChart* FCtlMap = nullptr;
    bool FUpdateMapRequired = false;
    bool FSubscribed = false;
    bool FShortCutRegistered = false;
};
