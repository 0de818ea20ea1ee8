// labels: ui
// The string grid: where in-place editing may start, validation of typed values, virtual keys that
// tell the number pad from the main keyboard (in the grid and in its editor), merged cells and
// owner drawing.

#include "AdvStringGrid.h"
#include "WaitFor.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <map>

namespace {

using namespace std::chrono_literals;

class StringGridTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "AdvStringGridTest";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }

    static void Prepare(TAdvStringGrid& Grid) {
        Grid.SetColCount(4);
        Grid.SetRowCount(4);
        Grid.SetFixedRows(1);
        Grid.SetFixedCols(1);
        for (int c = 0; c < 4; ++c) {
            Grid.setColumnWidth(c, 60);
        }
        Grid.resize(300, 200);
        Grid.show();
        Grid.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Grid));
        Grid.setFocus();
    }

    static QPoint CellCentre(TAdvStringGrid& Grid, int ACol, int ARow) {
        return Grid.visualRect(Grid.model()->index(ARow, ACol)).center();
    }

    // A user's double click: press and release, then the double click.
    static void DoubleClick(TAdvStringGrid& Grid, QPoint At) {
        QTest::mouseClick(Grid.viewport(), Qt::LeftButton, {}, At);
        QTest::mouseDClick(Grid.viewport(), Qt::LeftButton, {}, At);
    }

    static QLineEdit* Editor(TAdvStringGrid& Grid) { return qobject_cast<QLineEdit*>(Grid.InplaceEditor()); }
};

enum class TTrigger { DoubleClick, Key, Click };

// In-place editing starts only with editing on, never in a fixed cell or one the owner refuses,
// and with "double click only" not on a key.
TEST_F(StringGridTest, EditingStartsOnlyWhereAllowed) {
    struct Case {
        const char* Name;
        bool Editing;
        bool DblClickOnly;
        int Col;
        bool OwnerAllows;
        TTrigger Trigger;
        bool Edits;
    };
    const Case cases[] = {
        {"editing off", false, false, 2, true, TTrigger::DoubleClick, false},
        {"double click", true, false, 2, true, TTrigger::DoubleClick, true},
        {"typing starts an edit", true, false, 2, true, TTrigger::Key, true},
        {"double click only: typing does not", true, true, 2, true, TTrigger::Key, false},
        {"double click only: a click does not", true, true, 2, true, TTrigger::Click, false},
        {"double click only: double click does", true, true, 2, true, TTrigger::DoubleClick, true},
        {"fixed column", true, true, 0, true, TTrigger::DoubleClick, false},
        {"owner refuses", true, true, 2, false, TTrigger::DoubleClick, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TAdvStringGrid grid;
        Prepare(grid);
        grid.SetEditing(c.Editing);
        grid.SetEditOnDblClickOnly(c.DblClickOnly);
        std::vector<std::pair<int, int>> asked;
        grid.OnCanEditCell = [&](TAdvStringGrid*, int ARow, int ACol, bool& CanEdit) {
            asked.emplace_back(ACol, ARow);
            CanEdit = c.OwnerAllows;
        };
        const QPoint at = CellCentre(grid, c.Col, 2);
        switch (c.Trigger) {
            case TTrigger::DoubleClick:
                DoubleClick(grid, at);
                break;
            case TTrigger::Click:
                grid.setCurrentCell(2, c.Col);
                QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
                break;
            case TTrigger::Key:
                grid.setCurrentCell(2, c.Col);
                QTest::keyClick(&grid, Qt::Key_A);
                break;
        }
        EXPECT_EQ(grid.IsEditing(), c.Edits);
        if (c.Edits) {
            EXPECT_EQ(asked.back(), std::make_pair(c.Col, 2));
        }
    }
}

// A typed value reaches the cell only through the owner's validation, which may also change it.
TEST_F(StringGridTest, TypedValuesAreValidated) {
    TAdvStringGrid grid;
    Prepare(grid);
    grid.SetEditing(true);
    grid.SetEditOnDblClickOnly(true);
    grid.SetCells(2, 2, QStringLiteral("5"));
    grid.OnCellValidate = [](TAdvStringGrid*, int, int, QString& Value, bool& Valid) {
        bool number = false;
        const double v = Value.toDouble(&number);
        Valid = number;
        if (number) {
            Value = QString::number(v, 'f', 1);
        }
    };
    struct Case {
        const char* Typed;
        const char* Cell;
    };
    for (const Case& c : {Case{"abc", "5"}, Case{"12", "12.0"}, Case{"x1", "12.0"}}) {
        SCOPED_TRACE(c.Typed);
        DoubleClick(grid, CellCentre(grid, 2, 2));
        QLineEdit* editor = Editor(grid);
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QString::fromLatin1(c.Typed));
        QTest::keyClick(editor, Qt::Key_Return);  // the editor is closed from the event queue
        EXPECT_TRUE(WaitFor([&] { return !grid.IsEditing(); }, 2000ms));
        EXPECT_EQ(grid.Cells(2, 2), QString::fromLatin1(c.Cell));
    }
}

// Keys carry virtual keys: the number pad's plus, minus and digits differ from the main
// keyboard's.
TEST_F(StringGridTest, VirtualKeysTellNumberPadFromMainKeyboard) {
    struct Case {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        TVirtualKey Expected;
    };
    const Case cases[] = {
        {Qt::Key_Plus, Qt::KeypadModifier, VK_ADD},
        {Qt::Key_Minus, Qt::KeypadModifier, VK_SUBTRACT},
        {Qt::Key_Plus, Qt::NoModifier, VK_OEM_PLUS},
        {Qt::Key_Minus, Qt::NoModifier, VK_OEM_MINUS},
        {Qt::Key_5, Qt::KeypadModifier, 0x65},
        {Qt::Key_5, Qt::NoModifier, '5'},
        {Qt::Key_0, Qt::ControlModifier, '0'},
        {Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier, VK_UP},
        {Qt::Key_Escape, Qt::NoModifier, VK_ESCAPE},
    };
    TAdvStringGrid grid;
    Prepare(grid);
    for (const Case& c : cases) {
        QKeyEvent event(QEvent::KeyPress, c.Key, c.Modifiers);
        EXPECT_EQ(VirtualKeyOf(&event), c.Expected) << "key " << c.Key;
    }
    std::vector<std::pair<TVirtualKey, bool>> seen;  // key, Ctrl held
    grid.OnKeyDown = [&](TAdvStringGrid*, TVirtualKey& Key, TShiftState Shift) {
        seen.emplace_back(Key, Shift.Contains(ssCtrl));
    };
    grid.setCurrentCell(2, 2);
    QTest::keyClick(&grid, Qt::Key_Plus, Qt::KeypadModifier);
    QTest::keyClick(&grid, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(seen, (std::vector<std::pair<TVirtualKey, bool>>{{VK_ADD, false}, {VK_UP, true}}));
}

// A key-down handler that consumes the number pad's plus and minus keeps them out of the grid
// and out of its editor: they neither start an edit nor type; the main keyboard's minus types.
TEST_F(StringGridTest, ConsumedKeysNeverReachTheEditor) {
    TAdvStringGrid grid;
    Prepare(grid);
    grid.SetEditing(true);
    std::vector<TVirtualKey> seen;
    grid.OnKeyDown = [&](TAdvStringGrid*, TVirtualKey& Key, TShiftState) {
        seen.push_back(Key);
        if (Key == VK_ADD || Key == VK_SUBTRACT) {
            Key = 0;
        }
    };
    grid.setCurrentCell(2, 2);
    QTest::keyClick(&grid, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_FALSE(grid.IsEditing()) << "a consumed key must not start an edit";

    DoubleClick(grid, CellCentre(grid, 2, 2));
    QLineEdit* editor = Editor(grid);
    ASSERT_NE(editor, nullptr);
    editor->clear();
    QTest::keyClick(editor, Qt::Key_1);
    QTest::keyClick(editor, Qt::Key_Minus, Qt::KeypadModifier);
    QTest::keyClick(editor, Qt::Key_Plus, Qt::KeypadModifier);
    QTest::keyClick(editor, Qt::Key_Minus);
    EXPECT_EQ(editor->text(), QStringLiteral("1-"));
    EXPECT_EQ(seen, (std::vector<TVirtualKey>{VK_SUBTRACT, '1', VK_SUBTRACT, VK_ADD, VK_OEM_MINUS}));
}

// A character handler can drop characters while the grid is not editing.
TEST_F(StringGridTest, KeyPressDropsCharacters) {
    TAdvStringGrid grid;
    Prepare(grid);
    grid.SetEditing(true);
    grid.OnKeyPress = [](TAdvStringGrid* Sender, QChar& Key) {
        if (!Sender->IsEditing() && (Key == QLatin1Char('+') || Key == QLatin1Char('-'))) {
            Key = QChar();
        }
    };
    grid.setCurrentCell(2, 2);
    QTest::keyClick(&grid, Qt::Key_Minus);
    EXPECT_FALSE(grid.IsEditing());
    QTest::keyClick(&grid, Qt::Key_7);
    ASSERT_TRUE(grid.IsEditing());
    EXPECT_EQ(Editor(grid)->text(), QStringLiteral("7"));
}

// A merged range acts as its first cell: clicks report it, and it is drawn once; hidden rows are
// not drawn at all.
TEST_F(StringGridTest, MergedCellsAndHiddenRows) {
    TAdvStringGrid grid;
    grid.SetColCount(6);
    grid.SetRowCount(3);
    grid.resize(400, 120);
    for (int c = 0; c < 6; ++c) {
        grid.setColumnWidth(c, 50);
    }
    grid.MergeCells(1, 0, 3, 1);
    grid.HideRow(2);
    grid.show();

    EXPECT_EQ(grid.BaseCell(3, 0), QPoint(1, 0));
    EXPECT_EQ(grid.BaseCell(4, 0), QPoint(4, 0));
    EXPECT_EQ(grid.BaseCell(2, 1), QPoint(2, 1));
    EXPECT_TRUE(grid.IsMergedCell(2, 0));
    EXPECT_FALSE(grid.IsMergedCell(0, 0));

    std::vector<std::pair<int, int>> clicked;
    grid.OnClickCell = [&](TAdvStringGrid*, int ARow, int ACol) { clicked.emplace_back(ACol, ARow); };
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      QPoint(3 * 50 + 25, 5));  // column 3, inside the range
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(4 * 50 + 25, 5));
    EXPECT_EQ(clicked, (std::vector<std::pair<int, int>>{{1, 0}, {4, 0}}));

    std::map<std::pair<int, int>, int> drawn;
    grid.SetDefaultDrawing(false);
    grid.OnDrawCell = [&](TAdvStringGrid*, QPainter&, int ACol, int ARow, const QRect&,
                          const TAdvStringGrid::TGridDrawState&) {
        ++drawn[{ACol, ARow}];
    };
    grid.grab();
    // Every visible cell as often as the others (a paint may run more than once); the merged
    // range only at its first cell.
    const int times = drawn[std::make_pair(0, 0)];
    ASSERT_GE(times, 1);
    EXPECT_EQ(drawn[std::make_pair(1, 0)], times);
    EXPECT_EQ(drawn.count({2, 0}), 0u);
    EXPECT_EQ(drawn.count({3, 0}), 0u);
    EXPECT_EQ(drawn[std::make_pair(4, 1)], times);
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(drawn.count({c, 2}), 0u) << "hidden row, column " << c;
    }
}

}  // namespace
