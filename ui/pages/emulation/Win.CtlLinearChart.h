#pragma once
// TCtlLinearChart: one five-point characteristic (input voltage -> output voltage) of the emulation
// module's UI state as a chart whose points the user drags or steps, each kept between its
// neighbours so the characteristic keeps its shape, and a crosshair at the live input and output
// voltages. The form does not own the variables. Created by its page or panel, never shown as a
// window: its PnlEmulation moves into the host. Main thread only.

#include "Lib.Binder.h"
#include "Lib.ControlRtti.h"
#include "Lib.Types.h"
#include "Modules.Emul.Data.h"

#include <QPointer>
#include <QWidget>
#include <array>

class QButtonGroup;
class QCPGraph;
class QGroupBox;
class QCustomPlot;
class QLineEdit;
class QMouseEvent;
class QToolButton;
class TMessageParams;

class TCtlLinearChart : public QWidget {
public:
    static constexpr double KMaxVoltage = 5.0;
    // A press this close to a point (strictly, in both directions, volts) picks it.
    static constexpr double KLocateDistance = 0.15;

    explicit TCtlLinearChart(QWidget* AOwner = nullptr);
    ~TCtlLinearChart() override;

    // Connects the form to one characteristic; called once, right after creation.
    void Init(const TLinearEmulationPointArray& Points, TLinearChartVerticalType VertType,
              TDoubleEmulVariable* ActualInput, TDoubleEmulVariable* ActualOutput);
    int ChartVerticalType() const { return FChartVerticalType; }
    void SetChartVerticalType(int Value);
    // The characteristic when a point changed since the last drawing, then the crosshair always.
    void DrawChartIfRequired();
    // The point (1..5) within KLocateDistance of the position, the higher-numbered first; -1 none.
    int LocateExact(double XValue, double YValue) const;
    // The allowed input / output voltage of point Idx (1..5); 0 .. 0 for any other.
    void GetXBoundsForPoint(int Idx, double& Min, double& Max) const;
    void GetYBoundsForPoint(int Idx, double& Min, double& Max) const;
    // The input (X) and output (Y) voltage under a mouse position on the chart, in pixels.
    double ChtLamEmuXValueForMousePos(const QCPGraph* Series, double X) const;
    double ChtLamEmuYValueForMousePos(const QCPGraph* Series, double Y) const;
    // Steps point Idx's input (or output) voltage by 0.01 V, 0.1 V with Shift, within its bounds.
    void UpDEmulLinearXClick(int Idx, TUDBtnType Button, Qt::KeyboardModifiers Modifiers);
    void UpDEmulLinearYClick(int Idx, TUDBtnType Button, Qt::KeyboardModifiers Modifiers);

    QWidget* PnlEmulation() const { return FPnlEmulation; }
    // Scales the editor's designed layout (560 x 300) evenly into a host of Size that gives it
    // less room, fonts included; a larger host leaves it as designed.
    void FitInto(const QSize& Size);
    QCustomPlot* ChtLamEmuSimple() const { return FChart; }
    QLineEdit* EdtEmulLinearP(int Idx) const { return FEdtP[static_cast<std::size_t>(Idx - 1)]; }
    QCPGraph* LineSeries_EMUL_POINTS_SIMPLE() const { return FPointsSeries; }
    QCPGraph* Series_EMUL_MARKINGS() const { return FMarkings; }
    QCPGraph* LineSeries_EMUL_ACTUAL_V() const { return FActualV; }
    int DraggedPoint() const { return FChtLamEmuSeriesCurrIdx; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void RedrawCharacteristic();
    void RedrawActualCross();
    void ChtLamEmuSimpleMouseDown(QMouseEvent* Event);
    void ChtLamEmuSimpleMouseMove(QMouseEvent* Event);
    void ChtLamEmuSimpleDragOver(QMouseEvent* Event);
    void AdvRGChartVertTypeClick(int ItemIndex);
    void MarkingsAdd(const TMessageParams& Params);
    void MarkingsClear(const TMessageParams& Params);
    double X(int Idx) const;
    double Y(int Idx) const;

    TLinearEmulationPointArray FPoints{};
    TDoubleEmulVariable* FActualInput = nullptr;
    TDoubleEmulVariable* FActualOutput = nullptr;
    bool FChartRedrawRequired = false;
    int FChtLamEmuSeriesCurrIdx = -1;
    bool FMouseCapture = false;
    int FChartVerticalType = 255;
    // Press position while a drag waits for the desktop's drag distance; dragging once it is passed.
    QPoint FPressPos;
    bool FDragging = false;

    QPointer<QWidget> FPnlEmulation;
    QCustomPlot* FChart = nullptr;
    QCPGraph* FPointsSeries = nullptr;
    QCPGraph* FBase = nullptr;
    QCPGraph* FActualV = nullptr;
    QCPGraph* FActualH = nullptr;
    QCPGraph* FMarkings = nullptr;
    std::array<QLineEdit*, 5> FEdtX{};
    std::array<QLineEdit*, 5> FEdtY{};
    std::array<QLineEdit*, 5> FEdtP{};
    QGroupBox* FAdvRGChartVertType = nullptr;
    QButtonGroup* FVertTypeItems = nullptr;
};
