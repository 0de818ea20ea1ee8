// labels: e2e
// The MOSA page over the program's real objects (the shared ConfigPages fixture, OFF-LINE): the
// learning levels from the petrol RPM maps, the cell hint, the fill of the RPM maps, the limits of
// the maximum correction, the working point and the enable question against OSA.

#include "../config/ConfigPagesFixture.h"
#include "AdvSmoothPanel.h"
#include "Modules.Tarvo.Maps.h"
#include "UpDown.h"
#include "Win.PageMosaAdaptation.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

TEST(MosaRules, LevelsFillTextsAndNearestBreakpoint) {
    struct TLevel {
        int Row, Count, Level;
    };
    // Rows 1-2 fill at 4 points (count x 6 div 4), rows 3-5 at 6; never past the last colour.
    const TLevel levels[] = {{.Row = 1, .Count = 3, .Level = 4}, {.Row = 2, .Count = 4, .Level = 6},
                             {.Row = 2, .Count = 1, .Level = 1}, {.Row = 1, .Count = 5, .Level = 6},
                             {.Row = 3, .Count = 5, .Level = 5}, {.Row = 5, .Count = 9, .Level = 6},
                             {.Row = 4, .Count = 0, .Level = 0}};
    for (const TLevel& c : levels) {
        EXPECT_EQ(TPageMosaAdaptation::LevelOf(c.Row, c.Count), c.Level) << c.Row << "/" << c.Count;
    }
    EXPECT_EQ(TPageMosaAdaptation::FillText(0), QStringLiteral("  0 %"));
    EXPECT_EQ(TPageMosaAdaptation::FillText(5), QStringLiteral(" 50 %"));
    EXPECT_EQ(TPageMosaAdaptation::FillText(10), QStringLiteral("100 %"));

    const std::vector<double> rpm = {1000, 2000, 3000, 4000, 5000};
    const std::pair<double, int> nearest[] = {{500, 1},  {1400, 1}, {1600, 2}, {2500, 2},
                                              {2501, 3}, {4999, 5}, {6000, 5}};
    for (const auto& [value, cell] : nearest) {
        EXPECT_EQ(TPageMosaAdaptation::FindNearestRangeCellNumber(rpm, value), cell) << value;
    }
}

class MosaPage : public ConfigPages {
protected:
    void SetUp() override {
        ConfigPages::SetUp();
        Page = TBaseView::Create<TPageMosaAdaptation>();
        // The start shows every control its variable; the page comes after it here.
        Binder->ForceBindingEvents(QString());
        Ui = Tarvo->UIState();
        Write([&] {
            for (std::size_t k = 0; k < 5; ++k) {
                Ui->FAdaptRangesRpm[k]->SetIntValue(2000 + 1000 * int(k));
                Ui->FAdaptRangesTb[k]->SetDoubleValue(2.0 + double(k));
            }
        });
        Tick();
    }
    void TearDown() override {
        Page->deleteLater();
        QCoreApplication::sendPostedEvents(Page, QEvent::DeferredDelete);
        ConfigPages::TearDown();
    }
    // Petrol RPM map K (0: 2000 .. 4: 6000) with points at these manifold pressures [bar].
    void SetPetrolMap(std::size_t K, const std::vector<double>& Pressures) {
        Write([&] {
            for (std::size_t i = 0; i < Pressures.size(); ++i) {
                Ui->FArrayOfPetrolRpmMapPointArray[K][i]->FLocalPcol->SetDoubleValue(Pressures[i]);
            }
            Ui->FRealPetrolRpmMapPointsCount[K]->SetIntValue(int(Pressures.size()));
        });
        Tick();
    }
    QLabel* Label(const char* Name) const { return Page->PnlPage()->findChild<QLabel*>(QLatin1String(Name)); }

    TPageMosaAdaptation* Page = nullptr;
    TUIStateTarvo* Ui = nullptr;
};

TEST_F(MosaPage, LevelsAndHintsComeFromThePetrolMapOfTheColumn) {
    // 2000 rpm: three points at low pressure (one exactly at 0.6 bar); 3000 rpm: nine above it.
    SetPetrolMap(0, {0.3, 0.6, 0.5});
    SetPetrolMap(1, {0.8, 0.9, 1.0, 0.7, 0.8, 0.9, 1.1, 1.2, 0.65});
    EXPECT_EQ(Page->LearningLevel(1, 1), 4);
    EXPECT_EQ(Page->LearningLevel(2, 1), 4);
    EXPECT_EQ(Page->LearningLevel(3, 1), 0);
    EXPECT_EQ(Page->CellHint(1, 1), QStringLiteral("Petrol map points:  3 / 4  (75%)"));
    EXPECT_EQ(Page->CellHint(4, 1), QStringLiteral("Petrol map points:  0 / 6  (0%)"));
    EXPECT_EQ(Page->LearningLevel(5, 2), 6);
    EXPECT_EQ(Page->LearningLevel(2, 2), 0);
    EXPECT_EQ(Page->CellHint(0, 2), QString());
    // Level 4 is drawn $00FFE0, full learning $00FF00.
    EXPECT_EQ(Page->CellColor(1, 1), TColor(0x00FFE0));
    EXPECT_EQ(Page->CellColor(2, 5), TColor(0x00FF00));
    // Two equal break-points: the second column reads the first map with that speed.
    Write([&] { Ui->FAdaptRangesRpm[1]->SetIntValue(2000); });
    EXPECT_EQ(Page->LearningLevel(1, 2), 4);
    EXPECT_EQ(Page->LearningLevel(5, 2), 0);
    // A count beyond the map's ten points reads the ten.
    Write([&] { Ui->FRealPetrolRpmMapPointsCount[4]->SetIntValue(200); });
    EXPECT_LE(Page->LearningCount(3, 5), 10);
}

TEST_F(MosaPage, TheFillLabelsReadTheCountsInPercent) {
    Write([&] {
        Ui->FRealPetrolRpmMapPointsCount[0]->SetIntValue(0);
        Ui->FRealPetrolRpmMapPointsCount[1]->SetIntValue(5);
        Ui->FRealGasRpmMapPointsCount[4]->SetIntValue(10);
    });
    Tick();
    EXPECT_EQ(Label("LblRpmMapsPetrol2000")->text(), QStringLiteral("  0 %"));
    EXPECT_EQ(Label("LblRpmMapsPetrol3000")->text(), QStringLiteral(" 50 %"));
    EXPECT_EQ(Label("LblRpmMapsGas6000")->text(), QStringLiteral("100 %"));
}

TEST_F(MosaPage, TheMaximumCorrectionStopsAtTwoAndTwentyFiveWithABeep) {
    auto* arrows = Page->PnlPage()->findChild<TUpDown*>(QStringLiteral("UpDMapAdaptMaxCorr"));
    auto* edit = Page->PnlPage()->findChild<QLineEdit*>(QStringLiteral("YedMapAdaptMaxCorr"));
    ASSERT_TRUE(arrows && edit);
    struct TCase {
        int Before;
        TUDBtnType Button;
        int After;
        bool Beep;
    };
    const TCase cases[] = {{.Before = 3, .Button = btPrev, .After = 2, .Beep = false},
                           {.Before = 2, .Button = btPrev, .After = 2, .Beep = true},
                           {.Before = 24, .Button = btNext, .After = 25, .Beep = false},
                           {.Before = 25, .Button = btNext, .After = 25, .Beep = true}};
    for (const TCase& c : cases) {
        Write([&] {
            Ui->FMapAdaptMaxCorr->SetIntValue(c.Before);
            Ui->FLocalInvalidMosaMaxCorr->SetEnabled(false);
        });
        Tick();
        Beeps().clear();
        arrows->Click(c.Button);
        Tick();
        EXPECT_EQ(Ui->FMapAdaptMaxCorr->IntValue(), c.After) << c.Before;
        EXPECT_EQ(edit->text(), QString::number(c.After));
        EXPECT_EQ(!Beeps().isEmpty(), c.Beep) << c.Before;
        // Only a change marks the maximum for writing.
        EXPECT_EQ(Ui->FLocalInvalidMosaMaxCorr->Enabled(), c.Before != c.After) << c.Before;
    }
}

TEST_F(MosaPage, TheWorkingPointPlacesTheCrosshairsAndTheNearestCell) {
    Page->PnlView()->resize(796, 402);
    Page->UpdateControlSize(nullptr);
    TAdvStringGrid* table = Page->Table();
    const int width = table->viewport()->width();
    const int height = table->viewport()->height();
    const auto centre = [](int Start, int Size) { return (Start + Start + Size) / 2; };
    // Below the first break-points: the middle of the first data column and row.
    Write([&] {
        Ui->FRealRPM->SetDoubleValue(1000);
        Ui->FRealAvgTb->SetDoubleValue(1.0);
    });
    Page->UpdateCyclicValues();
    EXPECT_EQ(Page->CrossCols()->x(), centre(table->columnViewportPosition(1), table->columnWidth(1)));
    EXPECT_EQ(Page->CrossRows()->y(), centre(table->rowViewportPosition(1), table->rowHeight(1)));
    EXPECT_EQ(Page->ActualColIdx(), 1);
    EXPECT_EQ(Page->ActualRowIdx(), 1);
    EXPECT_EQ(Page->SelectedCol(), 1);
    // Far above the last: at the table's edge, the last cells.
    Write([&] {
        Ui->FRealRPM->SetDoubleValue(9000);
        Ui->FRealAvgTb->SetDoubleValue(20.0);
    });
    Page->UpdateCyclicValues();
    EXPECT_EQ(Page->CrossCols()->x(), width - Page->CrossCols()->width());
    EXPECT_EQ(Page->CrossRows()->y(), height - Page->CrossRows()->height());
    EXPECT_EQ(Page->ActualColIdx(), 5);
    EXPECT_EQ(Page->ActualRowIdx(), 5);
    // 3400 rpm is nearer 3000 (column 2), 4.6 ms nearer 5.0 (row 4); the cross colours the four
    // cells up to the selection (column 3, row 4) and the headers of the nearest ones.
    Write([&] {
        Ui->FRealRPM->SetDoubleValue(3400);
        Ui->FRealAvgTb->SetDoubleValue(4.6);
    });
    Page->UpdateCyclicValues();
    EXPECT_EQ(Page->ActualColIdx(), 2);
    EXPECT_EQ(Page->ActualRowIdx(), 4);
    EXPECT_EQ(Page->SelectedCol(), 3);
    EXPECT_EQ(Page->SelectedRow(), 4);
    Page->PnlPage()->findChild<QCheckBox*>(QStringLiteral("ChBColorCross"))->setChecked(true);
    EXPECT_EQ(Page->CellColor(2, 3), TColor(0xC0C0C0));
    EXPECT_EQ(Page->CellColor(3, 4), TColor(0xC0C0C0));
    EXPECT_EQ(Page->CellColor(1, 4), Page->MosaRpmColors()[0]);
    EXPECT_EQ(Page->CellColor(2, 0), TColor(0xA4A0A0));
    EXPECT_EQ(Page->CellColor(0, 4), TColor(0xA4A0A0));
}

TEST_F(MosaPage, EnablingWhileOsaIsOnAsksAndSwitchesOsaOff) {
    Write([&] { Obd->UIState()->FOBDConfig_1_EE_isAdaptationEnabled->SetEnabled(true); });
    Tick();
    auto* enable = Page->PnlPage()->findChild<QCheckBox*>(QStringLiteral("ChBMapAdaptation"));
    enable->click();
    Tick();
    ASSERT_EQ(Questions.size(), 1);
    EXPECT_TRUE(Questions[0].contains(QStringLiteral("OSA - OBD System Adaptation")))
        << Questions[0].toStdString();
    EXPECT_TRUE(Ui->FOptionMapAdaptationEnabled->Enabled());
    EXPECT_FALSE(Obd->UIState()->FOBDConfig_1_EE_isAdaptationEnabled->Enabled());
    EXPECT_TRUE(enable->isChecked());
}

}  // namespace
