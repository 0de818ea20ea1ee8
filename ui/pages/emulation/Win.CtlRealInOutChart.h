#pragma once
// TCtlRealInOutChart: the last 90 seconds of one emulator's voltages (a main input, a second input
// shown only with the value labels, and the output with a mark where it was active) and their live
// values, as digital displays or as labels. It reads only through the emulation module's locked
// sample buffers (TEmulSampleReader), adds only what is new, and keeps only the points inside its
// window, so its memory stays bounded however long the car runs. Created by an output page, never
// shown as a window: its PnlChartBack moves into the page. Main thread only.

#include "Lib.Types.h"
#include "Modules.Emul.SampleReader.h"

#include <QWidget>
#include <memory>

class QCPGraph;
class QCustomPlot;
class QLabel;
class TDigitalDisplay;
class TRWNotebook;

class TCtlRealInOutChart : public QWidget {
public:
    static constexpr double KWindowSeconds = 90;
    static constexpr double KMaxVoltage = 5.0;

    explicit TCtlRealInOutChart(QWidget* AOwner, const QString& Name);
    ~TCtlRealInOutChart() override;

    // Inputs (1..5) and output; reads the emulation module's buffers, or Source when given.
    void Init(int InIdx1, int InIdx2, TEmulOutputNumber OutIdx);
    void Init(int InIdx1, int InIdx2, TEmulOutputNumber OutIdx, TEmulSampleSource Source);
    int DisplayMode() const { return FDisplayMode; }
    void SetDisplayMode(int Value);
    void RetranslateUI();
    void UpdateCyclicValues();
    void ResetSeries();

    QWidget* PnlChartBack() const { return FPnlChartBack; }
    QCustomPlot* ChtLamEmu() const { return FChart; }
    QCPGraph* LineSeries_EMUL_IN_1() const { return FIn1; }
    QCPGraph* LineSeries_EMUL_IN_2() const { return FIn2; }
    QCPGraph* LineSeries_EMUL_OUT() const { return FOut; }
    QCPGraph* LineSeries_Active() const { return FActive; }

private:
    void AddSample(QCPGraph* Series, const TRealAnalogPoint& Sample, std::uint32_t Start);
    QLabel* AddLabel(QWidget* Parent, const QString& Name, int Left, int Top, int Width);
    TDigitalDisplay* AddDisplay(QWidget* Parent, const QString& Suffix, int Top);

    int FInVar1 = 1;
    int FInVar2 = 3;
    TEmulOutputNumber FOutVar = eot1;
    int FDisplayMode = 255;
    std::unique_ptr<TEmulSampleReader> FReader;

    QWidget* FPnlChartBack = nullptr;
    QCustomPlot* FChart = nullptr;
    QCPGraph* FIn1 = nullptr;
    QCPGraph* FOut = nullptr;
    QCPGraph* FIn2 = nullptr;
    QCPGraph* FActive = nullptr;
    TRWNotebook* FRwNtBDisplay = nullptr;
};
