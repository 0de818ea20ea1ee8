#pragma once
// TPageCorrsMap: the page of the twelve correction maps of the main controller module: one
// notebook tab per map with its grid control, a row of map buttons that select the tab and an
// "Options" drop-down (preferences, reading maps from files, copying settings and ranges between
// maps, transposing, markers). Map 8 (the gas angle offset) lives on the DI angle page and is never
// shown here. The page is the controller's short-cut target while it is active: keys go to the
// current map's grid. Named messages select a map ("MAP_CORRS_GAS", "MAP_ADDING_PETROL",
// "MAP_CORRS_1" .. "MAP_CORRS_12"). Main thread only.

#include "Lib.BaseView.h"
#include "Lib.Interfaces.h"
#include "Lib.Rtl.h"

#include <array>

class QAction;
class QMenu;
class TAdvGlowButton;
class TAdvPopupMenu;
class TCtlCorrsMap;
class TMapCorrs;
class TMessageParams;
class TRWNotebook;
struct TVariableChange;

struct TCorrTabInfo {
    TAdvGlowButton* Button = nullptr;
    QWidget* PnlBack = nullptr;
    TMapCorrs* MapCorrs = nullptr;
    TCtlCorrsMap* CtlCorrs = nullptr;
};
using TCorrTabInfoArray = std::array<TCorrTabInfo, 12>;

class TPageCorrsMap : public TBaseView, public IShortCutTarget {
    Q_OBJECT
public:
    explicit TPageCorrsMap(QObject* AOwner = nullptr, bool AutoCreateView = true);
    ~TPageCorrsMap() override;

    // --- IBaseView
    void InitDependencies() override;
    void CleanDependencies() override;
    void PrepareControls(TResizeHelper* AHelper) override;
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget* AControl) override;
    void RetranslateUI() override;
    void SetThreadOptions(bool ViewActive) override;
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override;
    void UpdateUI(bool ViewActive) override;

    // --- IShortCutTarget
    bool OnAppShortCut(QKeyEvent* Event) override;

    // The current map, 1..12 (the notebook's page index).
    int CurrentMap() const;
    void SelectMap(int Map);
    TCtlCorrsMap* Control(int Map) const { return FTabs[std::size_t(Map - 1)].CtlCorrs; }
    TAdvGlowButton* Button(int Map) const { return FTabs[std::size_t(Map - 1)].Button; }
    TAdvGlowButton* OptionsButton() const { return AdvGwBMapCorrsOptions; }
    TAdvPopupMenu* OptionsMenu() const { return PopMnMapCorrsOptions; }
    // The colour a map button takes (algorithm of the button colours), for the current state.
    TColor ButtonColor(int Map) const;

    // Copies from the current map to Target (1..12), each after its question; ranges refused
    // with the error when the target lacks a range type.
    void CopySettingsToMap(int Target);
    void CopyRangesToMap(int Target);
    void TransformCurrentMap();
    // A map-selecting message by name.
    void SelectMapByMessage(const QString& Name);
    // The keys of the current map, as OnAppShortCut hands them on.
    void CorrsMapKeyDown(quint16& Key, quint8 Shift);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildTabs();
    void BuildOptionsMenu();
    // A page change: the updates below, then the active views (the polling options).
    void PageChanged();
    void PageChangeUpdates();
    void UpdateTabColors();
    void UpdateCaptionsAndHints();
    void UpdateAvailability();
    void UpdateOptionsFont();
    void UpdateOptionsEnabled();
    void UpdateOptionsVisible();
    void UpdateEzpRef();
    void UpdateMap5Settings();
    void OptionsPopup();
    void OnMessage(const TMessageParams& Params);

    QWidget* PnlPage;
    QWidget* PnlMapCorrs;
    QWidget* PnlMapButtons;
    TRWNotebook* NtBMaps;
    TAdvGlowButton* AdvGwBMapCorrsOptions;
    TAdvPopupMenu* PopMnMapCorrsOptions;
    QMenu* FCopySettingsMenu = nullptr;
    std::array<QAction*, 12> FCopySettingsItems{};
    std::array<QAction*, 12> FCopyRangesItems{};
    QAction* FCopySelection = nullptr;
    QAction* FPasteSelection = nullptr;
    TCorrTabInfoArray FTabs{};
    bool FUpdateTabColorsRequired = true;
    bool FBuilding = false;
};
