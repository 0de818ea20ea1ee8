// labels: ui
// The recorder search dialog over a small recording: how rows are marked and when Search is
// allowed, deleting a row, the result list's times, the not-found text, and a picked result moving
// the recorder views.

#include "Win.DlgRecorderSearch.h"

#include "Lib.MessageQueue.h"
#include "RecorderRig.h"
#include "Win.CtlRecorderPanel.h"
#include "Win.CtlRecorderView.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace {

// Creates the single QApplication on first call and returns the same one after that. argc and argv
// are static because Qt requires them to stay valid for as long as the application object lives.
QApplication& App() {
    static int argc = 1;
    static char name[] = "WinDlgRecorderSearchTest";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's input devices outlive the tests.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// TDateTime counts in days, so Ms is divided by the milliseconds in a day. Sample i lies 250 * i
// ms after sample 0, which is why the result list shows sample 6 as 00:00:01.500.
TDateTime At(int Ms) {
    return EncodeDateTime(2026, 3, 14, 10, 0, 0, 0) + static_cast<double>(Ms) / MSecsPerDay;
}

class RecorderSearch : public ::testing::Test {
protected:
    // Twenty samples give engine speeds from 1000 to 2900 rpm. SetWhen replaces each recorded
    // timestamp, so the times the dialog lists do not depend on the clock. The dialog is built
    // over the finished recording.
    void SetUp() override {
        App();
        // Engine speed 1000 + 100 * i at 250 ms steps.
        Rig.Recorder->StartRecording(false);
        for (int i = 0; i < 20; ++i) {
            Rig.Record(1000 + 100 * i, 1.0, 5);
            Rig.Recorder->FindSample(i).SetWhen(At(250 * i));
        }
        Rig.Recorder->StopRecording();
        Dlg = std::make_unique<TDlgRecorderSearch>(nullptr, Rig.Recorder.get());
    }
    // Destroys the view, then the dialog, while the recorder owned by Rig is still alive.
    void TearDown() override {
        View.reset();
        Dlg.reset();
    }
    // The index of Name in the recorder's current variable list, in the form
    // SelectConditionVariable takes.
    int Var(const char* Name) const { return Rig.Recorder->CurrentVariables()->IndexOf(QLatin1String(Name)); }
    // A row on the engine speed with the relation and value.
    void AddRow(TRelationType Relation, const QString& Value) {
        // Rows are numbered from 1, so the new row's number equals the row count after the add.
        Dlg->BtnConditionAddClick();
        const int row = Dlg->RowCount();
        Dlg->SelectConditionVariable(row, Var("RealRPM"));
        Dlg->SetRelation(row, Relation);
        Dlg->RowPanel(row)->EdtValue->setText(Value);
    }
    // Each row's three columns are joined with no separator and rows are joined with a space, so
    // one result reads like 00:00:01.500-00:00:01.750.
    QString Results() const {
        QStringList rows;
        for (int i = 0; i < Dlg->LsVResults->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = Dlg->LsVResults->topLevelItem(i);
            rows << item->text(0) + item->text(1) + item->text(2);
        }
        return rows.join(QLatin1Char(' '));
    }

    TRecorderRig Rig;
    std::unique_ptr<TDlgRecorderSearch> Dlg;
    std::unique_ptr<TCtlRecorderView> View;
};

TEST_F(RecorderSearch, RowsAreMarkedUntilSoundAndOnlySoundRowsAllowSearch) {
    // With no row at all, Search is off. Its tooltip is checked only for having three lines.
    EXPECT_FALSE(Dlg->BtnSearch->isEnabled()) << "no row yet";
    EXPECT_EQ(Dlg->BtnSearch->toolTip().split(QLatin1Char('\n')).size(), 3);
    Dlg->BtnConditionAddClick();
    // A new row has no variable yet. It is marked red, its button reads Select, and its relation
    // starts at >.
    EXPECT_EQ(Dlg->RowMark(1), TDlgRecorderSearch::KRowMissingVariable);
    EXPECT_EQ(Dlg->RowPanel(1)->palette().color(QPalette::Window), QColor(0xFF, 0x00, 0x00));
    EXPECT_EQ(Dlg->RowPanel(1)->BtnVariable->text(), QStringLiteral("Select"));
    EXPECT_EQ(Dlg->RowPanel(1)->toolTip(), QStringLiteral("All conditions must have selected parameters."));
    EXPECT_EQ(Dlg->RowPanel(1)->CmBRelation->currentText(), QStringLiteral(">"));
    EXPECT_FALSE(Dlg->BtnSearch->isEnabled());
    Dlg->SelectConditionVariable(1, Var("RealRPM"));

    struct TCase {
        const char* Text;
        TColor Mark;
        double Value;
    };
    // Comma and dot are both taken as the decimal point, and negative values are accepted. Search
    // is enabled exactly when the row carries no mark. The 1.5x case expects Value 1.5, the same
    // as the case before it.
    for (const TCase c : {TCase{.Text = "1,5", .Mark = clNone, .Value = 1.5},
                          TCase{.Text = "1.5", .Mark = clNone, .Value = 1.5},
                          TCase{.Text = "1.5x", .Mark = TDlgRecorderSearch::KRowBadValue, .Value = 1.5},
                          TCase{.Text = "-20", .Mark = clNone, .Value = -20}}) {
        SCOPED_TRACE(c.Text);
        Dlg->RowPanel(1)->EdtValue->setText(QString::fromLatin1(c.Text));
        EXPECT_EQ(Dlg->RowMark(1), c.Mark);
        EXPECT_EQ(Dlg->BtnSearch->isEnabled(), c.Mark == clNone);
        EXPECT_DOUBLE_EQ(Dlg->Condition(1).Value, c.Value);
        if (c.Mark == TDlgRecorderSearch::KRowBadValue) {
            EXPECT_EQ(Dlg->RowPanel(1)->palette().color(QPalette::Window), QColor(0xFF, 0x80, 0x00));
            EXPECT_EQ(Dlg->RowPanel(1)->toolTip(), QStringLiteral("All values must have correct format."));
        }
    }
    // A variable the recorder does not show is not taken.
    Dlg->SelectConditionVariable(1, Var("DebugHidden"));
    // The hidden variable was refused, so the row keeps RealRPM.
    EXPECT_EQ(Dlg->Condition(1).VarIndex, Var("RealRPM"));
    // A click that still arrives on a disabled Search only beeps: nothing is searched.
    Dlg->BtnConditionAddClick();
    // The second row has no variable, so Search is disabled again, and the click must leave the
    // buffer's results empty.
    Dlg->BtnSearchClick();
    EXPECT_TRUE(Rig.Recorder->Buffer()->SearchResults().empty());
}

TEST_F(RecorderSearch, DeletingTheMiddleRowKeepsTheFirstAndThirdConditions) {
    AddRow(RELATION_LESS_THAN, QStringLiteral("1"));
    AddRow(RELATION_EQUAL, QStringLiteral("2"));
    AddRow(RELATION_DIFFERS, QStringLiteral("3"));
    // The pointer is kept to check that the same widget moves up, not a new one made in its place.
    TConditionRow* third = Dlg->RowPanel(3);
    Dlg->RowPanel(2)->BtnConditionDelete->click();
    ASSERT_EQ(Dlg->RowCount(), 2);
    EXPECT_EQ(Dlg->Condition(1).ValueText, QStringLiteral("1"));
    EXPECT_EQ(Dlg->Condition(1).Relation, RELATION_LESS_THAN);
    EXPECT_EQ(Dlg->Condition(2).ValueText, QStringLiteral("3"));
    EXPECT_EQ(Dlg->Condition(2).Relation, RELATION_DIFFERS);
    // The third row moved up, showing its own condition; its buttons now act on row 2.
    EXPECT_EQ(Dlg->RowPanel(2), third);
    // Row 2's slot lies at y 25.
    EXPECT_EQ(Dlg->RowPanel(2)->y(), 25);
    EXPECT_EQ(Dlg->RowPanel(2)->EdtValue->text(), QStringLiteral("3"));
    // U+2260 is the not-equal sign, which the combo box shows for RELATION_DIFFERS.
    EXPECT_EQ(Dlg->RowPanel(2)->CmBRelation->currentText(), QStringLiteral("\u2260"));
    // Editing the moved panel changes only condition 2, so the panel's handlers now address row 2.
    Dlg->RowPanel(2)->EdtValue->setText(QStringLiteral("4"));
    EXPECT_EQ(Dlg->Condition(2).ValueText, QStringLiteral("4"));
    EXPECT_EQ(Dlg->Condition(1).ValueText, QStringLiteral("1"));
}

TEST_F(RecorderSearch, ResultsAreListedByTimeAndAPickMovesEveryView) {
    // The view stands for another recorder view, so the test can see the search move the review
    // position.
    View = std::make_unique<TCtlRecorderView>(nullptr, Rig.Recorder.get());
    View->CtlPanel()->SetVariablesType(RECORDER_BUFFER_VARIABLES);
    View->PrepareValuesPanel();
    View->SetRecorderParamsAccept({rspPageRecorder, rspCalibrationRecorder});
    // 1500 < rpm < 1800 (samples 6 and 7), or rpm > 2650 (samples 17 to 19).
    AddRow(RELATION_GREATER_THAN, QStringLiteral("1500"));
    AddRow(RELATION_LESS_THAN, QStringLiteral("1800"));
    // The default combination is index 1, all conditions, so both rows must hold. Only 1600 and
    // 1700 rpm do, which are samples 6 and 7, giving 1500 to 1750 ms.
    Dlg->BtnSearchClick();
    EXPECT_EQ(Results(), QStringLiteral("00:00:01.500-00:00:01.750"));
    EXPECT_EQ(View->ReviewPosition(), 6) << "the search goes to its first result";

    // setCurrentIndex does not emit activated, because Qt sends that signal only for user choices.
    // The test emits it itself so the dialog takes the change.
    Dlg->CmBConditionsType->setCurrentIndex(0);
    emit Dlg->CmBConditionsType->activated(0);
    // The rows now read > 2650 or < 1200. Samples 0 and 1 (1000 and 1100 rpm) give 0 to 250 ms,
    // and samples 17 to 19 give 4250 to 4750 ms.
    Dlg->RowPanel(1)->EdtValue->setText(QStringLiteral("2650"));
    Dlg->RowPanel(2)->EdtValue->setText(QStringLiteral("1200"));
    Dlg->BtnSearchClick();
    EXPECT_EQ(Results(), QStringLiteral("00:00:00.000-00:00:00.250 00:00:04.250-00:00:04.750"));
    // Picking the second result makes it the current search result and moves the view to its first
    // sample, 17.
    Dlg->LsVResults->setCurrentItem(Dlg->LsVResults->topLevelItem(1));
    EXPECT_EQ(Rig.Recorder->CurrentSearchIdx(), 1);
    EXPECT_EQ(View->ReviewPosition(), 17);
    // Position 500 lies past the 20 recorded samples, so no time is shown.
    EXPECT_EQ(Dlg->PositionTimeText(500), QStringLiteral("?"));
}

TEST_F(RecorderSearch, NotFoundStaysRedUntilTheNextSearch) {
    EXPECT_TRUE(Dlg->LblSearchStatus->text().isEmpty()) << "nothing searched yet";
    AddRow(RELATION_GREATER_THAN, QStringLiteral("9000"));
    Dlg->BtnSearchClick();
    // A failed search shows the text in red with the progress panel visible.
    EXPECT_EQ(Dlg->LblSearchStatus->text(), QStringLiteral("Results not found !!!"));
    EXPECT_EQ(Dlg->LblSearchStatus->palette().color(QPalette::WindowText), QColor(0xFF, 0x00, 0x00));
    EXPECT_FALSE(Dlg->PnlSearchProgress->isHidden());
    // Editing a row does not clear the status. Only the next search does.
    Dlg->RowPanel(1)->EdtValue->setText(QStringLiteral("2000"));
    EXPECT_EQ(Dlg->LblSearchStatus->text(), QStringLiteral("Results not found !!!"));
    // > 2000 matches samples 11 to 19, one unbroken run, so one result is listed. The status
    // clears and the panel hides.
    Dlg->BtnSearchClick();
    EXPECT_TRUE(Dlg->LblSearchStatus->text().isEmpty());
    EXPECT_TRUE(Dlg->PnlSearchProgress->isHidden());
    EXPECT_EQ(Dlg->LsVResults->topLevelItemCount(), 1);
}

TEST_F(RecorderSearch, AllConditionsIsTheDefaultAlsoAfterALanguageChange) {
    // Index 1 is "All conditions are met". RetranslateUI rebuilds the texts but keeps the selected
    // index, both the default and the user's choice.
    EXPECT_EQ(Dlg->CmBConditionsType->currentIndex(), 1);
    EXPECT_EQ(Dlg->CmBConditionsType->currentText(), QStringLiteral("All conditions are met"));
    Dlg->RetranslateUI();
    EXPECT_EQ(Dlg->CmBConditionsType->currentIndex(), 1);
    Dlg->CmBConditionsType->setCurrentIndex(0);
    emit Dlg->CmBConditionsType->activated(0);
    Dlg->RetranslateUI();
    EXPECT_EQ(Dlg->CmBConditionsType->currentIndex(), 0) << "the user's choice survives too";
}

}  // namespace
