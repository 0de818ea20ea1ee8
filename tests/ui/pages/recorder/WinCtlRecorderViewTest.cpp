// labels: ui
// The recorder strip chart over a small recording: the pixels of the graph (gaps, markings, cursor,
// grid, curves in their bands), the scale's zero notch, the value and time read-outs, and samples
// of two sets recorded with different variable lists.

#include "Win.CtlRecorderView.h"

#include "RecorderRig.h"
#include "Win.CtlRecorderPanel.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QToolButton>

#include <memory>

void PrintTo(const QColor& C, std::ostream* Out) {
    *Out << C.name().toStdString();
}

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "WinCtlRecorderViewTest";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

const QColor KGas(0xDD, 0xFF, 0xDD);  // state 5 (GAS) without auto-return
const QColor KBlack(0, 0, 0);
const QColor KBlockGap(0x9F, 0x50, 0x00);
const QColor KMarking(0xBA, 0x5A, 0x5A);
const QColor KCursor(0, 0, 0xFF);
const QColor KGrid(0x60, 0x60, 0x60);

// A channel colour (0x00BBGGRR) as red, green, blue.
QColor Rgb(TColor C) {
    return QColor(GetRValue(C), GetGValue(C), GetBValue(C));
}

TDateTime At(int Ms) {
    return EncodeDateTime(2026, 3, 14, 10, 0, 0, 0) + static_cast<double>(Ms) / MSecsPerDay;
}

class RecorderView : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        RecorderZoom = 1;
        // Whole numbers: the value labels round them.
        Rig.Dev("RealRPM")->PutDisplayFormat(QStringLiteral("%.0f"));
        View = std::make_unique<TCtlRecorderView>(nullptr, Rig.Recorder.get());
        View->CtlPanel()->SetVariablesType(RECORDER_BUFFER_VARIABLES);
        View->PrepareValuesPanel();
        View->resize(796, 407);
        View->SetShowGrid(false);
        // Lays the view out now (a widget never shown gets its resize events when first painted),
        // so the sizes the tests give the paint boxes stay.
        View->grab();
        Graph = View->findChild<QWidget*>(QStringLiteral("PntRecGraph"));
        Scale = View->findChild<QWidget*>(QStringLiteral("PntRecScale"));
        ASSERT_TRUE(Graph && Scale);
    }
    void TearDown() override {
        View.reset();
        RecorderZoom = 1;
    }

    // Records samples at the given times (ms from the start), in state GAS; a new block starts
    // before each index in Breaks.
    void Record(const std::vector<int>& TimesMs, const std::vector<int>& Breaks = {}, double Rpm = 1000) {
        TDataRecorder& r = *Rig.Recorder;
        r.StartRecording(false);
        for (std::size_t i = 0; i < TimesMs.size(); ++i) {
            if (std::find(Breaks.begin(), Breaks.end(), static_cast<int>(i)) != Breaks.end()) {
                r.StopRecording();
                r.StartRecording(false);
            }
            const int position = r.DataCount();
            Rig.Record(Rpm, 1.0, 5);
            r.FindSample(position).SetWhen(At(TimesMs[i]));
        }
        r.StopRecording();
    }
    QImage GraphImage(int W, int H) {
        Graph->resize(W, H);
        return Graph->grab().toImage();
    }
    // Only channel Idx shows its curve.
    void ShowOnly(int Idx) {
        View->CtlPanel()->SetAllChannelsVisible(false);
        View->CtlPanel()->GetValue(Idx).CVisible->setChecked(true);
    }
    TVariableRec* Rec(const char* Name) {
        TVariableRecList* list = Rig.Recorder->CurrentVariables();
        return list->Items(list->IndexOf(QLatin1String(Name)));
    }

    TRecorderRig Rig;
    std::unique_ptr<TCtlRecorderView> View;
    QWidget* Graph = nullptr;
    QWidget* Scale = nullptr;
};

TEST_F(RecorderView, GapsMarkingsAndTheCursorAreVerticalLinesOfTheirWidthAtEveryZoom) {
    // 0, +699 (continuous), +700 (gap inside the block), then a new block 700 ms later.
    Record({0, 699, 1399, 1500, 1600, 2300, 2400, 2500, 2600, 2700, 2800, 2900, 3000, 3100, 3200, 3300}, {5});
    Rig.Recorder->FindSample(8).SetMarkingHere(true);
    View->CtlPanel()->SetAllChannelsVisible(false);
    View->SetReviewPosition(11);
    struct TCase {
        int Zoom;
        int GapWidth;
    };
    for (const TCase c : {TCase{.Zoom = 1, .GapWidth = 2}, TCase{.Zoom = 8, .GapWidth = 8}}) {
        SCOPED_TRACE(c.Zoom);
        RecorderZoom = c.Zoom;
        const int z = c.Zoom;
        const QImage img = GraphImage(200, 100);
        const auto at = [&img](int X) { return img.pixelColor(X, 50); };
        EXPECT_EQ(at(1 * z), KGas) << "699 ms apart is continuous";
        EXPECT_EQ(at(2 * z), KBlack) << "700 ms apart inside a block";
        EXPECT_EQ(at(2 * z + c.GapWidth - 1), KBlack);
        EXPECT_EQ(at(2 * z + c.GapWidth), KGas);
        EXPECT_EQ(at(5 * z), KBlockGap) << "700 ms apart at a block start";
        EXPECT_EQ(at(5 * z + c.GapWidth - 1), KBlockGap);
        EXPECT_EQ(at(5 * z + c.GapWidth), KGas);
        EXPECT_EQ(at(8 * z), KMarking);
        EXPECT_EQ(at(8 * z + 1), KMarking);
        EXPECT_EQ(at(8 * z + 2), KGas);
        EXPECT_EQ(at(11 * z), KCursor);
        EXPECT_EQ(at(11 * z + 1), KCursor);
        EXPECT_EQ(at(11 * z + 2), KGas);
    }
}

TEST_F(RecorderView, TheGridIsDottedEvery32SamplesAndEvery16thOfTheHeight) {
    View->SetShowGrid(true);
    const QImage img = GraphImage(300, 300);
    EXPECT_EQ(img.pixelColor(31, 6), KGrid);
    EXPECT_EQ(img.pixelColor(7, 19), KGrid);
    EXPECT_NE(img.pixelColor(8, 19), KGrid);
    EXPECT_NE(img.pixelColor(31, 7), KGrid);
}

TEST(RecorderViewArithmetic, CurvesSitInTheirBandWithBankersRounding) {
    App();
    struct TCase {
        int Top, Bottom;
        double Min, Max, V;
        int Y;
    };
    // Far outside the range a curve leaves the band by four band heights (100 + 1 pixels) at most.
    constexpr double KInf = std::numeric_limits<double>::infinity();
    for (const TCase c : {TCase{1, 101, 0, 300, 1.5, 101}, TCase{1, 101, 0, 30, 7.5, 76},
                          TCase{1, 101, 0, 300, 7.5, 99}, TCase{1, 101, -10, 30, 40, -24},
                          TCase{1, 101, 0, 300, 1e300, -303}, TCase{1, 101, 0, 300, -1e300, 505},
                          TCase{1, 101, 0, 300, KInf, -303}, TCase{1, 101, 0, 300, std::nan(""), 101}}) {
        EXPECT_EQ(TCtlRecorderView::CurveY(c.Top, c.Bottom, c.Min, c.Max, c.V), c.Y)
            << c.V << " in " << c.Max;
    }
}

TEST_F(RecorderView, BandsSplitTheGraphInFourAndTwinChannelsShareThem) {
    QRect r;
    View->CalculateGraphRect(0, r, 402);
    EXPECT_EQ(r.top(), 1);
    EXPECT_EQ(r.bottom(), 101);
    View->CalculateGraphRect(5, r, 402);  // channels 10 and 11 with twin view: the second band
    EXPECT_EQ(r.top(), 101);
    EXPECT_EQ(r.bottom(), 201);
    View->SetFullGraphsRange(true);
    View->CalculateGraphRect(3, r, 402);
    EXPECT_EQ(r.top(), 1);
    EXPECT_EQ(r.bottom(), 400);
}

TEST_F(RecorderView, AChannelsCurveIsDrawnAtItsValueInItsChannelsColour) {
    Record({0, 100, 200, 300, 400}, {}, 2000);
    TVariableRec* rpm = Rec("RealRPM");
    rpm->RangeMin = 0;
    rpm->RangeMax = 8000;
    View->CtlPanel()->SelectVariableForChannel(0, Rig.Recorder->CurrentVariables()->IndexOf("RealRPM"));
    ShowOnly(0);
    const QImage img = GraphImage(200, 402);
    // Band 1..101: 2000 of 0..8000 is a quarter up: y = 101 - 25 = 76.
    const QColor channel = Rgb(StandardRecorderColors[0]);
    EXPECT_EQ(img.pixelColor(2, 76), channel);
    EXPECT_EQ(img.pixelColor(2, 70), KGas);
    EXPECT_EQ(img.pixelColor(2, 82), KGas);
    // A hidden curve is not drawn.
    View->CtlPanel()->GetValue(0).CVisible->setChecked(false);
    EXPECT_EQ(GraphImage(200, 402).pixelColor(2, 76), KGas);
}

TEST_F(RecorderView, TheScaleMarksZeroWithAWhiteNotchInTheBar) {
    TVariableRec* rpm = Rec("RealRPM");
    View->CtlPanel()->SelectVariableForChannel(0, Rig.Recorder->CurrentVariables()->IndexOf("RealRPM"));
    ShowOnly(0);
    View->SetTwinView(false);
    View->SetScalePanelVisible(true);
    View->grab();
    const QColor channel = Rgb(StandardRecorderColors[0]);
    struct TCase {
        double Min, Max;
        bool Notch;
    };
    for (const TCase c : {TCase{-10, 30, true}, TCase{0, 30, false}}) {
        SCOPED_TRACE(c.Min);
        rpm->RangeMin = c.Min;
        rpm->RangeMax = c.Max;
        Scale->resize(117, 402);
        const QImage img = Scale->grab().toImage();
        // The bar is x 40..43 over the band 1..101; the notch (41, 75)-(43, 78), edges excluded.
        EXPECT_EQ(img.pixelColor(40, 76), channel);
        EXPECT_EQ(img.pixelColor(43, 76), channel);
        for (int x : {41, 42}) {
            for (int y : {75, 76, 77}) {
                EXPECT_EQ(img.pixelColor(x, y), c.Notch ? QColor(Qt::white) : channel) << x << "," << y;
            }
            EXPECT_EQ(img.pixelColor(x, 74), channel);
            EXPECT_EQ(img.pixelColor(x, 78), channel);
        }
    }
}

TEST(RecorderViewTexts, ValuesIntervalsScaleNumbersAndStateHints) {
    App();
    struct TValue {
        const char* Format;
        double V;
        const char* Text;
    };
    for (const TValue c : {TValue{"%.1f", 12.34, "12.3"}, TValue{"%d", 12.34, "12"}, TValue{"", 12.34, "12"},
                           TValue{"", 2.5, "2"}, TValue{"%d", 3.5, "4"}, TValue{"%d", 1e300, "1e+300"},
                           TValue{"%.1f", -1e300, "-1e+300"}, TValue{"%d", std::nan(""), "nan"},
                           TValue{"%.1f", -std::numeric_limits<double>::infinity(), "-inf"}}) {
        EXPECT_EQ(TCtlRecorderView::FormatSampleValue(QLatin1String(c.Format), c.V), QLatin1String(c.Text));
    }
    EXPECT_EQ(TCtlRecorderView::FormatInterval(999), QStringLiteral("  (999ms)"));
    EXPECT_EQ(TCtlRecorderView::FormatInterval(1000), QStringLiteral("  (>1s)"));
    struct TScale {
        double V;
        const char* Text;
    };
    for (const TScale c :
         {TScale{30, "30"}, TScale{-10, "-10"}, TScale{0.5, ".5"}, TScale{0, "0"}, TScale{2.345, "2.35"}}) {
        EXPECT_EQ(TCtlRecorderView::FormatScaleNumber(c.V), QLatin1String(c.Text)) << c.V;
    }
    EXPECT_EQ(TCtlRecorderView::SystemStateStripeHint(2), QStringLiteral("2"));
    EXPECT_EQ(TCtlRecorderView::SystemStateStripeHint(3), QStringLiteral("PETROL"));
    EXPECT_EQ(TCtlRecorderView::SystemStateStripeHint(1e300), QStringLiteral("1e+300"));
    EXPECT_EQ(TCtlRecorderView::InjCountStripeColor(std::nan("")), TCtlRecorderView::InjCountStripeColor(-1));
}

// A recording may hold any value (a file is outside input): huge, infinite and NaN values of a
// drawn channel and of the state behind the graph paint without raising, the curve goes on at the
// next good sample, and the value label shows them short.
TEST_F(RecorderView, AnyRecordedValuePaintsAndShows) {
    // Samples 1 to 4 carry the bad values of the engine speed, and of the state in reverse.
    constexpr double KInf = std::numeric_limits<double>::infinity();
    const double rpms[] = {2000, 1e300, -1e300, std::nan(""), KInf, 2000};
    const double states[] = {5, KInf, std::nan(""), -1e300, 1e300, 5};
    TDataRecorder& r = *Rig.Recorder;
    r.StartRecording(false);
    for (int p = 0; p < 6; ++p) {
        Rig.Dev("RealRPM")->SetDoubleValue(rpms[p]);
        Rig.Dev("RealSystemState")->SetDoubleValue(states[p]);
        r.AddSample();
        r.FindSample(p).SetWhen(At(100 * p));
    }
    r.StopRecording();
    const int rpm = r.CurrentVariables()->IndexOf("RealRPM");
    Rec("RealRPM")->RangeMin = 0;
    Rec("RealRPM")->RangeMax = 8000;
    View->CtlPanel()->SelectVariableForChannel(0, rpm);
    ShowOnly(0);
    for (const int zoom : {1, 8}) {
        SCOPED_TRACE(zoom);
        RecorderZoom = zoom;
        const QImage img = GraphImage(200, 402);
        // 2000 of 0..8000 in the band 1..101: y 76, at the first and the last sample.
        EXPECT_EQ(img.pixelColor(0, 76), Rgb(StandardRecorderColors[0]));
        EXPECT_EQ(img.pixelColor(5 * zoom, 76), Rgb(StandardRecorderColors[0]));
        View->findChild<QWidget*>(QStringLiteral("PntRecDataStripes"))->grab();
    }
    const char* const shown[] = {"1e+300", "-1e+300", "nan", "inf"};
    for (int p = 1; p <= 4; ++p) {
        View->UpdateValueLabels(p);
        EXPECT_EQ(View->CtlPanel()->GetValue(0).AValue->text(), QLatin1String(shown[p - 1])) << p;
    }
}

TEST_F(RecorderView, TheReadOutsShowTheReviewedSampleOrDashesWithoutOne) {
    auto* time = View->findChild<QLabel*>(QStringLiteral("PnlRecTimeValue"));
    auto* span = View->findChild<QLabel*>(QStringLiteral("PnlRecTimeSpanValue"));
    auto* date = View->findChild<QToolButton*>(QStringLiteral("SpBRecDateText"));
    View->UpdateValueLabels(0);
    for (int i = 0; i < 16; ++i) {
        if (View->CtlPanel()->GetValue(i).AIndex >= 0) {
            EXPECT_EQ(View->CtlPanel()->GetValue(i).AValue->text(), QStringLiteral("---")) << i;
        }
    }
    EXPECT_EQ(date->text(), QStringLiteral("Date and time"));
    EXPECT_EQ(time->text(), QStringLiteral("---"));
    EXPECT_EQ(span->text(), QStringLiteral("00:00:00.000"));

    Record({0, 999, 1999}, {}, 2345);
    const int rpm = Rig.Recorder->CurrentVariables()->IndexOf("RealRPM");
    View->CtlPanel()->SelectVariableForChannel(0, rpm);
    View->UpdateValueLabels(1);
    EXPECT_EQ(View->CtlPanel()->GetValue(0).AValue->text(), QStringLiteral("2345"));
    EXPECT_EQ(time->text(), QStringLiteral("10:00:00.999"));
    EXPECT_EQ(span->text(), QStringLiteral("00:00:00.999  (999ms)"));
    View->UpdateValueLabels(2);
    EXPECT_EQ(span->text(), QStringLiteral("00:00:01.999  (>1s)"));
    EXPECT_EQ(Rig.Recorder->TrackerPosition(), 2);
}

// The cursor painted at one sample, moved to another and back before the next paint (a search
// result that lands where the cursor was last drawn): the labels show the sample it is back on.
TEST_F(RecorderView, TheReadOutsFollowTheCursorBackBeforeARepaint) {
    Record({0, 100, 200, 300, 400, 500}, {}, 2345);
    Rig.Recorder->StartRecording(false);
    Rig.Record(1111, 1.0, 5);
    Rig.Recorder->FindSample(6).SetWhen(At(600));
    Rig.Recorder->StopRecording();
    View->CtlPanel()->SelectVariableForChannel(0, Rig.Recorder->CurrentVariables()->IndexOf("RealRPM"));
    const auto label = [&] { return View->CtlPanel()->GetValue(0).AValue->text(); };
    View->SetReviewPosition(6);
    GraphImage(200, 100);
    View->SetReviewPosition(2);
    EXPECT_EQ(label(), QStringLiteral("2345"));
    View->SetReviewPosition(6);
    EXPECT_EQ(label(), QStringLiteral("1111"));
}

TEST_F(RecorderView, EachSetDrawsTheChannelsOwnVariableAndNothingWhereItWasNotRecorded) {
    // Set 1: the standard list. Set 2: RealRPM moved to the end, RealTred left out.
    Record({0, 100, 200}, {}, 2000);
    TVariableRecList* current = Rig.Recorder->CurrentVariables();
    TVariableRecList other;
    for (int i = 0; i < current->Count(); ++i) {
        const QString name = current->Items(i)->Source->Name();
        if (name != QLatin1String("RealRPM") && name != QLatin1String("RealTred")) {
            other.Add(std::make_unique<TVariableRec>(*current->Items(i)));
        }
    }
    other.Add(std::make_unique<TVariableRec>(*current->Items(current->IndexOf("RealRPM"))));
    current->Assign(&other);
    Rig.Recorder->BuildIndex();
    Rig.Recorder->StartRecording(false);
    for (int i = 0; i < 3; ++i) {
        Rig.Record(6000, 1.0, 5);
        Rig.Recorder->FindSample(3 + i).SetWhen(At(300 + 100 * i));
    }
    Rig.Recorder->StopRecording();
    ASSERT_EQ(Rig.Recorder->Buffer()->SetsCount(), 2);

    // The channels find their variables again in the new list; Tred is gone from it.
    View->CtlPanel()->ValidateChannels();
    const int rpmChannel = 7;
    ASSERT_EQ(View->CtlPanel()->ChannelVariableName(rpmChannel), QStringLiteral("RealRPM"));
    EXPECT_EQ(View->CtlPanel()->ChannelVariableName(5), QString()) << "RealTred is not in the current list";
    Rec("RealRPM")->RangeMin = 0;
    Rec("RealRPM")->RangeMax = 8000;
    ShowOnly(rpmChannel);
    const QImage img = GraphImage(200, 402);
    const QColor channel = Rgb(StandardRecorderColors[rpmChannel]);
    // Channel pair 3: band 301..401; 2000 -> 376, 6000 -> 326.
    EXPECT_EQ(img.pixelColor(1, 376), channel) << "set 1 reads RealRPM at its own index";
    EXPECT_EQ(img.pixelColor(4, 326), channel) << "set 2 reads RealRPM at its own index";

    View->UpdateValueLabels(1);
    EXPECT_EQ(View->CtlPanel()->GetValue(rpmChannel).AValue->text(), QStringLiteral("2000"));
    View->UpdateValueLabels(4);
    EXPECT_EQ(View->CtlPanel()->GetValue(rpmChannel).AValue->text(), QStringLiteral("6000"));
}

}  // namespace
