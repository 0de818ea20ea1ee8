// labels: e2e
// The DI oscilloscope page connected to a simulated DI unit of version 5 while the car runs on gas
// (the shared ConfigPagesConnected fixture): an automatic-mode time-out shows the red panel, and
// signal detection and an analogue input are refused with the old mode kept.

#include "AdvGlowButton.h"
#include "AdvSmoothPanel.h"
#include "ConfigPagesFixture.h"
#include "Modules.DI.Oscilloscope.h"
#include "QtPrinters.h"
#include "WaitFor.h"
#include "Win.PageDIOscilloscope.h"

#include <qcustomplot.h>
#include <QSlider>

namespace {

using namespace std::chrono_literals;

// The page made after the start, with the start's empty pair removed.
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

// Connected to a simulated DI unit of version DiVersion while the car runs on gas.
template <std::uint8_t DiVersion>
class DiScopeConnected : public ConfigPagesConnected, public TScopePage {
protected:
    DiScopeConnected() : ConfigPagesConnected(true, DiVersion) { Tarvo1.SetSystemState(SS_RUN_GAS); }
    void SetUp() override {
        ConfigPagesConnected::SetUp();
        Make(Di);
    }
    void TearDown() override {
        Free();
        ConfigPagesConnected::TearDown();
    }
};
using DiScopeV5 = DiScopeConnected<5>;

TEST_F(DiScopeV5, RefusedModesKeepTheOldOneAndAnAutomaticTimeOutShowsTheRedPanel) {
    ASSERT_TRUE(WaitFor([&] { return Tarvo->SystemStateWaitOrGas(); }, 5s));
    TUIStateDI* ui = Di->UIState();
    // Automatic mode: the red panel until the next read, no box.
    Write([&] { ui->FDILocalOscAutoMode_UI->SetIntValue(1); });
    Scope->SetTimeOut(true);
    Page->UpdateMeasurementState(false);
    EXPECT_TRUE(Questions.isEmpty()) << Questions.join('|').toStdString();
    EXPECT_FALSE(Page->ProgressPanel()->isHidden());
    EXPECT_EQ(Page->ProgressPanel()->Fill().Color, TColor(0x1D17E8));
    Page->UpdateMeasurementState(false);
    EXPECT_FALSE(Page->ProgressPanel()->isHidden());
    Scope->SetReadData(true);
    Page->UpdateMeasurementState(false);
    EXPECT_TRUE(Page->ProgressPanel()->isHidden());
    Write([&] { ui->FDILocalOscAutoMode_UI->SetIntValue(0); });

    // The refused modes keep the mode the unit has.
    const int old = ui->FDILocalOscTriggerChannel->IntValue();
    Page->TriggerChannelSelected(otcSignalDetect);
    Tick();
    EXPECT_EQ(Questions.filter(QStringLiteral("This oscilloscope mode requires working on petrol")).size(), 1)
        << Questions.join('|').toStdString();
    EXPECT_EQ(ui->FDILocalOscTriggerChannel->IntValue(), old);
    AnswerWith = QStringLiteral("No");
    Page->TriggerChannelSelected(otcLocalAnalog2);
    Tick();
    // The answerer notes a box on each of its ticks until the box takes the answer.
    Questions.removeDuplicates();
    EXPECT_EQ(Questions.filter(QStringLiteral("This option requires gas ECU version: >= 5.1C r1")).size(), 1)
        << Questions.join('|').toStdString();
    EXPECT_EQ(ui->FDILocalOscTriggerChannel->IntValue(), old);
    EXPECT_EQ(Page->TriggerChannelButton()->Caption(),
              QLatin1String(TPageDIOscilloscope::Modes()[std::size_t(old)].Caption));
}

}  // namespace
