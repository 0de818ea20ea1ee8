#pragma once
// The direct-injection angle page: the gas injection angle offset, either four speed points with
// their angles or the angle-offset correction map (map 8). Everything but the map is the DI
// engine's, wired by name; the page adds the map's grid control on the notebook's advanced page,
// an "Options" drop-down for it and, while the map is in use, the keyboard routing to its grid.
// The map never follows the working point (no auto jump). Main thread only.

#include "Lib.Interfaces.h"
#include "Win.EngineDrivenPage.h"

#include <array>

class QAction;
class QLabel;
class QMenu;
class TAdvGlowButton;
class TAdvPopupMenu;
class TCtlCorrsMap;
class TMapCorrs;
class TMessageParams;
class TModuleTarvo;

class TPageDIAngle : public TEngineDrivenPage, public IShortCutTarget {
    Q_OBJECT
public:
    explicit TPageDIAngle(QObject* AOwner = nullptr, bool AutoCreateView = true);
    ~TPageDIAngle() override;
    // The DI engine's angle controls, arranged to leave the map its room.
    static void BuildPageLayout(QWidget* Parent);

    // --- IBaseView: the wrapper's part, then the page's
    void InitDependencies() override;
    void CleanDependencies() override;
    void PrepareControls(TResizeHelper* AHelper) override;
    void UpdateControlSize(QWidget* AControl) override;
    void RetranslateUI() override;
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override;

    // --- IShortCutTarget: keys go to the map's grid while the page is active and the map in use.
    bool OnAppShortCut(QKeyEvent* Event) override;

    TCtlCorrsMap* AngleMap() const { return FCtlAngleMap; }
    TAdvGlowButton* OptionsButton() const { return AdvGwBMapCorrsOptions; }
    TAdvPopupMenu* OptionsMenu() const { return PopMnMapCorrsOptions; }
    // Copies map 8's range types and break-points to Target (1..12 but 8) after the question; the
    // error and nothing copied when the target lacks one of the range types.
    void CopyRangesToMap(int Target);
    // Transposes map 8.
    void TransformMap();

private:
    void BuildOptionsMenu();
    void UpdateOptionsVisible();
    void UpdateOptionsFont(const TMessageParams& Params);
    TModuleTarvo* Tarvo() const;
    TMapCorrs* Map(int Number) const;

    TCtlCorrsMap* FCtlAngleMap = nullptr;
    QLabel* PnlAngleMap = nullptr;
    QWidget* PnlMapCorrsOptions = nullptr;
    TAdvGlowButton* AdvGwBMapCorrsOptions = nullptr;
    TAdvPopupMenu* PopMnMapCorrsOptions = nullptr;
    QAction* MnICopyRangesToMap11 = nullptr;
    QAction* MnICopyRangesToMap12 = nullptr;
};
