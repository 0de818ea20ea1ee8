/*
 * Plots one emulator's inputs and output against time and shows their live values beside the
 * chart. Init chooses the two inputs and the output, creates a TEmulSampleReader over the
 * emulation module's buffers or over a given source, clears the series and selects the digital
 * display page. UpdateCyclicValues, called repeatedly, first refreshes the displays and labels
 * from the module's UI state, then appends the reader's new batch to the four series, slides the X
 * axis so it ends at the newest sample, and drops points left of the window. Sample times are
 * plotted in seconds from the batch's StartTime, and a restarted batch clears everything before
 * its samples are added.
 */
#include "Win.CtlRealInOutChart.h"

#include "ChartReplot.h"
#include "DigitalDisplay.h"
#include "Lib.OrvexManager.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Modules.Emul.Data.h"
#include "RwNotebook.h"

#include <qcustomplot.h>
#include <QLabel>
#include <cmath>
#include <limits>

namespace {

constexpr int KChartWidth = 560;
constexpr int KHeight = 190;
constexpr int KDisplayWidth = 170;

// Throws when no manager or no emulation module exists, so the Init overload without a source
// needs the module to be created.
TModuleEmul* Emul() {
    TModuleEmul* module = OrvexManager ? OrvexManager->FindModule<TModuleEmul>() : nullptr;
    if (!module) {
        throw EProgrammingError(QStringLiteral("CtlRealInOutChart: emulation module not created"));
    }
    return module;
}

// Maps the output enum to the terminal number shown in captions; any other value gives 0.
int OutputTerminal(TEmulOutputNumber Out) {
    switch (Out) {
        case eot1:
            return 1;
        case eot2:
            return 2;
        case eot6:
            return 6;
        case eot7:
            return 7;
    }
    return 0;
}

// Adaptive sampling lets QCustomPlot thin dense runs of points when drawing, which matters with up
// to 90 s of samples per series.
QCPGraph* AddSeries(QCustomPlot* Chart, const QString& Name, const QColor& Color) {
    QCPGraph* series = Chart->addGraph();
    series->setName(Name);
    series->setPen(QPen(Color, 1.5));
    series->setAdaptiveSampling(true);
    return series;
}

}  // namespace

// The panel holds the chart and, after an 8 px gap, the display notebook beside it.
TCtlRealInOutChart::TCtlRealInOutChart(QWidget* AOwner, const QString& Name) : QWidget(AOwner) {
    setObjectName(Name);
    hide();
    FPnlChartBack = new QWidget(this);
    FPnlChartBack->setObjectName(QStringLiteral("PnlChartBack"));
    FPnlChartBack->setGeometry(0, 0, KChartWidth + KDisplayWidth + 8, KHeight);

    FChart = new TCustomPlot(FPnlChartBack);
    FChart->setObjectName(QStringLiteral("ChtLamEmu"));
    FChart->setGeometry(0, 0, KChartWidth, KHeight);
    FChart->setInteractions({});  // no panning, no zoom
    FChart->xAxis->setRange(0, KWindowSeconds);
    // Fixed 5 s ticks keep the grid steady while the axis range slides.
    auto ticker = QSharedPointer<QCPAxisTickerFixed>::create();
    ticker->setTickStep(5);
    FChart->xAxis->setTicker(ticker);
    FChart->yAxis->setRange(0, KMaxVoltage);
    FIn1 = AddSeries(FChart, QStringLiteral("LineSeries_EMUL_IN_1"), QColor(0, 0, 255));
    FOut = AddSeries(FChart, QStringLiteral("LineSeries_EMUL_OUT"), QColor(255, 0, 0));
    FIn2 = AddSeries(FChart, QStringLiteral("LineSeries_EMUL_IN_2"), QColor(0, 128, 0));
    // The active series is drawn as a thick bar at KMaxVoltage where the output was active, and as
    // a gap everywhere else.
    FActive = AddSeries(FChart, QStringLiteral("LineSeries_Active"), QColor(255, 128, 0));
    FActive->setPen(QPen(QColor(255, 128, 0), 4));

    FRwNtBDisplay = new TRWNotebook(FPnlChartBack);
    FRwNtBDisplay->setObjectName(QStringLiteral("RwNtBDisplay"));
    FRwNtBDisplay->setGeometry(KChartWidth + 8, 0, KDisplayWidth, KHeight);
    // SetDisplayMode passes the mode straight to SetPageIndex, so the order the pages are added in
    // must follow the display mode values.
    TRWPage* digitals = FRwNtBDisplay->AppendPage(QStringLiteral("Digitals"));
    AddLabel(digitals, QStringLiteral("LblRealInput"), 8, 20, KDisplayWidth - 16);
    AddDisplay(digitals, QStringLiteral("Input"), 40);
    AddLabel(digitals, QStringLiteral("LblRealOutput"), 8, 100, KDisplayWidth - 16);
    AddDisplay(digitals, QStringLiteral("Output"), 120);
    TRWPage* labels = FRwNtBDisplay->AppendPage(QStringLiteral("Labels"));
    int top = 20;
    for (const char* row : {"Input1", "Input2", "Output1"}) {
        const QString name = QStringLiteral("LblReal") + QLatin1String(row);
        AddLabel(labels, name + QStringLiteral("Caption"), 8, top, 100);
        QLabel* value = AddLabel(labels, name + QStringLiteral("Value"), 108, top, KDisplayWidth - 116);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        top += 40;
    }
    // FReader is still null here, so this only clears the series and sets the axis range.
    ResetSeries();
}

TCtlRealInOutChart::~TCtlRealInOutChart() = default;

QLabel* TCtlRealInOutChart::AddLabel(QWidget* Parent, const QString& Name, int Left, int Top, int Width) {
    auto* label = new QLabel(Parent);
    label->setObjectName(Name);
    label->setGeometry(Left, Top, Width, 18);
    return label;
}

TDigitalDisplay* TCtlRealInOutChart::AddDisplay(QWidget* Parent, const QString& Suffix, int Top) {
    auto* shape = new QWidget(Parent);
    shape->setObjectName(QStringLiteral("Shp") + Suffix);
    shape->setGeometry(8, Top, KDisplayWidth - 16, 44);
    auto* display = new TDigitalDisplay(Parent);
    display->setObjectName(QStringLiteral("DgD") + Suffix);
    display->setGeometry(12, Top + 3, KDisplayWidth - 24, 38);
    display->SetCaption(QString());
    return display;
}

void TCtlRealInOutChart::Init(int InIdx1, int InIdx2, TEmulOutputNumber OutIdx) {
    Init(InIdx1, InIdx2, OutIdx, TEmulSampleSource::OfModule(*Emul(), InIdx1, InIdx2, OutIdx));
}

// Setting FDisplayMode to 255 forces SetDisplayMode to apply dmDigitals even if that mode was
// already stored. RetranslateUI follows because the captions contain the chosen input and output
// numbers.
void TCtlRealInOutChart::Init(int InIdx1, int InIdx2, TEmulOutputNumber OutIdx, TEmulSampleSource Source) {
    FInVar1 = InIdx1;
    FInVar2 = InIdx2;
    FOutVar = OutIdx;
    FReader = std::make_unique<TEmulSampleReader>(std::move(Source));
    ResetSeries();
    FDisplayMode = 255;
    SetDisplayMode(dmDigitals);
    RetranslateUI();
}

// The second input is plotted only in labels mode, where its value is also shown.
void TCtlRealInOutChart::SetDisplayMode(int Value) {
    if (Value == FDisplayMode) {
        return;
    }
    FDisplayMode = Value;
    FRwNtBDisplay->SetPageIndex(Value);
    FIn2->setVisible(Value == dmLabels);
    QueueReplot(FChart);
}

// Example: FInVar1 = 1 and FOutVar = eot6 give captions reading "Input 1 [V]" and "Output 6 [V]",
// in translation. Labels are looked up by object name, and any that is missing is skipped.
void TCtlRealInOutChart::RetranslateUI() {
    const QString volt = ::Translate("V");
    const auto caption = [&volt](const char* What, int Number) {
        return Format(QStringLiteral("%s %d [%s]"), {::Translate(What), Number, volt});
    };
    const QString in1 = caption("Input", FInVar1);
    const QString out = caption("Output", OutputTerminal(FOutVar));
    for (const auto& [name, text] :
         {std::pair{"LblRealInput", in1}, std::pair{"LblRealInput1Caption", in1},
          std::pair{"LblRealInput2Caption", caption("Input", FInVar2)}, std::pair{"LblRealOutput", out},
          std::pair{"LblRealOutput1Caption", out}}) {
        if (auto* label = FPnlChartBack->findChild<QLabel*>(QLatin1String(name))) {
            label->setText(text);
        }
    }
}

// Also resets the reader when there is one, and sets the axis back to 0 .. KWindowSeconds.
void TCtlRealInOutChart::ResetSeries() {
    if (FReader) {
        FReader->Reset();
    }
    for (QCPGraph* series : {FIn1, FOut, FIn2, FActive}) {
        series->data()->clear();
    }
    FChart->xAxis->setRange(0, KWindowSeconds);
    QueueReplot(FChart);
}

// Example: Start = 0xFFFFFF00 and Time = 0x00000100 differ by 0x200 in 32-bit arithmetic, so the
// sample lands at 0.512 s rather than at a huge negative time.
void TCtlRealInOutChart::AddSample(QCPGraph* Series, const TRealAnalogPoint& Sample, std::uint32_t Start) {
    // Tick counts wrap at 32 bits: the difference is taken in their own arithmetic.
    const double x = static_cast<double>(static_cast<std::uint32_t>(Sample.Time - Start)) / 1000.0;
    // A gap sample breaks the line: QCustomPlot leaves out the segments next to a NaN.
    Series->addData(x,
                    Sample.Value == KEmulGapValue ? std::numeric_limits<double>::quiet_NaN() : Sample.Value);
}

// The live values are refreshed from the UI state even before Init has created a reader. The
// inputs are indexed by their number, and the output by its enum value.
void TCtlRealInOutChart::UpdateCyclicValues() {
    TUIStateEmul* s = OrvexManager && OrvexManager->FindModule<TModuleEmul>()
                          ? OrvexManager->FindModule<TModuleEmul>()->UIState()
                          : nullptr;
    if (s) {
        const QString in1 = s->FRealAnalogInput[static_cast<std::size_t>(FInVar1)]->Formatted();
        const QString out = s->FRealAnalogOutput[FOutVar]->Formatted();
        FPnlChartBack->findChild<TDigitalDisplay*>(QStringLiteral("DgDInput"))->SetCaption(in1);
        FPnlChartBack->findChild<TDigitalDisplay*>(QStringLiteral("DgDOutput"))->SetCaption(out);
        FPnlChartBack->findChild<QLabel*>(QStringLiteral("LblRealInput1Value"))->setText(in1);
        FPnlChartBack->findChild<QLabel*>(QStringLiteral("LblRealOutput1Value"))->setText(out);
        FPnlChartBack->findChild<QLabel*>(QStringLiteral("LblRealInput2Value"))
            ->setText(s->FRealAnalogInput[static_cast<std::size_t>(FInVar2)]->Formatted());
    }
    if (!FReader) {
        return;
    }
    const TEmulSampleBatch batch = FReader->ReadNew();
    if (batch.Empty) {
        return;
    }
    // A restart clears the old points before the new batch is added, since its times count from a
    // new start.
    if (batch.Restarted) {
        ResetSeries();
    }
    for (const TRealAnalogPoint& sample : batch.Input1) {
        AddSample(FIn1, sample, batch.StartTime);
    }
    for (const TRealAnalogPoint& sample : batch.Input2) {
        AddSample(FIn2, sample, batch.StartTime);
    }
    for (std::size_t i = 0; i < batch.Output.size(); ++i) {
        const TRealAnalogPoint& sample = batch.Output[i];
        AddSample(FOut, sample, batch.StartTime);
        // An active sample is plotted at KMaxVoltage; an inactive one gets the gap value and so
        // breaks the bar.
        AddSample(FActive, {sample.Time, batch.Active[i] ? KMaxVoltage : KEmulGapValue, false},
                  batch.StartTime);
    }
    // t is the newest sample's time. Example: t = 120 gives a range of 30 .. 120; t = 40 gives 0
    // .. 90, so the axis stays fixed until the first 90 s are filled.
    const double t =
        static_cast<double>(static_cast<std::uint32_t>(batch.LastTime - batch.StartTime)) / 1000.0;
    const double from = std::max(t - KWindowSeconds, 0.0);
    FChart->xAxis->setRange(from, std::max(t, KWindowSeconds));
    // Only the window is kept; one point before it still draws the line into the left edge.
    for (QCPGraph* series : {FIn1, FOut, FIn2, FActive}) {
        auto data = series->data();
        auto first = data->findBegin(from, true);
        // When the kept point is already the first one there is nothing older to remove.
        if (first != data->constBegin()) {
            data->removeBefore(first->key);
        }
    }
    QueueReplot(FChart);
}
