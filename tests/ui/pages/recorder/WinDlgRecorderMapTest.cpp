// labels: ui
// The recorder map over a small recording: runs of N samples per point with the leftovers dropped,
// a new run for every search result, points from the whole buffer without conditions, the chart
// turning 2D again when the depth variable goes, a row without a variable or with a bad value
// keeping the previous chart, the ten relation captions by index, and the point hints.

#include "Win.DlgRecorderMap.h"

#include "AdvGlowButton.h"
#include "FakePlatform.h"
#include "Lib.Common.h"
#include "RecorderRig.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "WinDlgRecorderMapTest";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class RecorderMap : public ::testing::Test {
protected:
    // 25 samples: engine speed 1000 + 100 i, pressure i / 10, system state i mod 3.
    RecorderMap() {
        App();
        Rig.Recorder->StartRecording(false);
        for (int i = 0; i < 25; ++i) {
            Rig.Record(1000 + 100 * i, i / 10.0, i % 3);
        }
        Rig.Recorder->StopRecording();
        Dlg = std::make_unique<TDlgRecorderMap>(nullptr, Rig.Recorder.get());
    }
    int Var(const char* Name) const { return Rig.Recorder->CurrentVariables()->IndexOf(QLatin1String(Name)); }
    // Engine speed over pressure, averaging N.
    void Choose2D(int N) {
        Dlg->SelectVariable(0, Var("RealRPM"));
        Dlg->SelectVariable(1, Var("RealPcol"));
        Dlg->TrBAveragging->setValue(N);
    }
    std::size_t Beeps() const { return Platform.WarningBeeps.size(); }

    TFakePlatform Platform;
    TCommon Common;
    TRecorderRig Rig;
    std::unique_ptr<TDlgRecorderMap> Dlg;
};

TEST_F(RecorderMap, RunsOfNSamplesMakeOnePointEachAndLeftoversAreDropped) {
    const QString rpm = QStringLiteral("RealRPM"), pcol = QStringLiteral("RealPcol");
    // Averaging 10 over 25 samples: samples 0..9 and 10..19; 20..24 are dropped.
    const auto ten = RecorderMapPoints(*Rig.Recorder, {{0, 24}}, rpm, pcol, QString(), 10);
    ASSERT_EQ(ten.size(), 2u);
    EXPECT_NEAR(ten[0].X, 0.45, 1e-9);
    EXPECT_NEAR(ten[0].Y, 1450, 1e-9);
    EXPECT_NEAR(ten[1].X, 1.45, 1e-9);
    EXPECT_NEAR(ten[1].Y, 2450, 1e-9);
    // Averaging 1: one point per sample.
    const auto one = RecorderMapPoints(*Rig.Recorder, {{0, 24}}, rpm, pcol, QString(), 1);
    ASSERT_EQ(one.size(), 25u);
    EXPECT_NEAR(one[24].Y, 3400, 1e-9);
    // Every result starts a run of its own: 0..5 and 6..11 give one point each with 4, not three.
    const auto split = RecorderMapPoints(*Rig.Recorder, {{0, 5}, {6, 11}, {9, 3}}, rpm, pcol, QString(), 4);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_NEAR(split[0].Y, 1150, 1e-9);
    EXPECT_NEAR(split[1].Y, 1750, 1e-9);
    // With a depth variable each point carries its mean, and the points run by X, then by Z.
    const auto deep =
        RecorderMapPoints(*Rig.Recorder, {{0, 2}, {3, 5}}, pcol, QStringLiteral("RealSystemState"), rpm, 1);
    ASSERT_EQ(deep.size(), 6u);
    // (state, pressure, speed): (0, 0, 1000) (0, 0.3, 1300) (1, 0.1, 1100) (1, 0.4, 1400) ...
    const double expected[6][3] = {{0, 0, 1000},   {0, 0.3, 1300}, {1, 0.1, 1100},
                                   {1, 0.4, 1400}, {2, 0.2, 1200}, {2, 0.5, 1500}};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(deep[i].X, expected[i][0], 1e-9) << i;
        EXPECT_NEAR(deep[i].Y, expected[i][1], 1e-9) << i;
        EXPECT_NEAR(deep[i].Z, expected[i][2], 1e-9) << i;
    }
    // A variable the recording lacks gives no point.
    EXPECT_TRUE(
        RecorderMapPoints(*Rig.Recorder, {{0, 24}}, QStringLiteral("Nothing"), pcol, QString(), 1).empty());
}

TEST_F(RecorderMap, AnOlderSetIsReadByNameAndSkippedWhereItLacksAVariable) {
    // A later set records pressure and engine speed only, in that order.
    TVariableRecList later;
    later.Add(Rig.Dev("RealPcol"), 0, 10, QString(), true, true, false);
    later.Add(Rig.Dev("RealRPM"), 0, 10000, QString(), true, true, false);
    Rig.Recorder->CurrentVariables()->Assign(&later);
    Rig.Recorder->StartRecording(false);
    Rig.Record(9000, 5, 2);
    Rig.Recorder->StopRecording();
    ASSERT_EQ(Rig.Recorder->DataCount(), 26);
    const QString rpm = QStringLiteral("RealRPM"), pcol = QStringLiteral("RealPcol");
    // Both sets give their points, each read by the variables' names.
    const auto flat = RecorderMapPoints(*Rig.Recorder, {{0, 25}}, rpm, pcol, QString(), 1);
    ASSERT_EQ(flat.size(), 26u);
    EXPECT_NEAR(flat.back().X, 5, 1e-9);
    EXPECT_NEAR(flat.back().Y, 9000, 1e-9);
    // The later set lacks the system state: its sample gives no point.
    const auto deep =
        RecorderMapPoints(*Rig.Recorder, {{0, 25}}, rpm, pcol, QStringLiteral("RealSystemState"), 1);
    ASSERT_EQ(deep.size(), 25u);
    EXPECT_NEAR(deep.back().Y, 3400, 1e-9);
}

TEST_F(RecorderMap, WithoutConditionsTheWholeBufferIsMapped) {
    Choose2D(10);
    Dlg->AdvGwBGenerateChartClick();
    EXPECT_FALSE(Dlg->Chart3D());
    ASSERT_EQ(Dlg->Points().size(), 2u);
    EXPECT_EQ(Dlg->ChtRecorderMap->graph(0)->dataCount(), 2);
    EXPECT_EQ(Beeps(), 0u);
    // A condition narrows it: engine speed above 2450 leaves samples 15..24, one point with 10.
    Dlg->BtnConditionAddClick();
    Dlg->SelectConditionVariable(1, Var("RealRPM"));
    Dlg->RowPanel(1)->EdtValue->setText(QStringLiteral("2450"));
    EXPECT_EQ(Dlg->Condition(1).Relation, RELATION_GREATER_THAN);
    Dlg->AdvGwBGenerateChartClick();
    ASSERT_EQ(Dlg->Points().size(), 1u);
    EXPECT_NEAR(Dlg->Points()[0].Y, 2950, 1e-9);
}

TEST_F(RecorderMap, DepthMakesTheChart3DAndRemovingItMakes2DAgain) {
    Choose2D(1);
    Dlg->SelectVariable(2, Var("RealSystemState"));
    Dlg->AdvGwBGenerateChartClick();
    EXPECT_TRUE(Dlg->Chart3D());
    EXPECT_EQ(Dlg->Points().size(), 25u);
    EXPECT_EQ(Dlg->PointHint(0).count(QStringLiteral("\r\n")), 2);
    Dlg->BtBDeleteRange2Click();
    EXPECT_EQ(Dlg->AdvGwBRange2->Caption(), QStringLiteral("Select"));
    EXPECT_EQ(Dlg->VariableIndex(2), -1);
    Dlg->AdvGwBGenerateChartClick();
    EXPECT_FALSE(Dlg->Chart3D());
    EXPECT_EQ(Dlg->ChtRecorderMap->graph(0)->dataCount(), 25);
}

TEST_F(RecorderMap, AnIncompleteRowBeepsAndKeepsThePreviousChart) {
    // Without the value or X variable: only a beep.
    Dlg->AdvGwBGenerateChartClick();
    EXPECT_EQ(Beeps(), 1u);
    EXPECT_TRUE(Dlg->Points().empty());

    Choose2D(5);
    Dlg->AdvGwBGenerateChartClick();
    ASSERT_EQ(Dlg->Points().size(), 5u);
    Dlg->BtnConditionAddClick();
    Dlg->TrBAveragging->setValue(1);
    Dlg->AdvGwBGenerateChartClick();
    EXPECT_EQ(Beeps(), 2u) << "a row without a variable";
    EXPECT_EQ(Dlg->Points().size(), 5u);
    EXPECT_EQ(Dlg->ChtRecorderMap->graph(0)->dataCount(), 5);
    Dlg->SelectConditionVariable(1, Var("RealRPM"));
    Dlg->RowPanel(1)->EdtValue->setText(QStringLiteral("12x"));
    Dlg->AdvGwBGenerateChartClick();
    EXPECT_EQ(Beeps(), 3u) << "a value that does not parse";
    EXPECT_EQ(Dlg->Points().size(), 5u);
    // Deleting the row lets the generation through again.
    Dlg->BtnConditionDeleteClick(1);
    Dlg->AdvGwBGenerateChartClick();
    EXPECT_EQ(Dlg->Points().size(), 25u);
}

TEST_F(RecorderMap, RelationsFollowTheirCaptionsByIndex) {
    Dlg->BtnConditionAddClick();
    QComboBox* relation = Dlg->RowPanel(1)->CmBRelation;
    const QStringList captions = {"Mniejsze", "Rowne",    "Wieksze",  "Rozne",       "Stale",
                                  "Rosnace",  "Malejace", "Niestale", "Niemalejace", "Nierosnace"};
    ASSERT_EQ(relation->count(), captions.size());
    for (int i = 0; i < relation->count(); ++i) {
        EXPECT_EQ(relation->itemText(i), captions[i]);
    }
    relation->setCurrentIndex(5);
    EXPECT_EQ(Dlg->Condition(1).Relation, RELATION_ASCENDING);
    relation->setCurrentIndex(9);
    EXPECT_EQ(Dlg->Condition(1).Relation, RELATION_NOT_DESCENDING);
}

TEST_F(RecorderMap, PointHintNamesTheAxesWithTwoDecimals) {
    Choose2D(10);
    Dlg->AdvGwBGenerateChartClick();
    const QString x = Dlg->AdvGwBRange1->Caption(), value = Dlg->AdvGwBValue->Caption();
    EXPECT_EQ(Dlg->PointHint(0), x + QStringLiteral(": 0.45\r\n") + value + QStringLiteral(": 1450.00"));
    EXPECT_TRUE(Dlg->PointHint(7).isEmpty());
}

}  // namespace
