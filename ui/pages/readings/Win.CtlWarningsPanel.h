#pragma once
// The warnings side panel: a red button "Warnings: n" under the readings that blinks while software
// warnings are pending and opens them as tiles in a pop-up; a tile runs its warning's show handler.
// With no pending warning the panel's container (the main window's PnlWarningsClient, which
// receives PnlControl) is hidden.
//
// The start-up makes the one instance through the view switcher; it reads the controller's warnings
// model (or the one it is given). UpdateCyclicValues (the main tick) compares what each warning
// would display with what the last update saw, blinks the button on the program's 64-bit clock and
// rebuilds the tiles when something changed. Main thread only.

#include "Lib.Interfaces.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <vector>

class TAdvGlowButton;
class TAdvSmoothPopup;
class TAdvSmoothTileList;
class TWarnings;

class TCtlWarningsPanel : public QWidget, public IBaseView {
    Q_OBJECT
public:
    // The blink's half period and the height of one tile's row.
    static constexpr std::uint64_t BlinkMs = 500;
    static constexpr int TileRowHeight = 60;

    // AWarnings nullptr: the controller's warnings model.
    explicit TCtlWarningsPanel(TWarnings* AWarnings = nullptr, QWidget* Parent = nullptr);
    ~TCtlWarningsPanel() override;

    QWidget* PnlControl() const { return FPanel; }
    TAdvGlowButton* AdvGwBWarnings() const { return FAdvGwBWarnings; }
    TAdvSmoothTileList* AdvSmTileListWarnings() const { return FAdvSmTileListWarnings; }
    TAdvSmoothPopup* AdvSmPopMnWarnings() const { return FAdvSmPopMnWarnings; }
    // The picture of the warnings image list the button shows now.
    int ImageIndex() const { return FImageIndex; }

    // Set: the container is hidden at once and stays hidden; cleared: the next update shows it.
    bool ForceHide() const { return FForceHide; }
    void SetForceHide(bool Value);

    // --- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override {}
    void UpdateControlSize(QWidget*) override {}
    void RetranslateUI() override {}
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override {}
    void UpdateUI(bool) override {}

    void AdvGwBWarningsClick();
    // One tile per displayable warning (text its caption, tag its index); an open pop-up follows
    // a change of the tile count.
    void RebuildTiles();
    void OpenPopup();
    void TileClick(int Index);

private:
    void ShowPicture(int Index);

    TWarnings* FWarnings;
    // The content the main window moves into its container; its parent is that container.
    QPointer<QWidget> FPanel;
    TAdvGlowButton* FAdvGwBWarnings;
    TAdvSmoothTileList* FAdvSmTileListWarnings;
    TAdvSmoothPopup* FAdvSmPopMnWarnings;
    // What each warning of the model's list displayed at the last update, in list order.
    std::vector<bool> FLocalWarnVisible;
    std::uint64_t FNextBlinkTickCount = 0;
    bool FShowPicture = true;
    int FImageIndex = 0;
    // A tile's show handler runs (it may show modal questions, during which timers run on).
    bool FSemaphore = false;
    bool FForceHide = false;
};
