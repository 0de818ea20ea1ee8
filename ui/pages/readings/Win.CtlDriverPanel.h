#pragma once
// The live picture of the dashboard switch the installer mounts in the car: the drawing of the
// panel model configured in the controller (DriverPanelType), every LED lit as the real panel's
// are, and a press on any part of it handed to the controller's fuel switch with its shift state.
//
// A host makes it through the view switcher, takes it over as its child and moves PnlBSwitch into
// a place holder of its own that lies inside a gradient panel; SetPanelSwitchColor also paints that
// panel. The LEDs follow the Tarvo UI state through read-only bindings alone (no timer, no polling
// options). A change of the panel model switches the drawing after the current event, queued on
// this control and dropped when it is gone first. Live controls are kept in a registry (Alive).
// Main thread only.

#include "Lib.Interfaces.h"
#include "Lib.Rtl.h"
#include "Modules.Types.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QStackedWidget;
class TAdvPanelStyler;
class TModuleTarvo;
class TShape;
struct TVariableChange;

class TCtlDriverPanel : public QWidget, public IBaseView {
    Q_OBJECT
public:
    // The drawing's pages: NtBDriverPanel's and UlvoNtBSwitchRound's.
    static inline const QString PageSquare = QStringLiteral(".square");
    static inline const QString PageRound = QStringLiteral(".round");
    static inline const QString PageUlvo5 = QStringLiteral(".Ulvo5");
    static inline const QString PageUlvo7rgb = QStringLiteral(".Ulvo7rgb");

    // Needs the program's main module (EProgrammingError without one).
    explicit TCtlDriverPanel(QWidget* Parent = nullptr);
    ~TCtlDriverPanel() override;

    // Whether Control is a driver panel that has not been destroyed.
    static bool Alive(const TCtlDriverPanel* Control);
    // The shift-state bits (TShiftStateElement) of a press: Shift, Alt, Ctrl and the button.
    static quint8 MouseShiftBits(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers);

    // The switch panel hosts move into their own layout (FPnlBSwitch).
    QWidget* PnlBSwitch() const { return FPnlBSwitch; }
    QStackedWidget* NtBDriverPanel() const { return FNtBDriverPanel; }
    QStackedWidget* UlvoNtBSwitchRound() const { return FUlvoNtBSwitchRound; }
    // The page names shown now (UlvoNtBSwitchRound's only on the round page).
    QString DrawingShown() const;
    QAction* ActSelectDriverPanelType() const { return FActSelectDriverPanelType; }

    // Color -> white -> white -> Color on the two round gradient panels and on the host's gradient
    // panel (two levels above PnlBSwitch); PnlBSwitch takes the plain colour.
    void SetPanelSwitchColor(TColor Color);
    TAdvPanelStyler* PanelSwitchStyler() const;
    // The two round panels take the styler, PnlBSwitch its colour.
    void SetPanelSwitchStyler(TAdvPanelStyler* Value);

    // A press on any part of the drawing: to the controller's PanelSwitchMouseDown.
    void PanelSwitchMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers);
    // Shows the drawing of the current DriverPanelType.
    void ActSelectDriverPanelTypeExecute();

    // --- IBaseView: only UpdateGUIToHardware acts (the edition's panel colour of the view mode).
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

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildDrawings();
    void Bind();
    // Installs the press handler on Part and returns it.
    template <class T>
    T* Part(T* Widget, const char* Name, const QRect& Bounds);
    TShape* Led(QWidget* Parent, const char* Name, const QRect& Bounds, int Kind, TColor Color);
    void DriverPanelTypeChanged(const TVariableChange& Change);
    void RealPanelLedStateChanged(const TVariableChange& Change);
    void Ulvo5RealPanelLedStateChanged(const TVariableChange& Change);
    void RealPanelRgbLedSwitchActiveChanged(const TVariableChange& Change);
    TShape* Shape(const char* Name) const;

    TModuleTarvo* FTarvo = nullptr;
    // A host may free its place holder, and the switch panel with it, first.
    QPointer<QWidget> FPnlBSwitch;
    QStackedWidget* FNtBDriverPanel = nullptr;
    QStackedWidget* FUlvoNtBSwitchRound = nullptr;
    QWidget* FPnlSwitch = nullptr;
    QWidget* FUlvoPnlSwitchRound = nullptr;
    QWidget* FUlvoPnlSwitchRoundUlvo5 = nullptr;
    QWidget* FUlvoPnlSwitchRoundUlvo7Rgb = nullptr;
    QAction* FActSelectDriverPanelType = nullptr;
};
