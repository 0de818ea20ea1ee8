// labels: e2e
// The DI oscilloscope page over the program's real objects (the shared ConfigPages fixture with
// the DI engine): the measurement modes with their axes, data and options, the trigger label, and
// the chart drawn from fixture measurements of known samples (cursor read-outs, shifts, long
// measurements, line order, more measurements than panels), a manual time-out, and files its
// "From file..." refuses.

#include "AdvGlowButton.h"
#include "AdvSmoothPanel.h"
#include "ConfigPagesFixture.h"
#include "FileTraps.h"
#include "Modules.DI.Oscilloscope.h"
#include "QtPrinters.h"
#include "WaitFor.h"
#include "Win.PageDIOscilloscope.h"

#include <qcustomplot.h>
#include <QAbstractButton>
#include <QFile>
#include <QFileDialog>
#include <QSlider>
#include <QTest>

#include <limits>

namespace {

using namespace std::chrono_literals;

// A measurement whose sample i (in its unit) is Sample(i).
std::unique_ptr<TOscilloscopeData> Measurement(const char* Title, int From, double Max, int Step,
                                               const std::function<double(int)>& Sample, int Type = 0,
                                               const char* Unit = "A", const char* Symbol = "I") {
    TOscilloscopeValueBuffer buffer{};
    for (int i = 0; i < KOscSampleCount; ++i) {
        buffer[std::size_t(i)] = Sample(i);
    }
    return std::make_unique<TOscilloscopeData>(QLatin1String(Title), buffer, Max, QLatin1String(Unit),
                                               QLatin1String(Symbol), std::uint8_t(From), QString(),
                                               QString(), 0, std::uint16_t(Step), 0, 0, Type, 0);
}

// The page's part shared by the OFF-LINE and the connected fixtures.
struct TScopePage {
    TPageDIOscilloscope* Page = nullptr;
    TOscilloscope* Scope = nullptr;
    void Make(TModuleDI* Di) {
        Page = TBaseView::Create<TPageDIOscilloscope>();
        Binder->ForceBindingEvents(QString());
        Scope = Di->Oscilloscope();
        // The start leaves an empty pair until the first run; the tests bring their own.
        Scope->EnterAtomicSection();
        Scope->ClearData();
        Scope->LeaveAtomicSection();
    }
    void Free() {
        Page->deleteLater();
        QCoreApplication::sendPostedEvents(Page, QEvent::DeferredDelete);
    }
    void Add(std::unique_ptr<TOscilloscopeData> Data) const {
        Scope->EnterAtomicSection();
        Scope->AddData(std::move(Data));
        Scope->LeaveAtomicSection();
    }
    void SetTimeCursor(int K, int X) const {
        Page->SelectTimeCursor(K);
        Page->TimeCursorBar()->setValue(X);
    }
    void SetValueCursor(int K, int Level) const {
        Page->SelectValueCursor(K);
        Page->ValueCursorBar()->setValue(255 - Level);
    }
    QString Line(int Panel, int L) const { return Page->ChannelLabel(Panel, L)->text(); }
};

class DiScopePage : public ConfigPages, public TScopePage {
protected:
    DiScopePage() { WithDi = true; }
    void SetUp() override {
        ConfigPages::SetUp();
        Make(Di);
        Ui = Di->UIState();
    }
    void TearDown() override {
        Free();
        ConfigPages::TearDown();
    }
    int Mode() const { return Ui->FDILocalOscTriggerChannel->IntValue(); }
    TUIStateDI* Ui = nullptr;
};

TEST_F(DiScopePage, ModesKeepOrClearTheDataAndRestoreTheirOptions) {
    Add(Measurement("Injector current", otcChannel1, 20, 1, [](int) { return 1.0; }));
    Add(Measurement(
        "Injector voltage", otcChannel1, 105, 1, [](int) { return 2.0; }, 1, "V", "U"));
    TDIOscilloscopeOptions* volt = Ui->FOscOptions[otcChannel2];
    Write([&] {
        volt->FDIOscXStep->SetIntValue(7);
        volt->FDIOscXOffset->SetIntValue(100);
        volt->FDIOscTriggerAtd->SetIntValue(9);
        volt->FDIOscTriggerSampleCount->SetIntValue(3);
        volt->FDIOscChannel1Type->SetIntValue(4);
        volt->FDIOscChannel2Type->SetIntValue(5);
    });
    Write([&] { Ui->FDILocalOscTriggerChannel->SetIntValue(otcChannel1); });
    Tick();
    // Injector current -> voltage: the data stay, the options of the new mode are the standard ones.
    Page->TriggerChannelSelected(otcChannel2);
    Tick();
    EXPECT_EQ(Mode(), otcChannel2);
    EXPECT_EQ(Scope->DataCount(), 2);
    EXPECT_EQ(volt->FDIOscXStep->IntValue(), 0);
    EXPECT_EQ(volt->FDIOscXOffset->IntValue(), 256);
    EXPECT_EQ(volt->FDIOscTriggerAtd->IntValue(), 50);
    EXPECT_EQ(volt->FDIOscTriggerSampleCount->IntValue(), 15);
    EXPECT_EQ(volt->FDIOscChannel1Type->IntValue(), 0);
    EXPECT_EQ(volt->FDIOscChannel2Type->IntValue(), 1);
    EXPECT_EQ(Page->TriggerChannelButton()->Caption(), QStringLiteral("Injector voltage"));
    // -> analogue input 1: cleared, its own left axis and no right one.
    Page->TriggerChannelSelected(otcLocalAnalog1);
    Tick();
    EXPECT_EQ(Scope->DataCount(), 0);
    EXPECT_EQ(Page->LeftAxisType(), 3);
    EXPECT_EQ(Page->RightAxisType(), -1);
    EXPECT_EQ(Page->Chart()->yAxis->label(), QStringLiteral("Analog input 1 [V]"));
    EXPECT_EQ(Page->Chart()->yAxis2->label(), QString());
    EXPECT_EQ(Page->WiresLabel()->text(), QStringLiteral("use wire: InAn1 (gray-orange)"));
    // Analogue 1 -> 3: the data stay, the left axis follows.
    Add(Measurement(
        "Analog input 1", otcLocalAnalog1, 5, 1, [](int) { return 1.0; }, 3, "V", "U"));
    Page->TriggerChannelSelected(otcLocalAnalog3);
    Tick();
    EXPECT_EQ(Scope->DataCount(), 1);
    EXPECT_EQ(Page->LeftAxisType(), 5);
    EXPECT_EQ(Page->RightAxisType(), -1);
    // Back to the injector: both axes of the injector, cleared.
    Page->TriggerChannelSelected(otcChannel1);
    Tick();
    EXPECT_EQ(Scope->DataCount(), 0);
    EXPECT_EQ(Page->LeftAxisType(), 0);
    EXPECT_EQ(Page->RightAxisType(), 1);
}

TEST_F(DiScopePage, TheTriggerLabelScalesTheLevelByTheChannelType) {
    Page->TriggerChannelSelected(otcChannel1);
    Write([&] { Ui->FOscOptions[otcChannel1]->FDIOscTriggerAtd->SetIntValue(100); });
    Tick();
    // 100 raw steps of 0.079 A.
    EXPECT_EQ(Page->TriggerValueLabel(otcChannel1)->text(), QStringLiteral("7.90 [A]"));
    EXPECT_DOUBLE_EQ(Page->TriggerSeries()->data()->begin()->value, 100);
}

TEST_F(DiScopePage, CursorsReadTheSamplesAndAShiftKeepsItsBadge) {
    // 20 A full scale (a raw step 20 / 255 A), 2 us per sample.
    Add(Measurement("Injector current", otcChannel1, 20, 2, [](int i) { return i / 100.0; }));
    Add(Measurement(
        "Injector voltage", otcChannel1, 105, 2, [](int) { return 3.0; }, 1, "V", "U"));
    Page->RebuildOscilloscopeChart();
    SetTimeCursor(1, 100);
    SetTimeCursor(2, 110);
    SetValueCursor(1, 51);
    SetValueCursor(2, 102);
    // 100 x 2 us; 51 x 20 / 255 = 4.00 A; 102 steps 8.00 A.
    EXPECT_EQ(Line(1, 0), QStringLiteral("t1: 200 / I1: 4.00"));
    EXPECT_EQ(Line(1, 1), QStringLiteral("t2: 220 / I2: 8.00"));
    EXPECT_EQ(Line(1, 2), QStringLiteral("Δt: 20 / ΔI: 4.00"));
    EXPECT_EQ(Page->ChannelLabel(1, 0)->toolTip(), QStringLiteral("I1: 4.00 [A] -> 51"));
    EXPECT_EQ(Page->ChannelLabel(1, 2)->toolTip(), QStringLiteral("Δt: 20 [us] -> 2"));
    // 51 x 105 / 255 = 21.00 V.
    EXPECT_EQ(Line(2, 0), QStringLiteral("t1: 200 / U1: 21.00"));
    EXPECT_EQ(Page->ChannelLabel(2, 0)->toolTip(), QString());
    EXPECT_EQ(Line(3, 0), QStringLiteral("... / ..."));
    EXPECT_EQ(Page->ChannelPanel(1)->Caption(), QStringLiteral("Injector current [A]\npattern course"));

    // The first measurement 20 samples to the right: chart index 10 has no sample of it.
    Page->SetOffsetEditMode(true);
    Page->SelectOffsetMeasurement(1);
    const int rebuilds = Page->RebuildCount();
    Page->DataOffsetBar()->setValue(20);
    EXPECT_EQ(Page->RebuildCount(), rebuilds + 1);
    EXPECT_EQ(Scope->DataItem(0)->ChartOffset(), 20);
    SetTimeCursor(1, 10);
    EXPECT_EQ(Line(1, 0), QStringLiteral("t1: ... / I1: ..."));
    EXPECT_EQ(Line(1, 2), QStringLiteral("Δt: ... / ΔI: ..."));
    // Index 110 is sample 90 now: the delta counts real sample positions.
    SetTimeCursor(1, 100);
    EXPECT_EQ(Line(1, 2), QStringLiteral("Δt: 20 / ΔI: 4.00"));
    const QString badge20 = QStringLiteral("<FONT bgcolor=\"#FF0000\" ><B>20</B></FONT>");
    EXPECT_EQ(Page->ChannelBadge(1), badge20);
    EXPECT_EQ(Page->ChannelBadge(2), QStringLiteral("<FONT bgcolor=\"#FF0000\" ><B>0</B></FONT>"));
    Page->SetOffsetEditMode(false);
    EXPECT_EQ(Page->ChannelBadge(1), badge20);
    EXPECT_EQ(Page->ChannelBadge(2), QString());
    // A cursor move redraws no measurement.
    const int before = Page->RebuildCount();
    SetTimeCursor(2, 300);
    SetValueCursor(2, 10);
    EXPECT_EQ(Page->RebuildCount(), before);

    // Panel 3 has no measurement to move.
    Page->SetOffsetEditMode(true);
    Page->SelectOffsetMeasurement(3);
    EXPECT_FALSE(Page->DataOffsetPanel()->isEnabled());
    EXPECT_EQ(Page->DataOffsetPanel()->toolTip(),
              QStringLiteral("Click panel on top of the page to select data to move"));
}

TEST_F(DiScopePage, ALongMeasurementHasEightSeparatorsAndACursorBeyondANormalOneGoesBack) {
    auto first = Measurement("Signal detection", otcSignalDetect, 20, 1, [](int) { return 1.0; });
    auto second = Measurement("Signal detection", otcSignalDetect, 20, 1, [](int) { return 2.0; });
    first->SetSampleCount(100);
    second->SetSampleCount(100);
    Add(std::move(first));
    Add(std::move(second));
    Page->RebuildOscilloscopeChart();
    ASSERT_EQ(Page->SeparatorSeries().size(), 8u);
    for (std::size_t k = 0; k < 8; ++k) {
        EXPECT_DOUBLE_EQ(Page->SeparatorSeries()[k]->data()->begin()->key, 100.0 * double(k + 1));
    }
    EXPECT_DOUBLE_EQ(Page->BottomAxis()->range().upper, 1023);
    // The first half is drawn through the second.
    EXPECT_FALSE(Page->ResultSeries()[0]->visible());
    EXPECT_EQ(Scope->DataItem(1)->LinkedData(), Scope->DataItem(0));
    EXPECT_EQ(Page->ResultSeries()[1]->data()->size(), 1023);
    SetTimeCursor(2, 800);
    SetTimeCursor(1, 700);

    Scope->EnterAtomicSection();
    Scope->ClearData();
    Scope->LeaveAtomicSection();
    Add(Measurement("Injector current", otcChannel1, 20, 1, [](int) { return 1.0; }));
    Page->RebuildOscilloscopeChart();
    EXPECT_TRUE(Page->SeparatorSeries().empty());
    EXPECT_DOUBLE_EQ(Page->BottomAxis()->range().upper, 511);
    EXPECT_DOUBLE_EQ(Page->TimeCursorX(1), 150);
    EXPECT_DOUBLE_EQ(Page->TimeCursorX(2), 200);
}

TEST_F(DiScopePage, ClickedLinesComeToTheFrontAndFiveMeasurementsDraw) {
    Add(Measurement("Injector current", otcChannel1, 20, 1, [](int) { return 1.0; }));
    Add(Measurement(
        "Injector voltage", otcChannel1, 105, 1, [](int) { return 2.0; }, 1, "V", "U"));
    Page->RebuildOscilloscopeChart();
    QCPGraph* first = Page->ResultSeries()[0];
    Page->BringMeasurementToFront(0);
    EXPECT_EQ(first->pen().width(), 3);
    EXPECT_EQ(Page->ResultSeries()[1], first);
    EXPECT_EQ(Page->SeriesIndexes(), (std::vector<int>{1, 0}));
    Page->BringMeasurementToFront(1);
    EXPECT_EQ(first->pen().width(), 2);
    // The panel of the first measurement keeps its colour: red mixed 35 % into white.
    EXPECT_EQ(Page->ChannelPanel(1)->Fill().Color, TColor(0xA6A6FF));

    for (int i = 0; i < 3; ++i) {
        Add(Measurement("Injector current", otcChannel1, 20, 1, [i](int) { return 1.0 + i; }));
    }
    Page->RebuildOscilloscopeChart();
    ASSERT_EQ(Page->ResultSeries().size(), 5u);
    QSet<QRgb> colours;
    for (QCPGraph* graph : Page->ResultSeries()) {
        colours.insert(graph->pen().color().rgb());
        EXPECT_EQ(graph->data()->size(), 512);
    }
    EXPECT_EQ(colours.size(), 5);
    EXPECT_EQ(Page->ChannelPanel(4)->Caption(), QStringLiteral("Injector current [A]\nactual course"));
}

// An oscilloscope file is outside input: whatever finite number it holds for a sample or its
// full scale (the reader takes no others), the chart draws and the cursors read out short texts.
TEST_F(DiScopePage, AnyNumberFromAFileDrawsAndReadsOut) {
    const double top = std::numeric_limits<double>::max();
    const double samples[] = {1e300, -1e300, top, -top, 0, 5};
    const auto sample = [&samples](int i) { return samples[std::size_t(i) % std::size(samples)]; };
    for (const double max : {1e300, -1e300, top, 0.0, 20.0}) {
        SCOPED_TRACE(max);
        Scope->EnterAtomicSection();
        Scope->ClearData();
        Scope->LeaveAtomicSection();
        Add(Measurement("Injector current", otcChannel1, max, 2, sample));
        Add(Measurement("Injector voltage", otcChannel1, 105, 2, sample, 1, "V", "U"));
        Page->RebuildOscilloscopeChart();
        for (int x : {0, 1, 2, 3, 4}) {
            SetTimeCursor(1, x);
            SetTimeCursor(2, x + 1);
            SetValueCursor(1, 255);
            SetValueCursor(2, 0);
            for (int panel : {1, 2}) {
                for (int line : {0, 1, 2}) {
                    EXPECT_LE(Line(panel, line).size(), 60) << Line(panel, line).toStdString();
                }
            }
        }
        EXPECT_FALSE(Page->grab().isNull());
    }
}

TEST_F(DiScopePage, CursorsArePickedWithinFifteenTheLegendHidesAndAutomaticModeLocksTheSettings) {
    Add(Measurement("Injector current", otcChannel1, 20, 1, [](int) { return 1.0; }));
    Add(Measurement(
        "Injector voltage", otcChannel1, 105, 1, [](int) { return 2.0; }, 1, "V", "U"));
    Page->RebuildOscilloscopeChart();
    SetTimeCursor(1, 100);
    SetTimeCursor(2, 130);
    SetValueCursor(1, 51);
    SetValueCursor(2, 200);
    // The nearest cursor within 15, the first on a tie, none further away (0).
    EXPECT_EQ(Page->FindTimeCursorAt(85), 1);
    EXPECT_EQ(Page->FindTimeCursorAt(84), 0);
    EXPECT_EQ(Page->FindTimeCursorAt(115), 1);
    EXPECT_EQ(Page->FindTimeCursorAt(116), 2);
    EXPECT_EQ(Page->FindTimeCursorAt(146), 0);
    EXPECT_EQ(Page->FindValueCursorAt(66), 1);
    EXPECT_EQ(Page->FindValueCursorAt(67), 0);
    EXPECT_EQ(Page->FindValueCursorAt(186), 2);

    // Ctrl+Right and Ctrl+Left move the selected cursor by 5.
    Page->SelectTimeCursor(1);
    QTest::keyClick(Page->TimeCursorBar(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(Page->TimeCursorX(1), 105);
    QTest::keyClick(Page->TimeCursorBar(), Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(Page->TimeCursorBar(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(Page->TimeCursorX(1), 95);

    // Unticked in the legend: the measurement is hidden and its panel reads nothing.
    Page->ClickLegend(0, false);
    EXPECT_FALSE(Scope->DataItem(0)->Visible());
    EXPECT_TRUE(Scope->DataItem(1)->Visible());
    EXPECT_EQ(Line(1, 0), QStringLiteral("... / ..."));
    EXPECT_EQ(Line(2, 0), QStringLiteral("t1: 95 / U1: 21.00"));
    Page->ClickLegend(0, true);
    EXPECT_TRUE(Scope->DataItem(0)->Visible());

    // Automatic mode: neither the mode nor Clear, Save and Load can be used.
    QList<QWidget*> locked = {Page->TriggerChannelButton()};
    for (const char* name : {"BtnClearSelected", "BtnSaveData", "BtnLoadFromFile"}) {
        auto* button = Page->PnlView()->findChild<QAbstractButton*>(QLatin1String(name));
        ASSERT_TRUE(button) << name;
        locked << button;
    }
    Write([&] { Ui->FDILocalOscAutoMode_UI->SetIntValue(1); });
    Tick();
    for (QWidget* control : locked) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_FALSE(control->isEnabled());
        auto* overlay = control->parentWidget()->findChild<QLabel*>(control->objectName() +
                                                                    QStringLiteral("_DisabledHintLabel"));
        ASSERT_TRUE(overlay);
        EXPECT_EQ(overlay->toolTip(), QStringLiteral("Unavailable with automatic oscilloscope mode"));
    }
    Write([&] { Ui->FDILocalOscAutoMode_UI->SetIntValue(0); });
    Tick();
    for (QWidget* control : locked) {
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    }
}

TEST_F(DiScopePage, AManualTimeOutWarnsOnceAndRebuilds) {
    const int rebuilds = Page->RebuildCount();
    Scope->SetTimeOut(true);
    Page->UpdateMeasurementState(false);
    Page->UpdateMeasurementState(false);
    Questions.removeDuplicates();
    ASSERT_EQ(Questions.size(), 1);
    EXPECT_TRUE(Questions[0].contains(QStringLiteral("Oscilloscope could not collect data.")));
    EXPECT_EQ(Page->RebuildCount(), rebuilds + 1);
    EXPECT_FALSE(Scope->TimeOut());
}

// Files refused by the page's "From file..." (a foreign first line, a separator without its quotes,
// a row one field short, a FIFO picked as a file) leave the measurements held: the store keeps
// them, the chart draws them, and the user is told why.
TEST_F(DiScopePage, AFileRefusedFromTheLoadButtonLeavesTheMeasurementsHeld) {
    const QString file = Home.filePath("refused.osc");
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            files->selectFile(file);
            QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
        }
    });
    user.start(5);
    Add(Measurement("Injector current", otcChannel1, 20, 1, [](int i) { return i / 100.0; }));
    Add(Measurement(
        "Injector voltage", otcChannel1, 105, 1, [](int) { return 2.0; }, 1, "V", "U"));
    const QByteArray head = "OSCILLOSCOPE\r\nDecimalSeparator;\".\"\r\n";
    struct TCase {
        const char* What;
        QByteArray Bytes;  // empty: a FIFO
        QString Reason;
    };
    const TCase cases[] = {
        {.What = "foreign first line",
         .Bytes = "RECDATA\r\nDecimalSeparator;\".\"\r\n",
         .Reason = "[A1] - Unrecognized file header"},
        {.What = "separator without quotes",
         .Bytes = "OSCILLOSCOPE\r\nDecimalSeparator;.\r\n",
         .Reason = "[A2] - Invalid element in file header (DecimalSeparator)"},
        {.What = "a row one field short",
         .Bytes = head + "Data;A;B;\r\nMaxValue;20;\r\n",
         .Reason = "[B3] - File corrupted"},
        {.What = "a FIFO", .Bytes = {}, .Reason = "is not a file"},
    };
    auto* load = Page->PnlView()->findChild<QAbstractButton*>(QStringLiteral("BtnLoadFromFile"));
    ASSERT_TRUE(load);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        QFile::remove(file);
        if (c.Bytes.isEmpty()) {
            MakeFifo(file);
        } else {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.Bytes);
        }
        Questions.clear();
        load->click();
        ASSERT_EQ(Scope->DataCount(), 2);
        EXPECT_EQ(Scope->DataItem(0)->Title(), QStringLiteral("Injector current"));
        EXPECT_DOUBLE_EQ(Scope->DataItem(0)->ValueBuffer()[300], 3.0);
        Page->RebuildOscilloscopeChart();
        ASSERT_EQ(Page->ResultSeries().size(), 2u);
        EXPECT_EQ(Page->ResultSeries()[0]->data()->size(), 512);
        EXPECT_EQ(Questions.filter(c.Reason).size(), 1) << Questions.join('\n').toStdString();
    }
}

}  // namespace
