#pragma once
// The corrections side panel: eleven small cells in the main window's status bar, one per
// correction the controller applies now (gas pressure, vacuum, gas and reducer temperature, rpm,
// engine temperature, universal, correction maps, adding petrol, MOSA or with direct injection the
// gas angle offset, OSA). A cell shows the correction's actual values, is coloured while the
// correction is on (light grey while off) and opens the correction's page when its value is
// clicked.
//
// The start-up makes the one instance through the view switcher; the main window computes the
// default size from its status bar's width when first shown, moves PnlCorrectionsContent into the
// status bar and rescales the cells on every resize of it. Values and states follow UI-state
// variables through the binder (the main tick). Main thread only.
//
// TActionClickListener turns clicks on a control into running an action.

#include "Lib.Interfaces.h"
#include "Lib.Rtl.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <array>

class QAction;
class QLabel;
class TAdvSmoothPanel;
class TVariable;
struct TVariableChange;

// Owned by the control it listens to; replaces any listener the control had. A left click runs
// the action when it is there, visible, enabled and handled, else the warning beep sounds.
class TActionClickListener : public QObject {
    Q_OBJECT
public:
    TActionClickListener(QWidget* AOwner, QAction* AAction);

    QAction* Action() const { return FAction; }
    void SetAction(QAction* Value) { FAction = Value; }
    void Click(QObject* Sender);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QPointer<QAction> FAction;
};

// One cell as designed: panel and label names, hint, width, active colour, colour at creation
// (TColor 0xBBGGRR) and the action a click runs.
struct TCorrectionCell {
    const char* Panel;
    const char* Label;
    const char* Hint;
    int Width;
    TColor Active;
    TColor AtCreation;
    const char* Action;
};

class TCtlCorrectionsPanel : public QWidget, public IBaseView {
    Q_OBJECT
public:
    static constexpr int CellCount = 11;
    static constexpr TColor InactiveColor = 0xE3E3E3;
    static constexpr TColor GasAngleColor = 0xCFCF30;
    static constexpr TColor MosaColor = 0x0060C0;
    // The cells in display order (left to right).
    static const std::array<TCorrectionCell, CellCount>& Cells();
    // The cells' order among the panel's controls, by panel name: the order resizing runs in.
    static const std::array<const char*, CellCount>& ControlOrder();

    explicit TCtlCorrectionsPanel(QWidget* Parent = nullptr);
    ~TCtlCorrectionsPanel() override;

    QWidget* PnlCorrectionsContent() const { return FPanel; }
    QWidget* PnlCorrectionsValues() const { return FValues; }
    TAdvSmoothPanel* Cell(const char* PanelName) const;
    QLabel* CellLabel(const char* PanelName) const;
    TActionClickListener* MosaAngleClickListener() const { return FMosaAngleClickListener; }

    // The values panel gets the parent's size less one; its available width becomes the default.
    void CalculateDefaultSize(int ParentSize);
    // Rescales the cells to the parent's width; nothing before the default size is known.
    void ResizeCorrectionsPanel(QWidget* Parent);
    int DefaultWidth() const { return FDefaultWidth; }
    // The values panel's width less the cells' one-pixel left margins and one more.
    int AvailableWidth() const;

    // --- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override {}
    void UpdateControlSize(QWidget*) override {}
    void RetranslateUI() override {}
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override {}
    void UpdateGUIToHardware() override;
    void UpdateUI(bool) override {}

private:
    void BindValues();
    void BindStates();
    void SetCellActive(TAdvSmoothPanel* Cell, bool Active);
    void LayoutCells();

    QPointer<QWidget> FPanel;
    QWidget* FParent;
    QWidget* FValues;
    std::array<TAdvSmoothPanel*, CellCount> FCells{};  // display order
    std::array<QLabel*, CellCount> FLabels{};
    int FDefaultWidth = 0;
    // The cumulative design widths in control order.
    std::array<int, CellCount> FSavedPoints{};
    TActionClickListener* FMosaAngleClickListener = nullptr;
};
