// labels: ui
// The correction-map grid over the program's real map 1, OFF-LINE, with a recording platform: the
// working-point search, cell colours, step captions and steps with their limits and smoothing ring,
// typed values with their warnings (and the refusal on a locked controller), the short-cut key
// table, the number pad's minus in the editor, "Inverted axes" keeping the selection, the
// break-point step rule and the spread arithmetic of the ranges dialog, its spread panel and its
// number edits.

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvSmoothPanel.h"
#include "AdvStringGrid.h"
#include "App.Preferences.h"
#include "App.Startup.h"
#include "FakePlatform.h"
#include "Lib.Binder.h"
#include "Lib.Common.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexManager.h"
#include "Lib.Variables.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.CtlCorrsMap.h"
#include "Win.DlgMapCorrConfig.h"
#include "YEdits.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <set>

namespace {

using namespace std::chrono_literals;

// Exercises the correction-map control and its configuration dialog against map 1 of the running
// program in OFF-LINE mode, with a fake platform that records warning beeps and message boxes
// instead of showing them. The CorrsMapGrid fixture builds the data module in a temporary home,
// enables the map with signed half-percent values, turns inverted axes on and smoothing off, and
// hosts the control in an 800x460 widget. Tests drive the control through its methods, the message
// queue or simulated keys, then read back the map's variables and the recorded beeps and messages.
// Range lookups and spread arithmetic are tested without a fixture, BreakPoints adds rising
// unsigned axes for the break-point step rule, and dialog tests hand the map over through
// ConfigMapCorrs before constructing the dialog.
TColor Rgb(int R, int G, int B) {
    return RGBToColor(R, G, B);
}

// Each test gets a fresh temporary home, platform and startup. TearDown releases them in the
// reverse order of SetUp: the host and the control's panel first, then the startup, then the
// platform.
class CorrsMapGrid : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication("WinCtlCorrsMapTest");
        ASSERT_TRUE(Home.isValid());
        // Points the home and XDG locations into the temporary directory, so anything read or
        // written there by the program during the test stays inside it.
        qputenv("HOME", Home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (Home.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (Home.path() + "/config").toUtf8());
        Platform = std::make_unique<TFakePlatform>();
        Startup = std::make_unique<TStartup>();
        Startup->DataModuleCreate();
        // OFF-LINE is the state in which edits are accepted; the locked-controller test clears it
        // and sees typed values, the default button and steps refused.
        OrvexController->MarkGasEcuOffline(true, false, false);
        Tarvo = OrvexManager->FindModule<TModuleTarvo>();
        // Index 0 is map 1.
        Map = Tarvo->UIState()->FMapCorrs[0];
        // With this type one raw unit is 0.5 % and cells run from -64 to 63, which the caption,
        // step and colour tests rely on.
        SetValueType(MapCorrs_ValueTYPE_RW_PercentSignedHalf);
        Map->FCorrsEnabled->SetIntValue(1);
        // Stored preferences the control reads; tests that need the other setting store it
        // themselves.
        Config->Preferences()->StoreInvertedCorrsMap(true);
        Config->Preferences()->StoreSmoothingCorrsMap(false);
        Host = std::make_unique<QWidget>();
        Host->resize(800, 460);
        Ctl = new TCtlCorrsMap(Host.get(), Map);
        // The panel is moved into the host and sized to fill it, so the grid gets real geometry
        // for the mouse clicks of the editing test.
        Ctl->PnlCorrsMap->setParent(Host.get());
        Ctl->PnlCorrsMap->setGeometry(Host->rect());
        Ctl->EnableEditing(ceJustEdit);
        Host->show();
        // Runs pending bindings so the grid shows the current values before a test starts;
        // clearing the beeps afterwards keeps beeps from the setup out of every count.
        Binder->ProcessBindingEvents(QString());
        Platform->WarningBeeps.clear();
    }
    void TearDown() override {
        Host.reset();
        Startup.reset();
        Platform.reset();
    }

    // Resets the values after changing the type, so every cell starts at the new type's default;
    // later checks such as an untouched cell reading 0 depend on that.
    void SetValueType(int Type) {
        Map->FCorrsValuesTypeRW->SetIntValue(Type);
        Map->ResetCorrValues();
    }
    // Takes a grid row and translates it through DisplayRow before indexing the map, so with
    // inverted axes a test addresses the cell as drawn.
    TMapCorrsValueVariable* CellAt(int Col, int GridRow) const {
        return Map->Cell(Ctl->DisplayRow(GridRow), Col);
    }
    // Counts only beeps whose reason text equals Reason exactly; the second element of each
    // recorded pair is not looked at.
    int Beeps(const QString& Reason) const {
        return int(std::count_if(Platform->WarningBeeps.begin(), Platform->WarningBeeps.end(),
                                 [&Reason](const auto& B) { return B.first == Reason; }));
    }
    // Texts of all recorded message boxes, in the order they were shown.
    QStringList Messages() const {
        QStringList texts;
        for (const auto& box : Platform->MessageBoxes) {
            texts << box.Msg;
        }
        return texts;
    }
    // The keyboard tests need the grid to be the focus widget, and that only holds once the window
    // is active. A failed assertion here ends only this helper, not the test.
    void FocusGrid() {
        Host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Host.get()));
        Ctl->AdvStGValues->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), Ctl->AdvStGValues);
    }

    // A fixture member, so the directory exists before SetUp reads its path.
    QTemporaryDir Home;
    std::unique_ptr<TFakePlatform> Platform;
    std::unique_ptr<TStartup> Startup;
    std::unique_ptr<QWidget> Host;
    TModuleTarvo* Tarvo = nullptr;
    TMapCorrs* Map = nullptr;
    TCtlCorrsMap* Ctl = nullptr;
};

// Break-points 0, 10 .. 140. The cases show a value within 0.001 of break-point i gets cell i+1
// and one between break-points i and i+1 gets cell i+2: 9.9995 counts as on 10 and gets cell 2,
// while 15 and 16 get cell 3. Below the first break-point, -5 gets cell 1, and 140.0005 still
// counts as on 140, giving cell 15. The nearest index takes 16 to 2, and 15, exactly half-way, to
// the lower one, 1.
TEST(CorrsMapRoutines, FindRangeCellNumberCountsAValueWithinAThousandthAsOnItsBreakPoint) {
    std::array<double, 15> ranges{};
    for (int i = 0; i < 15; ++i) {
        ranges[std::size_t(i)] = 10.0 * i;
    }
    struct TCase {
        double Value;
        int Cell;
        int Nearest;
    };
    const TCase cases[] = {
        {.Value = 15, .Cell = 3, .Nearest = 1},  // the middle goes to the lower break-point
        {.Value = 140, .Cell = 15, .Nearest = 14},  {.Value = 140.0005, .Cell = 15, .Nearest = 14},
        {.Value = 9.9995, .Cell = 2, .Nearest = 1}, {.Value = -5, .Cell = 1, .Nearest = 0},
        {.Value = 16, .Cell = 3, .Nearest = 2},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(TCtlCorrsMap::FindRangeCellNumber(ranges, c.Value), c.Cell) << c.Value;
        EXPECT_EQ(TCtlCorrsMap::NearestRangeIndex(ranges, c.Value), c.Nearest) << c.Value;
    }
}

TEST(CorrsMapRoutines, SpreadSnapsToTheIncrementWithHalvesToEven) {
    // 0 to 100 over fifteen break-points is 100/14 ≈ 7.14 apart; each exact value is snapped to a
    // multiple of 5, for example 7.14 to 5, 14.29 to 15 and 42.86 to 45.
    TMapCorrsRawRangeArray work{};
    work[14] = 100;
    ASSERT_TRUE(MapCorrSpread::SpreadValues(work, 0, 14, false, 5));
    const TMapCorrsRawRangeArray expected = {0, 5, 15, 20, 30, 35, 45, 50, 55, 65, 70, 80, 85, 95, 100};
    EXPECT_EQ(work, expected);
    EXPECT_TRUE(MapCorrSpread::IsValidWork(work, false));

    // Only break-points 0..4 are spread here; 50 onwards stay as they are.
    TMapCorrsRawRangeArray narrow = {0, 9, 9, 9, 2, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140};
    ASSERT_TRUE(MapCorrSpread::SpreadValues(narrow, 0, 4, false, 1));
    // From 0 to 2 over five break-points the exact values are 0, 0.5, 1, 1.5, 2; halves go to the
    // even neighbour, giving 0, 0, 1, 2, 2, so break-point 1 no longer rises above break-point 0
    // and both checks fail.
    EXPECT_EQ(std::vector<int>(narrow.begin(), narrow.begin() + 5), (std::vector<int>{0, 0, 1, 2, 2}));
    EXPECT_FALSE(MapCorrSpread::IsValidRange(narrow, 1, false));
    EXPECT_FALSE(MapCorrSpread::IsValidWork(narrow, false));

    // An axis without an increment is never spread.
    TMapCorrsRawRangeArray none = narrow;
    EXPECT_FALSE(MapCorrSpread::SpreadValues(none, 0, 14, false, 0));
    EXPECT_EQ(none, narrow);

    // Signed: -20 .. 20 over five break-points with increment 10.
    TMapCorrsRawRangeArray sign{};
    // Raw break-points are single bytes, so a negative value is stored as its two's-complement
    // byte and read back with Value(..., true).
    sign[0] = std::uint8_t(-20 & 0xFF);
    sign[4] = 20;
    // -20 to 20 over five break-points is exactly 10 apart, so no snapping is needed: -20, -10, 0,
    // 10, 20.
    ASSERT_TRUE(MapCorrSpread::SpreadValues(sign, 0, 4, true, 10));
    EXPECT_EQ(MapCorrSpread::Value(sign[1], true), -10);
    EXPECT_EQ(MapCorrSpread::Value(sign[2], true), 0);
}

// Colours grow with the distance from the map's default of 0, towards one colour below it and
// another above; the cases use the ends of the -64 .. 63 range and two values between.
TEST_F(CorrsMapGrid, CellsAreColouredByTheirDistanceFromTheDefault) {
    ASSERT_EQ(Map->FLocalDefaultCorrValue->DoubleValue(), 0.0);
    struct TCase {
        double Value;
        TColor Colour;
    };
    const TCase cases[] = {
        {0, Rgb(232, 232, 232)},
        {-32, Rgb(101, 244, 101)},
        {31.5, Rgb(239, 144, 144)},
        {-64, Rgb(0, 255, 0)},
    };
    // Column 6 lies outside the working-point block.
    for (const TCase& c : cases) {
        CellAt(6, 3)->SetNewValue(c.Value);
        EXPECT_EQ(Ctl->CellFillColor(6, 3), c.Colour) << c.Value;
    }
    // Values beyond the range, -70 below -64 and 70 above 63, get colours of their own, unlike the
    // range ends shown above.
    EXPECT_EQ(TCtlCorrsMap::CellValueColor(-70, 0, -64, 63), Rgb(0, 0, 255));
    EXPECT_EQ(TCtlCorrsMap::CellValueColor(70, 0, -64, 63), Rgb(255, 0, 255));
    // The working-point block is silver; once marked, the marking colour wins.
    const int blockRow = Ctl->DisplayRow(0);
    EXPECT_EQ(Ctl->CellFillColor(0, blockRow), Rgb(192, 192, 192));
    // Publishing only queues the message; running the queue's timer handler delivers it, so the
    // control has handled it before the check.
    MessageQueue->Publish(nullptr, QStringLiteral("MARKINGS_ADD"));
    MessageQueue->TimerMessagesTimer();
    EXPECT_EQ(Ctl->CellFillColor(0, blockRow), Rgb(186, 90, 90));
    MessageQueue->Publish(nullptr, QStringLiteral("MARKINGS_CLEAR"));
    MessageQueue->TimerMessagesTimer();
    EXPECT_EQ(Ctl->CellFillColor(0, blockRow), Rgb(192, 192, 192));
}

// Each pair of buttons steps 1, 5 and 10 raw units, shown in the type's unit: with 0.5 % a unit
// they read 0.5, 2.5 and 5.0.
TEST_F(CorrsMapGrid, StepButtonsShowTheValueTypesStep) {
    Ctl->UpdateButtonCaptions();
    QStringList captions;
    for (TAdvGlowButton* button : Ctl->StepButtons) {
        captions << button->Caption();
    }
    captions << Ctl->BtnMapCorrZero->Caption();
    EXPECT_EQ(captions, QStringList({"+0.5", "-0.5", "+2.5", "-2.5", "+5.0", "-5.0", "=0"}));
}

TEST_F(CorrsMapGrid, AStepCountsRawUnitsAndIsClampedWithOneBeep) {
    struct TCase {
        double Start;
        int Delta;
        double Result;
        int Beeps;
    };
    const TCase cases[] = {
        {62.5, 1, 63, 0},
        {62.5, 5, 63, 1},
        {-60, -10, -64, 1},
        {10, -1, 9.5, 0},
    };
    for (const TCase& c : cases) {
        Platform->WarningBeeps.clear();
        CellAt(4, 4)->SetNewValue(c.Start);
        Ctl->SetSelection(4, 4, 4, 4);
        Ctl->ChangeSelectedValues(c.Delta);
        EXPECT_DOUBLE_EQ(CellAt(4, 4)->DoubleValue(), c.Result) << c.Start << " " << c.Delta;
        EXPECT_EQ(Beeps(QStringLiteral("ChangeSelectedValues - Range")), c.Beeps)
            << c.Start << " " << c.Delta;
    }
}

// With smoothing, two raw units (1.0) go to the selected cell and to each cell sharing an edge
// with the selection.
TEST_F(CorrsMapGrid, SmoothingStepsTheRingButNeverTheDiagonalCorners) {
    Config->Preferences()->StoreSmoothingCorrsMap(true);
    Ctl->SetSelection(0, 0, 0, 0);
    Ctl->ChangeSelectedValues(2);
    EXPECT_EQ(CellAt(0, 0)->DoubleValue(), 1.0);
    EXPECT_EQ(CellAt(1, 0)->DoubleValue(), 1.0);
    EXPECT_EQ(CellAt(0, 1)->DoubleValue(), 1.0);
    EXPECT_EQ(CellAt(1, 1)->DoubleValue(), 0.0) << "the diagonal neighbour";
    // A block in the middle: its ring without the four corners.
    Map->ResetCorrValues();
    // A 2x2 block: its 4 cells plus the 8 cells beside its edges change, while the four diagonal
    // corner cells such as (4,4) and (7,7) stay at 0.
    Ctl->SetSelection(5, 5, 6, 6);
    Ctl->ChangeSelectedValues(2);
    int changed = 0;
    for (int col = 0; col < 15; ++col) {
        for (int row = 0; row < 15; ++row) {
            changed += CellAt(col, row)->DoubleValue() != 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(changed, 4 + 8);
    EXPECT_EQ(CellAt(4, 4)->DoubleValue(), 0.0);
    EXPECT_EQ(CellAt(7, 7)->DoubleValue(), 0.0);
}

TEST_F(CorrsMapGrid, TypedValuesAreCheckedAndFillTheSelectedBlock) {
    // This type runs from -99 to 99 in steps of 1, as the range message shows.
    SetValueType(MapCorrs_ValueTYPE_RW_PercentSigned);
    struct TCase {
        const char* Text;
        const char* Message;  // empty: accepted
        double Stored;
    };
    // Refused text leaves the earlier 7 in place and shows exactly one message; empty text is
    // accepted and stores 0 without a message.
    const TCase cases[] = {
        {"abc", "Corrections map -> Incorrect value: abc", 7},
        {"100", "Corrections map -> Cell value (100) out of range [-99 ; 99]", 7},
        {"", "", 0},
        {"-12", "", -12},
    };
    for (const TCase& c : cases) {
        Platform->MessageBoxes.clear();
        CellAt(2, 2)->SetNewValue(7);
        Ctl->SetSelection(2, 2, 2, 2);
        // Stands for the in-place editor closing on a cell with this text.
        Ctl->AdvStGValues->CommitEditorText(2, 2, QString::fromLatin1(c.Text));
        EXPECT_EQ(CellAt(2, 2)->DoubleValue(), c.Stored) << c.Text;
        if (*c.Message) {
            EXPECT_EQ(Messages(), QStringList(QString::fromLatin1(c.Message))) << c.Text;
        } else {
            EXPECT_TRUE(Messages().isEmpty()) << c.Text;
        }
    }
    // A block: the typed value goes into every selected cell.
    Ctl->SetSelection(3, 3, 5, 4);
    Ctl->AdvStGValues->CommitEditorText(3, 3, QStringLiteral("15"));
    for (int col = 3; col <= 5; ++col) {
        for (int row = 3; row <= 4; ++row) {
            EXPECT_EQ(CellAt(col, row)->DoubleValue(), 15.0) << col << ":" << row;
        }
    }
    EXPECT_EQ(CellAt(6, 3)->DoubleValue(), 0.0);
}

// A block from a spreadsheet (CR LF line ends, a blank line) lands from the selected cell on, never
// beyond the grid; each refused cell keeps its value and gets the typed value's message.
TEST_F(CorrsMapGrid, APastedBlockFillsFromTheSelectionAndRefusesCellByCell) {
    SetValueType(MapCorrs_ValueTYPE_RW_PercentSigned);
    for (int col = 13; col <= 14; ++col) {
        for (int row = 13; row <= 14; ++row) {
            CellAt(col, row)->SetNewValue(7);
        }
    }
    Platform->MessageBoxes.clear();
    Ctl->SetSelection(13, 13, 13, 13);
    // The first line fills columns 13 and 14 of row 13 and its 8 would fall outside the grid. The
    // blank line is skipped, so "abc" and "100" land on row 14 and are refused there, and the row
    // of 9s would fall outside the grid; neither 8 nor 9 produces a message.
    QApplication::clipboard()->setText(QStringLiteral("5\t-3\t8\r\n\r\nabc\t100\r\n9\t9\r\n"));
    Ctl->PasteSelectionFromClipboard();
    EXPECT_EQ(CellAt(13, 13)->DoubleValue(), 5.0);
    EXPECT_EQ(CellAt(14, 13)->DoubleValue(), -3.0);
    EXPECT_EQ(CellAt(13, 14)->DoubleValue(), 7.0);
    EXPECT_EQ(CellAt(14, 14)->DoubleValue(), 7.0);
    EXPECT_EQ(Messages(),
              QStringList({QStringLiteral("Corrections map -> Incorrect value: abc"),
                           QStringLiteral("Corrections map -> Cell value (100) out of range [-99 ; 99]")}));
}

TEST_F(CorrsMapGrid, ALockedControllerRefusesTypedValuesAndTheDefaultAsItRefusesSteps) {
    SetValueType(MapCorrs_ValueTYPE_RW_PercentSigned);
    CellAt(2, 2)->SetNewValue(7);
    Ctl->SetSelection(2, 2, 2, 2);
    // Not OFF-LINE and not connected: the logic refuses.
    OrvexController->MarkGasEcuOffline(false, false, false);
    ASSERT_FALSE(OrvexManager->IsOffLineModeActive());
    // Three refused edits, each beeping once with its own reason while the cell keeps 7.
    Ctl->AdvStGValues->CommitEditorText(2, 2, QStringLiteral("20"));
    Ctl->BtnMapCorrZeroClick();
    Ctl->ChangeSelectedValues(1);
    EXPECT_EQ(CellAt(2, 2)->DoubleValue(), 7.0);
    EXPECT_EQ(Beeps(QStringLiteral("ValidateCellValue - Auth")), 1);
    EXPECT_EQ(Beeps(QStringLiteral("BtnMapCorrZeroClick - Auth")), 1);
    EXPECT_EQ(Beeps(QStringLiteral("ChangeSelectedValues - Auth")), 1);
    // OFF-LINE the default button works.
    OrvexController->MarkGasEcuOffline(true, false, false);
    // Back in OFF-LINE the same button resets the selected cell to the default 0.
    Ctl->BtnMapCorrZeroClick();
    EXPECT_EQ(CellAt(2, 2)->DoubleValue(), 0.0);
}

// With one raw unit equal to 1 % from 20: Ctrl with Up or Down steps 1, Ctrl with the number pad's
// plus or minus steps 5, and Ctrl+Shift with Up or Down steps 10. Shift with the pad keys steps
// 10, the pad keys alone step 1, and Ctrl+0 sets the default 0. Plain Up, Ctrl+Shift with the
// pad's plus, a plain 0 and the main keyboard's minus are left unhandled and change nothing.
TEST_F(CorrsMapGrid, TheShortCutKeysStepTheSelectionAsTheKeyTableSays) {
    SetValueType(MapCorrs_ValueTYPE_RW_PercentSigned);
    FocusGrid();
    TShiftState ctrl;
    ctrl.Include(ssCtrl);
    TShiftState shift;
    shift.Include(ssShift);
    TShiftState both = ctrl;
    both.Include(ssShift);
    struct TCase {
        TVirtualKey Key;
        TShiftState Shift;
        bool Handled;
        double Result;  // from 20
    };
    const TCase cases[] = {
        {VK_UP, ctrl, true, 21},       {VK_DOWN, ctrl, true, 19},      {VK_ADD, ctrl, true, 25},
        {VK_SUBTRACT, ctrl, true, 15}, {VK_UP, both, true, 30},        {VK_DOWN, both, true, 10},
        {VK_ADD, shift, true, 30},     {VK_SUBTRACT, shift, true, 10}, {VK_ADD, {}, true, 21},
        {VK_SUBTRACT, {}, true, 19},   {'0', ctrl, true, 0},           {VK_UP, {}, false, 20},
        {VK_ADD, both, false, 20},     {'0', {}, false, 20},           {VK_OEM_MINUS, {}, false, 20},
    };
    for (const TCase& c : cases) {
        CellAt(1, 1)->SetNewValue(20);
        Ctl->SetSelection(1, 1, 1, 1);
        // Copied because the handler takes the key by reference.
        TVirtualKey key = c.Key;
        bool handled = false;
        Ctl->GridKeyboardEvent(nullptr, key, handled, c.Shift);
        EXPECT_EQ(handled, c.Handled) << c.Key;
        EXPECT_EQ(CellAt(1, 1)->DoubleValue(), c.Result) << c.Key;
    }
    // A key while another control has the focus is left to it.
    Ctl->ChBMapCorrsEnabled->setFocus();
    TVirtualKey key = VK_UP;
    bool handled = true;
    Ctl->GridKeyboardEvent(nullptr, key, handled, ctrl);
    EXPECT_FALSE(handled);
}

TEST_F(CorrsMapGrid, MinusTypesOnlyFromTheMainKeyboardAndOnlyWhileEditing) {
    SetValueType(MapCorrs_ValueTYPE_RW_PercentSigned);
    FocusGrid();
    Ctl->SetSelection(3, 3, 3, 3);
    // Not editing: neither minus starts an edit.
    QTest::keyClick(Ctl->AdvStGValues, Qt::Key_Minus);
    QTest::keyClick(Ctl->AdvStGValues, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(Ctl->AdvStGValues->InplaceEditor(), nullptr);
    EXPECT_FALSE(Ctl->AdvStGValues->IsEditing());
    // A double click edits; the number pad's minus types nothing, the main keyboard's does.
    const QRect rect = Ctl->AdvStGValues->visualRect(Ctl->AdvStGValues->model()->index(3, 3));
    // A single click selects the cell first; the double click then opens the in-place editor on
    // it.
    QTest::mouseClick(Ctl->AdvStGValues->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(Ctl->AdvStGValues->viewport(), Qt::LeftButton, {}, rect.center());
    auto* editor = qobject_cast<QLineEdit*>(Ctl->AdvStGValues->InplaceEditor());
    ASSERT_NE(editor, nullptr);
    editor->clear();
    // The number pad's minus types nothing into the editor, but the main keyboard's minus followed
    // by 5 gives "-5".
    QTest::keyClick(editor, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(editor->text(), QString());
    QTest::keyClick(editor, Qt::Key_Minus);
    QTest::keyClick(editor, Qt::Key_5);
    EXPECT_EQ(editor->text(), QStringLiteral("-5"));
    QTest::keyClick(editor, Qt::Key_Return);  // the editor closes from the event queue
    EXPECT_TRUE(WaitFor([&] { return !Ctl->AdvStGValues->IsEditing(); }, 2000ms));
    EXPECT_EQ(CellAt(3, 3)->DoubleValue(), -5.0);
    // The next cycle brings back the state where only a double click edits.
    Ctl->UpdateCyclicValues();
    EXPECT_TRUE(Ctl->AdvStGValues->EditOnDblClickOnly());
    EXPECT_FALSE(Ctl->AdvStGValues->IsEditing());
}

TEST_F(CorrsMapGrid, InvertedAxesKeepTheSelectedDataCells) {
    // Selection of grid columns 2..4 and rows 1..3; the data rows under grid rows 1 and 3 are kept
    // to compare after the flip.
    Ctl->SetSelection(2, 1, 4, 3);
    const int topData = Ctl->DisplayRow(1);
    const int bottomData = Ctl->DisplayRow(3);
    Config->Preferences()->StoreInvertedCorrsMap(false);
    MessageQueue->Publish(nullptr, QStringLiteral("INVERTED_CORRS_MAP"));
    MessageQueue->TimerMessagesTimer();
    ASSERT_FALSE(Ctl->Inverted());
    // The columns stay the same, and the grid rows now cover the same data rows. They are compared
    // as a set because the flip can swap which of them is on top.
    const QRect now = Ctl->Selection();
    EXPECT_EQ(now.left(), 2);
    EXPECT_EQ(now.right(), 4);
    EXPECT_EQ(std::set<int>({Ctl->DisplayRow(now.top()), Ctl->DisplayRow(now.bottom())}),
              std::set<int>({topData, bottomData}));
    // Data row 0 is drawn at the top now, its text with it.
    Map->Cell(0, 0)->SetNewValue(12.5);
    Binder->ProcessBindingEvents(QString());
    EXPECT_EQ(Ctl->AdvStGValues->Cells(0, 0), Map->Cell(0, 0)->Formatted());
}

TEST_F(CorrsMapGrid, TheWorkingPointFollowsTheReadingAndRepaintsOnlyWhenItsCellChanges) {
    // Rows over the engine load (1 % a raw unit) with break-points 0, 10 .. 140; columns over the
    // load of the gas times, all at 0 %.
    Map->FCorrsRangeRows->SetIntValue(MapCorrs_Range_LoadTb);
    Map->FCorrsRangeCols->SetIntValue(MapCorrs_Range_LoadTg);
    for (int i = 0; i < 15; ++i) {
        Map->FRangeX[std::size_t(i)]->SetIntValue(10 * i);
        Map->FRangeY[std::size_t(i)]->SetIntValue(10 * i);
    }
    TUIStateTarvo* t = Tarvo->UIState();
    t->FRealLoadTb->SetDoubleValue(15);
    t->FRealLoadTg->SetDoubleValue(0);
    // A load of 15 lies half-way between break-points 1 (10) and 2 (20): the map's row variable
    // becomes 2, the nearest break-point is 1 (the half goes to the lower), and the working-point
    // block covers rows 1 and 2 only.
    Ctl->UpdateCyclicValues();
    EXPECT_EQ(Map->FLocalRangeRow->IntValue(), 2);
    EXPECT_EQ(Ctl->ActualRangeRowsIdx(), 1);
    for (int row : {1, 2}) {
        EXPECT_TRUE(Ctl->InWorkingPointBlock(0, row)) << row;
    }
    EXPECT_FALSE(Ctl->InWorkingPointBlock(0, 3));
    // The reading moves inside its cell: only the crosshair moves.
    const int repaints = Ctl->RepaintCount();
    const int pressure = Ctl->PressureRefreshCount();
    const int crossTop = Ctl->AdvPnlActualCrossRows->y();
    // A load of 12 keeps break-point 1 as the nearest, so two cycles do not repaint the grids;
    // only the crosshair panel moves.
    t->FRealLoadTb->SetDoubleValue(12);
    Ctl->UpdateCyclicValues();
    Ctl->UpdateCyclicValues();
    EXPECT_EQ(Ctl->RepaintCount(), repaints);
    EXPECT_NE(Ctl->AdvPnlActualCrossRows->y(), crossTop);
    EXPECT_EQ(Ctl->PressureRefreshCount(), pressure) << "at most every 2000 ms";
    // Into the next break-point's half: the grids repaint once.
    t->FRealLoadTb->SetDoubleValue(17);
    Ctl->UpdateCyclicValues();
    EXPECT_EQ(Ctl->ActualRangeRowsIdx(), 2);
    EXPECT_EQ(Ctl->RepaintCount(), repaints + 1);
    // A type without a reading leaves the working point where it was.
    Map->FCorrsRangeRows->SetIntValue(MapCorrs_Range_UNKNOWN);
    t->FRealLoadTb->SetDoubleValue(140);
    Ctl->UpdateCyclicValues();
    EXPECT_EQ(Ctl->ActualRangeRowsIdx(), 2);
}

TEST_F(CorrsMapGrid, EachVoltageAxisFollowsItsOwnAnalogueInputOrOutput) {
    // Break-points every 10 raw units: 0.1953125 V apart on the 5 V axes (5/256 V a unit), 0.78125 V
    // on input 5's axis (5/64 V a unit). Each reading lies half-way below the break-point of its
    // expected row, and no two share a row, so reading a neighbour's value shows.
    auto* emul = OrvexManager->FindModule<TModuleEmul>();
    ASSERT_TRUE(emul);
    TUIStateEmul* e = emul->UIState();
    // 0.29296875 V at 5/256 V a unit is 15 raw units, half-way between break-points 10 and 20.
    e->FRealAnalogInput[1]->SetDoubleValue(0.29296875);      // between 0.1953125 and 0.390625: row 2
    e->FRealAnalogInput[2]->SetDoubleValue(0.68359375);      // row 4
    e->FRealAnalogInput[3]->SetDoubleValue(1.07421875);      // row 6
    e->FRealAnalogInput[4]->SetDoubleValue(1.46484375);      // row 8
    // 3.515625 V at 5/64 V a unit is 45 raw units, between 40 and 50.
    e->FRealAnalogInput[5]->SetDoubleValue(3.515625);        // between 3.125 and 3.90625: row 5
    e->FRealAnalogOutput[eot1]->SetDoubleValue(0.48828125);  // row 3
    e->FRealAnalogOutput[eot2]->SetDoubleValue(1.26953125);  // row 7
    struct TCase {
        int RangeType;
        int Row;
    };
    const TCase cases[] = {
        {.RangeType = MapCorrs_Range_VoltAnIn1, .Row = 2},
        {.RangeType = MapCorrs_Range_VoltAnIn2, .Row = 4},
        {.RangeType = MapCorrs_Range_VoltAnIn3, .Row = 6},
        {.RangeType = MapCorrs_Range_VoltAnIn4, .Row = 8},
        {.RangeType = MapCorrs_Range_VoltAnIn5, .Row = 5},
        {.RangeType = MapCorrs_Range_VoltAnOut1, .Row = 3},
        {.RangeType = MapCorrs_Range_VoltAnOut2, .Row = 7},
    };
    Map->FCorrsRangeCols->SetIntValue(MapCorrs_Range_LoadTg);
    for (const TCase& c : cases) {
        Map->FCorrsRangeRows->SetIntValue(c.RangeType);
        for (int i = 0; i < 15; ++i) {
            Map->FRangeX[std::size_t(i)]->SetIntValue(10 * i);
            Map->FRangeY[std::size_t(i)]->SetIntValue(10 * i);
        }
        // Reset before each case, so a row left by the previous case cannot pass the check.
        Map->FLocalRangeRow->SetIntValue(0);
        Ctl->UpdateCyclicValues();
        EXPECT_EQ(Map->FLocalRangeRow->IntValue(), c.Row) << "range type " << c.RangeType;
    }
}

TEST_F(CorrsMapGrid, TheBankWarningTellsBothBanksAndThisMapApart) {
    TUIStateTarvo* t = Tarvo->UIState();
    struct TCase {
        bool OptionActive, AllCylsB1, GasMapsB2;
        int Bank;
        TColor Border;
        const char* FirstLine;  // empty: no border, no hint
    };
    // Red with the both-banks text, orange with the this-map text, grey with no hint; each shown
    // hint also asks to check the assignment of maps to banks.
    const TCase cases[] = {
        {true, true, true, MapCorrs_BANK_1, Rgb(255, 0, 0),
         "!!! Active correction maps do not allow gas time correction for both banks."},
        {false, true, false, MapCorrs_BANK_2, Rgb(255, 128, 0),
         "!!! This corrections map does not affect gas time correction."},
        {false, false, false, MapCorrs_BANK_1, Rgb(128, 128, 128), ""},
    };
    for (const TCase& c : cases) {
        Map->FCorrsBank->SetIntValue(c.Bank);
        // The module's own flags, as the hooks would have left them for this case.
        t->FLocalOptionCorrsMapActive->SetIntValue(c.OptionActive ? 1 : 0);
        t->FLocalAllActiveCylsB1->SetIntValue(c.AllCylsB1 ? 1 : 0);
        t->FLocalAllActiveCylsB2->SetIntValue(0);
        t->FLocalAllActiveGasCorrsMapsB1->SetIntValue(0);
        t->FLocalAllActiveGasCorrsMapsB2->SetIntValue(c.GasMapsB2 ? 1 : 0);
        // Marks the bank binding for update so the group box recomputes its border and hint from
        // the flags set above.
        Binder->MarkBindingsForUpdate(Map->FCorrsBank);
        Binder->ProcessBindingEvents(QString());
        EXPECT_EQ(Ctl->GrBBanksConfig->BorderColor(), c.Border) << c.FirstLine;
        const QString hint = Ctl->GrBBanksConfig->toolTip();
        if (*c.FirstLine) {
            EXPECT_TRUE(hint.startsWith(QString::fromLatin1(c.FirstLine))) << hint.toStdString();
            EXPECT_TRUE(
                hint.contains(QLatin1String("Please check the assignment of correction maps to banks.")));
        } else {
            EXPECT_TRUE(hint.isEmpty()) << hint.toStdString();
        }
    }
}

TEST_F(CorrsMapGrid, HeaderKeysStepTheSelectedBreakPoint) {
    // Columns over the engine load: 1 % a raw unit, 0 .. 100.
    Map->FCorrsRangeCols->SetIntValue(MapCorrs_Range_LoadTb);
    for (int i = 0; i < 15; ++i) {
        // Columns 5, 10 .. 75: break-point 3 is set to 20 each time, between its neighbours 15 and
        // 25. The rows are set to rise as well.
        Map->FRangeY[std::size_t(i)]->SetIntValue(5 * (i + 1));
        Map->FRangeX[std::size_t(i)]->SetIntValue(i + 1);
    }
    // Selects break-point 3 in the column header.
    Ctl->AdvStGRangeCols->setCurrentCell(0, 3);
    TShiftState ctrl;
    ctrl.Include(ssCtrl);
    TShiftState shift;
    shift.Include(ssShift);
    struct TCase {
        TVirtualKey Key;
        TShiftState Shift;
        int Result;  // break-point 3, from 20
    };
    // From 20: Ctrl+Up, a plain pad plus and Ctrl+Down step one unit. Shift with the pad's minus
    // would give 10 but stops at 16, one above its neighbour 15, and Shift with the pad's plus
    // would give 30 but stops at 24, one below 25. A plain Up changes nothing.
    const TCase cases[] = {
        {VK_UP, ctrl, 21},        {VK_ADD, {}, 21}, {VK_DOWN, ctrl, 19},
        {VK_SUBTRACT, shift, 16}, {VK_UP, {}, 20},  {VK_ADD, shift, 24},
    };
    for (const TCase& c : cases) {
        Map->FRangeY[3]->SetIntValue(20);
        TVirtualKey key = c.Key;
        Ctl->AdvStGRangeCols->OnKeyDown(Ctl->AdvStGRangeCols, key, c.Shift);
        EXPECT_EQ(Map->FRangeY[3]->IntValue(), c.Result) << c.Key;
        // The handler steps the value but leaves the key as it was, so the header grid still
        // handles it too.
        EXPECT_EQ(key, c.Key) << "the grid still gets the key";
    }
}

TEST_F(CorrsMapGrid, SwitchingOnAnEmptyPetrolAddingMapOfADirectInjectionProposesItsSettings) {
    // A direct-injection application type, which with map 6 leads to the proposal below.
    OrvexManager->SetSoftwareApplicationType(AT_DI_M48_std);
    TMapCorrs* map6 = Tarvo->UIState()->FMapCorrs[5];
    map6->FCorrsEnabled->SetIntValue(0);
    map6->ResetCorrValues();
    ASSERT_FALSE(map6->HasCorrValues());
    TCtlCorrsMap ctl6(Host.get(), map6);
    Binder->ProcessBindingEvents(QString());
    Platform->MessageBoxes.clear();
    // The fake platform answers the proposal with Yes.
    Platform->MessageBoxResult = mrYes;
    // Switching on the empty map asks first; answering Yes fills it with the proposed values.
    ctl6.ChBMapCorrsEnabled->click();
    ASSERT_FALSE(Platform->MessageBoxes.empty());
    EXPECT_TRUE(Platform->MessageBoxes.front().Msg.contains(
        QLatin1String("Do you want to use the suggested petrol adding for high fuel pressure letting off")))
        << Platform->MessageBoxes.front().Msg.toStdString();
    EXPECT_TRUE(map6->HasCorrValues());
    // A map that already holds values is switched on as it is.
    map6->FCorrsEnabled->SetIntValue(0);
    Binder->ProcessBindingEvents(QString());
    Platform->MessageBoxes.clear();
    ctl6.ChBMapCorrsEnabled->click();
    EXPECT_TRUE(Platform->MessageBoxes.empty());
    EXPECT_NE(map6->FCorrsEnabled->IntValue(), 0);
}

// Row break-points 10, 20 .. 150 and column break-points 1 .. 15, both unsigned, so every step
// test starts from rising axes.
class BreakPoints : public CorrsMapGrid {
protected:
    void SetUp() override {
        CorrsMapGrid::SetUp();
        for (int i = 0; i < 15; ++i) {
            Map->FRangeX[std::size_t(i)]->SetIntValue(10 * (i + 1));
            Map->FRangeY[std::size_t(i)]->SetIntValue(i + 1);
        }
        Map->FSignedRangeRows = false;
        Map->FSignedRangeCols = false;
    }
    // Steps a row break-point with raw increment 1 within 0 .. 255; Direction 0 steps up and 1
    // steps down, as the cases show, and Big selects the step of 10 units.
    bool Step(int Index, int Direction, bool Big) {
        return UpDMapCorrRangeChanged(Map, Direction, Map->FRangeX, Big, false, Index, 1, 255, 0);
    }
};

TEST_F(BreakPoints, AStepStopsOneUnitBeforeItsNeighbourWithABeep) {
    // Break-point 1 (20): one unit up gives 21 with no beep, then ten units up would be 31, past
    // break-point 2 (30), so it stops at 29 with one beep.
    EXPECT_TRUE(Step(1, 0, false));
    EXPECT_EQ(Map->FRangeX[1]->IntValue(), 21);
    EXPECT_EQ(Beeps(QStringLiteral("UpDMapCorrRangeChanged")), 0);
    EXPECT_TRUE(Step(1, 0, true));
    EXPECT_EQ(Map->FRangeX[1]->IntValue(), 29);
    EXPECT_EQ(Beeps(QStringLiteral("UpDMapCorrRangeChanged")), 1);
    // The ends: the raw minimum and maximum.
    EXPECT_TRUE(Step(0, 1, true));
    EXPECT_EQ(Map->FRangeX[0]->IntValue(), 0);
    // A negative index is rejected with an exception instead of a step.
    EXPECT_THROW(Step(-1, 0, false), EProgrammingError);
}

TEST_F(BreakPoints, AStepLeavingEitherAxisOutOfOrderIsUndone) {
    // Column break-points 2 and 3 now both hold 3, so the columns no longer rise.
    Map->FRangeY[3]->SetIntValue(3);  // the columns no longer rise at 2..3
    // The step on the rows is refused and undone because the columns are out of order; the beep's
    // reason names the offending pair as "name:value >= name:value".
    EXPECT_FALSE(Step(1, 0, false));
    EXPECT_EQ(Map->FRangeX[1]->IntValue(), 20);
    ASSERT_FALSE(Platform->WarningBeeps.empty());
    const QString reason = Platform->WarningBeeps.back().first;
    EXPECT_TRUE(reason.startsWith(QLatin1String("UpDMapCorrRangeChanged / "))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(Map->FRangeY[2]->Name() + QStringLiteral(":3 >= ") + Map->FRangeY[3]->Name() +
                                QStringLiteral(":3")))
        << reason.toStdString();
}

TEST_F(BreakPoints, SignedBreakPointsStaySigned) {
    const int values[] = {-20, -10, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    for (int i = 0; i < 15; ++i) {
        // Stored as bytes, so -20 and -10 are held as their two's-complement values.
        Map->FRangeX[std::size_t(i)]->SetIntValue(values[i] & 0xFF);
    }
    Map->FSignedRangeRows = true;
    // Limits -128 .. 127 for a signed axis: break-point 0 (-20) ten units down gives -30.
    EXPECT_TRUE(UpDMapCorrRangeChanged(Map, 1, Map->FRangeX, true, true, 0, 1, 127, -128));
    EXPECT_EQ(Map->FRangeX[0]->IntValue(), -30 & 0xFF);
    // Break-point 1 (-10) ten units up would reach 0, the value of break-point 2, so it stops one
    // unit below at -1.
    EXPECT_TRUE(UpDMapCorrRangeChanged(Map, 0, Map->FRangeX, true, true, 1, 1, 127, -128));
    EXPECT_EQ(Map->FRangeX[1]->IntValue(), -1 & 0xFF) << "one unit below break-point 2 (0)";
}

TEST_F(CorrsMapGrid, TheSpreadPanelWorksOnACopyUntilApply) {
    // OBD speed: 1 km/h a raw unit, 0 .. 255.
    Map->FCorrsRangeRows->SetIntValue(MapCorrs_Range_SpeedObd);
    for (int i = 0; i < 15; ++i) {
        Map->FRangeX[std::size_t(i)]->SetIntValue(10 * (i + 1));
    }
    // The dialog takes the map from this global, and its constructor clears the global again.
    ConfigMapCorrs = Map;
    TDlgMapCorrConfig dialog;
    EXPECT_EQ(ConfigMapCorrs, nullptr);
    TMapCorrsRangeParams& rows = dialog.RangeParamsRows();
    ASSERT_EQ(rows.RawRangeInc, 1);
    // The panel works on SpreadRawRange, a copy of the break-points, so the map is untouched until
    // Apply.
    dialog.ShowSpreadValuesPanel(true);
    EXPECT_FALSE(rows.SpreadPanel->isHidden());
    // Break-points 0..4 from 10 to 12: 10, 10, 11, 12, 12, out of order.
    rows.SpreadRawRange[4] = 12;
    // Positions 1..5 as shown to the user select indices 0..4.
    dialog.SetSpreadSelection(true, 1, 5);
    ASSERT_EQ(rows.SelectedMapCorrsRangeFrom(), 0);
    ASSERT_EQ(rows.SelectedMapCorrsRangeTo(), 4);
    EXPECT_EQ(rows.SpreadTrackLabel->text(), QStringLiteral("From: 1  To: 5"));
    // 10 to 12 over five break-points is 10, 10.5, 11, 11.5, 12 and rounds half to even to 10, 10,
    // 11, 12, 12. The result does not rise, so Apply stays disabled and break-point 1's label is
    // drawn red.
    dialog.SpreadValues(true);
    EXPECT_EQ(std::vector<int>(rows.SpreadRawRange.begin(), rows.SpreadRawRange.begin() + 5),
              (std::vector<int>{10, 10, 11, 12, 12}));
    EXPECT_FALSE(rows.SpreadApplyButton->isEnabled());
    EXPECT_EQ(rows.SpreadRangeLabel[1]->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    rows.SpreadPanel->findChild<QPushButton*>(QStringLiteral("BtBSpreadRowsCancel"))->click();
    EXPECT_TRUE(rows.SpreadPanel->isHidden());
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(Map->FRangeX[std::size_t(i)]->IntValue(), 10 * (i + 1)) << i;
    }
    // Again: 10 .. 24 over break-points 0..4 rises, and Apply writes the map.
    dialog.ShowSpreadValuesPanel(true);
    rows.SpreadRawRange[4] = 24;
    dialog.SetSpreadSelection(true, 1, 5);
    // 10 to 24 over five break-points is 10, 13.5, 17, 20.5, 24 and rounds to 10, 14, 17, 20, 24;
    // break-point 5 keeps its 60.
    dialog.SpreadValues(true);
    ASSERT_TRUE(rows.SpreadApplyButton->isEnabled());
    rows.SpreadApplyButton->click();
    EXPECT_TRUE(rows.SpreadPanel->isHidden());
    const int applied[] = {10, 14, 17, 20, 24, 60};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Map->FRangeX[std::size_t(i)]->IntValue(), applied[i]) << i;
    }
}

TEST_F(CorrsMapGrid, TheBreakPointEditsAreNumberEditsSteppedByTheArrowAndPageKeys) {
    // OBD speed: 1 km/h a raw unit; row break-points 10, 20, 30 ..., the columns rising too.
    Map->FCorrsRangeRows->SetIntValue(MapCorrs_Range_SpeedObd);
    for (int i = 0; i < 15; ++i) {
        Map->FRangeX[std::size_t(i)]->SetIntValue(10 * (i + 1));
        Map->FRangeY[std::size_t(i)]->SetIntValue(i + 1);
    }
    ConfigMapCorrs = Map;
    TDlgMapCorrConfig dialog;
    // The two break-point edits and the two spread limits are number edits of float kind, shown
    // without their button.
    for (const char* name : {"YedMapCorrRow2", "YedMapCorrCol15", "YedSpreadRowsMin", "YedSpreadColsMax"}) {
        auto* edit = dialog.findChild<TYEdit*>(QLatin1String(name));
        ASSERT_NE(edit, nullptr) << name;
        EXPECT_EQ(edit->EditCharsType(), etFloat) << name;
        EXPECT_FALSE(edit->ButtonActive()) << name;
    }
    struct TCase {
        Qt::Key Key;
        int Raw;
        int Beeps;
    };
    // Break-point 2 (20): one unit up; ten units up stop one unit below 30, with a beep; then down.
    const TCase cases[] = {
        {.Key = Qt::Key_Up, .Raw = 21, .Beeps = 0},
        {.Key = Qt::Key_PageUp, .Raw = 29, .Beeps = 1},
        {.Key = Qt::Key_Down, .Raw = 28, .Beeps = 1},
        {.Key = Qt::Key_PageDown, .Raw = 18, .Beeps = 1},
    };
    // Break-point 2 on screen is index 1. Down gives 28 with no new beep, and Page Down gives 18,
    // still above break-point 1 (10); the beep count is cumulative, so it stays at 1.
    auto* edit = dialog.findChild<TYEdit*>(QStringLiteral("YedMapCorrRow2"));
    for (const TCase& c : cases) {
        QTest::keyClick(edit, c.Key);
        EXPECT_EQ(Map->FRangeX[1]->IntValue(), c.Raw) << c.Key;
        EXPECT_EQ(Beeps(QStringLiteral("UpDMapCorrRangeChanged")), c.Beeps) << c.Key;
    }
}

TEST_F(CorrsMapGrid, AnAxisWithoutAnIncrementIsNeverSpread) {
    // An unknown range type has raw increment 0, so there is nothing to snap to.
    Map->FCorrsRangeRows->SetIntValue(MapCorrs_Range_UNKNOWN);
    for (int i = 0; i < 15; ++i) {
        Map->FRangeX[std::size_t(i)]->SetIntValue(10 * (i + 1));
    }
    ConfigMapCorrs = Map;
    TDlgMapCorrConfig dialog;
    TMapCorrsRangeParams& rows = dialog.RangeParamsRows();
    ASSERT_EQ(rows.RawRangeInc, 0);
    dialog.ShowSpreadValuesPanel(true);
    rows.SpreadRawRange[4] = 12;
    dialog.SetSpreadSelection(true, 1, 5);
    // Both buttons are disabled, and calling SpreadValues and ApplySpread directly still leaves
    // every break-point of the map unchanged.
    EXPECT_FALSE(rows.SpreadValsButton->isEnabled());
    EXPECT_FALSE(rows.SpreadApplyButton->isEnabled());
    dialog.SpreadValues(true);
    dialog.ApplySpread(true);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(Map->FRangeX[std::size_t(i)]->IntValue(), 10 * (i + 1)) << i;
    }
}

TEST_F(CorrsMapGrid, RangeTypeCaptionsTellUnavailableAndUnknownTypes) {
    TMapCorrsRangeTypeArray offered;
    TMapCorrsRangeTypeArray debug;
    Tarvo->GetMapCorrsItems(Map, offered, debug);
    int missing = 0;
    // Finds the first type from 1 to 33 that is in neither the offered nor the debug list of this
    // map; the loop ends as soon as one is found.
    for (int type = 1; type <= 33 && !missing; ++type) {
        if (std::find(offered.begin(), offered.end(), TMapCorrsRangeType(type)) == offered.end() &&
            std::find(debug.begin(), debug.end(), TMapCorrsRangeType(type)) == debug.end()) {
            missing = type;
        }
    }
    ASSERT_NE(missing, 0);
    Map->FCorrsRangeRows->SetIntValue(missing);
    Map->FCorrsRangeCols->SetIntValue(0);
    ConfigMapCorrs = Map;
    TDlgMapCorrConfig dialog;
    // The row button names the type as unavailable with its number, and the column type 0 is drawn
    // in a different font colour.
    EXPECT_EQ(dialog.RangeParamsRows().RangeTypeButton->Caption(),
              QStringLiteral("Unavailable [%1]").arg(missing));
    EXPECT_EQ(dialog.RangeParamsRows().RangeTypeButton->FontColor(), Rgb(255, 0, 255));
    EXPECT_EQ(dialog.RangeParamsCols().RangeTypeButton->FontColor(), Rgb(255, 0, 0));
    ConfigMapCorrs = nullptr;
    // With no map handed over, constructing the dialog throws.
    EXPECT_THROW(TDlgMapCorrConfig(), EProgrammingError);
}

}  // namespace
