// labels: ui
// The readings grid over the program's real modules and recorder list: the layout of its rows, the
// column widths, the bars, the repaint of exactly the changed cells once per main tick, the row
// highlight, the menus and the channel header styles; and the grid data's cell index.

#include "AdvMenus.h"
#include "App.Startup.h"
#include "Lib.Binder.h"
#include "Lib.DataRecorder.h"
#include "Lib.Types.h"
#include "Modules.DI.Data.h"
#include "Modules.DI.Module.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "Modules.OBD.Data.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "OrvexReadingsGrid.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.CtlReadingsPanelGrid.h"
#include "Win.CtlRecorderPanel.h"
#include "Win.ReadingsGrid.h"
#include "Win.ReadingsPanelCatalogue.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMenu>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

using namespace std::chrono_literals;

namespace {

// Counts the paints of a widget and keeps the region of the last one.
class TPaintSpy : public QObject {
public:
    explicit TPaintSpy(QWidget* Target) { Target->installEventFilter(this); }
    // Only observes: returning false lets the widget go on to handle every event, paints included,
    // so the spy changes nothing that is drawn.
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Paint) {
            ++Paints;
            // Region is overwritten on each paint, so after several paints it holds only the last
            // one's region; the tests that compare Region first expect Paints to be 1.
            Region = static_cast<QPaintEvent*>(Event)->region();
        }
        return false;
    }
    int Paints = 0;
    QRegion Region;
};

// Fixture with the data modules, the values recorder panel and the readings panel grid shown at
// 1000 x 900, ticked and settled once, so each test starts with no paint pending.
class ReadingsGrid : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication("WinReadingsGridTest");
        ASSERT_TRUE(Home.isValid());
        // HOME and the XDG data and config locations point into the temporary directory before the
        // start-up object is created.
        qputenv("HOME", Home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (Home.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (Home.path() + "/config").toUtf8());
        // Exceptions the application would show are collected instead; TearDown fails the test if
        // any was collected.
        TOrvexApplication::OnShowException = [this](const QString& Text) { Shown << Text; };
        Startup = std::make_unique<TStartup>();
        Startup->DataModuleCreate();
        Tarvo = Startup->ModuleTarvo()->UIState();
        DI = Startup->ModuleDI()->UIState();
        // Four cylinders: cylinder rows 1 to 4 get a height and rows 5 to 8 stay at 0, as the
        // layout test checks.
        Tarvo->FConfigCylindersCount->SetIntValue(4);
        // The values panel as the start-up makes it, without its INI section.
        Values = std::make_unique<TCtlRecorderPanel>();
        Values->SetSelfHandled(true);
        Values->SetWithoutConfigSection(true);
        // The global recorder panel is set before the grid panel is constructed, and TearDown
        // clears it only after the grid panel is destroyed.
        ReadingsRecorderPanel = Values.get();
        Panel = std::make_unique<TCtlReadingsPanelGrid>();
        Grid = Panel->GridReadings();
        Data = Panel->GridData();
        // Wide enough for every shown row: the scroll box shows no bar, so the grid is 1000 px wide.
        Panel->resize(1000, 900);
        Panel->Panel()->resize(Panel->size());
        Panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Panel.get()));
        // The column widths are spread from the grid width, so the width is set explicitly; every
        // pixel number in the tests assumes 1000.
        Grid->resize(1000, Grid->height());
        // A first tick and settle consume the build's own paints, so a spy installed later counts
        // from zero.
        Tick();
        Settle();
    }
    // Tears down in reverse order of use: the grid panel first, then the global pointer, the
    // values panel and the start-up modules.
    void TearDown() override {
        Panel.reset();
        ReadingsRecorderPanel = nullptr;
        Values.reset();
        Startup.reset();
        TOrvexApplication::OnShowException = nullptr;
        EXPECT_TRUE(Shown.isEmpty()) << Shown.join('\n').toStdString();
    }
    // One main tick: the marked bindings, then the views' cyclic updates in the switcher's order.
    void Tick() {
        // Bindings first, so the changes they mark are already known when the two panels run their
        // cyclic updates.
        Binder->ProcessBindingEvents(QString());
        Values->UpdateCyclicValues();
        Panel->UpdateCyclicValues();
    }
    // Lets every scheduled paint happen.
    void Settle() {
        // Five rounds, so an event posted while another is handled is delivered as well.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // Looks the group up by its catalogue name; callers that need it assert it was found.
    TGroup* Group(const char* Name) const { return Data->FindGroup(QString::fromLatin1(Name)); }
    // The cell's rectangle in grid pixels, as the tests use it for mouse positions and paint
    // regions.
    QRect Rect(int Col, int Row) const { return Grid->CellRect(Col, Row).ToQRect(); }
    // The grid row of cylinder N (1-based) of the injection-time group.
    int CylinderRow(int N) const { return Data->FInjLabelRow + N; }

    QTemporaryDir Home;
    QStringList Shown;
    std::unique_ptr<TStartup> Startup;
    TUIStateTarvo* Tarvo = nullptr;
    TUIStateDI* DI = nullptr;
    std::unique_ptr<TCtlRecorderPanel> Values;
    std::unique_ptr<TCtlReadingsPanelGrid> Panel;
    TOrvexReadingsGrid* Grid = nullptr;
    TGridData* Data = nullptr;
};

// The first column and span of the cell that column Col of Row belongs to.
std::pair<int, int> Range(TOrvexReadingsGrid* Grid, int Col, int Row) {
    // BaseCol gives the first column of the merged cell that holds Col, and the span is asked at
    // that base; on an injection row, column 30 gives (11, 37), the cell over columns 11 to 47.
    const int base = Grid->BaseCol(Col, Row);
    return {base, Grid->ColSpan(base, Row)};
}

TEST_F(ReadingsGrid, RowsAndCellsLieWhereTheLayoutPutsThem) {
    // 96 columns and 75 rows; row 0 is kept at height 0.
    EXPECT_EQ(Grid->ColCount(), 96);
    EXPECT_EQ(Grid->RowCount(), 75);
    EXPECT_EQ(Grid->RowHeight(0), 0);
    // The header constructor derives its column index from its first two numbers: here 2 and 32
    // give column 64.
    EXPECT_EQ(THeader(QStringLiteral("x"), 2, 32, false, HeaderStyle, taCenter).FColIdx, 64);

    using R = std::pair<int, int>;
    const int injection = CylinderRow(1);
    // The injection row splits into four cells: 0 to 10, 11 to 47, 48 to 58 and 59 to 95 (11 + 37
    // = 48, 59 + 37 = 96).
    EXPECT_EQ(Range(Grid, 5, injection), R(0, 11));
    EXPECT_EQ(Range(Grid, 30, injection), R(11, 37));
    EXPECT_EQ(Range(Grid, 50, injection), R(48, 11));
    EXPECT_EQ(Range(Grid, 95, injection), R(59, 37));

    TGroup* trims = Group("PanelMainOBDFuelTrim");
    ASSERT_NE(trims, nullptr);
    // The first row after the group's first row holds the trims.
    const int trimRow = trims->FFirstRowIdx + 1;
    // Three cells: 0 to 25, 26 to 57 and 58 to 95 (26 + 32 = 58, 58 + 38 = 96).
    EXPECT_EQ(Range(Grid, 0, trimRow), R(0, 26));
    EXPECT_EQ(Range(Grid, 40, trimRow), R(26, 32));
    EXPECT_EQ(Range(Grid, 95, trimRow), R(58, 38));
    // Lines only at the outer edges of the row.
    TDescription* label = trims->FDescriptions[0];
    EXPECT_TRUE(label->FLeftSeparator);
    EXPECT_FALSE(label->FRightSeparator);
    EXPECT_FALSE(trims->FValues[0]->FLeftSeparator);
    EXPECT_FALSE(trims->FValues[0]->FRightSeparator);
    EXPECT_FALSE(trims->FValues[1]->FLeftSeparator);
    EXPECT_TRUE(trims->FValues[1]->FRightSeparator);

    const int channelRow = Group("PanelMainReadingsCustom")->FFirstRowIdx;
    // The channel row has two cells, 0 to 59 and 60 to 95.
    EXPECT_EQ(Range(Grid, 0, channelRow), R(0, 60));
    EXPECT_EQ(Range(Grid, 60, channelRow), R(60, 36));

    // Four cylinders: rows 1 to 4 show bars, rows 5 to 8 are hidden.
    for (int n = 1; n <= 8; ++n) {
        // A hidden row is kept with height 0 rather than removed, so the row indices stay fixed.
        EXPECT_EQ(Grid->RowHeight(CylinderRow(n)), n <= 4 ? 18 : 0) << "cylinder " << n;
    }
    // The grid's height is the sum of the row heights, hidden rows counting 0.
    EXPECT_EQ(Grid->height(), Grid->TotalRowHeight());
}

TEST_F(ReadingsGrid, TheCatalogueHoldsTheGroupsInOrderWithTheDefaultChannels) {
    // 21 groups, in the order of ReadingsPanelGroupNames.
    ASSERT_EQ(Data->FGroups.size(), 21u);
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(Data->FGroups[i]->FName, QString::fromLatin1(ReadingsPanelGroupNames[i]));
    }
    EXPECT_EQ(Data->FGroups.back()->FName, QStringLiteral("PanelMainEmulM32M32Basic"));
    // Group 21 keeps its two expander marks.
    const auto& heads = Data->FGroups.back()->FHeaders;
    EXPECT_FALSE(heads[0]->FHasExpander);
    EXPECT_TRUE(heads[1]->FHasExpander);
    EXPECT_TRUE(heads[2]->FHasExpander);

    TCtlRecorderPanel* recorder = Panel->RecorderPanel();
    // Three channels are filled by default, in the order of the defaults list below.
    ASSERT_EQ(recorder->ValuesCount(), 3);
    const char* defaults[] = {"RealRPM", "RealSupply12VwG", "OBDFuelPressureDiesel"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(recorder->GetValue(i).ARec, nullptr);
        EXPECT_EQ(recorder->GetValue(i).ARec->Source->Name(), QString::fromLatin1(defaults[i]));
    }
    // The OBD module's diesel rail pressure variable carries the name of the third default
    // channel.
    EXPECT_EQ(Startup->ModuleOBD()->UIState()->FOBDFuelRailPressureDiesel->Name(),
              QStringLiteral("OBDFuelPressureDiesel"));
}

// Channels over a recorder list that lacks every variable but the engine speed.
class TRpmOnlyChannels : public IReadingsChannels {
public:
    // Only "RealRPM" is found, at index 0; any other name gives -1, so the second default channel
    // is the first one not found.
    int FindRecorderVariable(const QString& Name) override {
        return Name == QStringLiteral("RealRPM") ? 0 : -1;
    }
    // The remaining members do nothing or return empty values; the build is expected to stop
    // before it needs them.
    void SetChannelVariable(int, int) override {}
    TVariableRec* ChannelRec(int) override { return nullptr; }
    QString ChannelValueText(int) override { return {}; }
    QString ChannelValueHint(int) override { return {}; }
    QString ChannelCaption(int) override { return {}; }
};

TEST_F(ReadingsGrid, ADefaultChannelTheRecorderDoesNotListStopsTheBuild) {
    TOrvexReadingsGrid grid;
    TRpmOnlyChannels channels;
    // Grid and data of their own, apart from the fixture's panel, so the failing build leaves the
    // fixture untouched.
    TGridData data(&grid, &channels);
    try {
        BuildReadingsPanelCatalogue(
            &data, {Tarvo, DI, Startup->ModuleEmul()->UIState(), Startup->ModuleOBD()->UIState()}, &channels);
        // Reached only if the build did not throw.
        FAIL() << "built without the recorder's channel";
    } catch (const EProgrammingError& e) {
        // Only the end of the message is checked, so any prefix the error adds does not matter.
        EXPECT_TRUE(e.Message().endsWith(
            "Unable to find recorder info for variable: RealSupply12VwG (probably variable is not recorded, try "
            "adding it in proper AddRecorderVariables)"))
            << e.Message().toStdString();
    }
    // The groups before the failing one stay owned by the grid data.
    EXPECT_EQ(data.FGroups.size(), 7u);
}

// FillWidth(width, value, min, max) scales the value's share of the range to the width, clamps it,
// and rounds halves to even.
TEST(ReadingsGridBar, FillsTheShareRoundedHalfToEven) {
    struct TCase {
        double Value;
        int Fill;
    };
    // Over a width of 100 and a range of 0 to 50: 12.5 gives 25; 0.25 gives 0.5 and rounds to 0;
    // 0.75 gives 1.5 and rounds to 2; 1.25 gives 2.5 and rounds to 2; 50 and 60 give 100; -1 gives
    // 0.
    const TCase cases[] = {{12.5, 25}, {0.25, 0}, {0.75, 2}, {1.25, 2}, {50, 100}, {60, 100}, {-1, 0}};
    for (const TCase& c : cases) {
        EXPECT_EQ(TGridProgressValue::FillWidth(100, c.Value, 0, 50), c.Fill) << c.Value;
    }
}

TEST_F(ReadingsGrid, ThePetrolBarIsFilledToTheRoundedPixel) {
    // Cylinder 1's petrol time; range and width give the 96.5 traced below.
    Tarvo->FRealTimePetrol[0]->SetDoubleValue(12.5);
    Grid->update();
    Settle();
    // Rendered into an image so single pixels can be read.
    QImage image(Grid->size(), QImage::Format_RGB32);
    Grid->render(&image);
    // Columns 11 to 47 at width 1000 make a 386-px bar: 386 x 12.5 / 50 = 96.5 fills 96 pixels.
    const QRect bar = Rect(11, CylinderRow(1));
    ASSERT_EQ(bar.width(), 386);
    // Samples two pixels below the bar's top edge.
    const int y = bar.top() + 2;
    // The last filled pixel is at offset 95 and the first unfilled one at 96.
    EXPECT_EQ(QColor(image.pixel(bar.left() + 95, y)), QColor(255, 0, 0));
    EXPECT_NE(QColor(image.pixel(bar.left() + 96, y)), QColor(255, 0, 0));
    // The rest is 0xD0D0D0 under red at 40 of 255.
    const QColor rest(image.pixel(bar.right(), y));
    // A red tint lifts red above the grey and lowers green below it; the exact blend is not
    // checked.
    EXPECT_GT(rest.red(), 0xD0);
    EXPECT_LT(rest.green(), 0xD0);
}

TEST_F(ReadingsGrid, ColumnWidthsKeepTheBoundariesEven) {
    // Builds 96 widths of 10 and sets every column in the given inclusive ranges to 11.
    const auto wide = [](std::initializer_list<std::pair<int, int>> Ranges) {
        std::vector<int> widths(96, 10);
        for (const auto& [first, last] : Ranges) {
            for (int c = first; c <= last; ++c) {
                widths[c] = 11;
            }
        }
        return widths;
    };
    // 9 ranges of 3, 4 or 6 columns hold 40 columns at 11, so 960 + 40 = 1000 pixels.
    const std::vector<int> at1000 =
        wide({{0, 2}, {10, 13}, {21, 26}, {34, 37}, {45, 50}, {58, 61}, {69, 74}, {82, 85}, {93, 95}});
    std::vector<int> at1001 = at1000;
    // One pixel more than at 1000, on column 62.
    at1001[62] = 11;
    struct TCase {
        int Width;
        std::vector<int> Widths;
    };
    // Each resize spreads the widths again from the new width alone; at 960 every column gets
    // exactly 10.
    const TCase cases[] = {{1001, at1001}, {960, std::vector<int>(96, 10)}, {1000, at1000}};
    for (const TCase& c : cases) {
        Grid->resize(c.Width, Grid->height());
        std::vector<int> widths;
        for (int col = 0; col < 96; ++col) {
            widths.push_back(Grid->ColWidth(col));
        }
        EXPECT_EQ(widths, c.Widths) << c.Width;
    }
    // A height-only resize distributes nothing again.
    Grid->SetColWidth(5, 3);
    Grid->resize(1000, Grid->height() + 40);
    EXPECT_EQ(Grid->ColWidth(5), 3);
}

TEST_F(ReadingsGrid, OneTickRepaintsExactlyTheChangedCellsOnce) {
    // Installed after SetUp settled, so only this test's paints are counted.
    TPaintSpy spy(Grid);
    Tick();
    Settle();
    EXPECT_EQ(spy.Paints, 0) << "a quiet tick paints";

    // Two changes in one tick: cylinder 3's petrol time and the micro-injection flag.
    Tarvo->FRealTimePetrol[2]->SetDoubleValue(7.5);
    Tarvo->FRealDetectedMicroInjMPI->SetEnabled(!Tarvo->FRealDetectedMicroInjMPI->Enabled());
    Binder->MarkBindingsForUpdate(Tarvo->FRealTimePetrol[2]);
    Binder->MarkBindingsForUpdate(Tarvo->FRealDetectedMicroInjMPI);
    Tick();
    Settle();
    // Both changes come as one paint: cylinder 3's bar cell for the value and the first cell of
    // each of the four visible cylinder rows for the flag.
    EXPECT_EQ(spy.Paints, 1);
    QRegion expected = Rect(11, CylinderRow(3));
    for (int n = 1; n <= 4; ++n) {
        expected += Rect(0, CylinderRow(n));
    }
    EXPECT_EQ(spy.Region, expected);

    // Cylinder 6 is hidden with four cylinders; it shows after the switch to six.
    spy.Paints = 0;
    // Cylinder 6 has height 0 with four cylinders, so its change paints nothing.
    Tarvo->FRealTimePetrol[5]->SetDoubleValue(9);
    Binder->MarkBindingsForUpdate(Tarvo->FRealTimePetrol[5]);
    Tick();
    Settle();
    EXPECT_EQ(spy.Paints, 0);
    // Six cylinders: row 6 gets its 18 px, and its bar shows the 9 set while it was hidden.
    Tarvo->FConfigCylindersCount->SetIntValue(6);
    Binder->MarkBindingsForUpdate(Tarvo->FConfigCylindersCount);
    Tick();
    Settle();
    EXPECT_EQ(Grid->RowHeight(CylinderRow(6)), 18);
    // At least one paint, since the layout change may repaint more than the bar.
    EXPECT_GE(spy.Paints, 1);
    EXPECT_TRUE(spy.Region.contains(Rect(11, CylinderRow(6))));

    // A change while a full refresh is pending waits for the refresh.
    spy.Paints = 0;
    // Marks a full refresh as pending, as a layout change does.
    Data->FUpdateGridRequired = true;
    Tarvo->FRealTimePetrol[0]->SetDoubleValue(3);
    Binder->MarkBindingsForUpdate(Tarvo->FRealTimePetrol[0]);
    // Only the bindings run here, without the panel's cyclic update, so nothing is painted yet.
    Binder->ProcessBindingEvents(QString());
    Settle();
    EXPECT_EQ(spy.Paints, 0);
    // The panel's cyclic update performs the refresh and paints once, cylinder 1's new bar
    // included.
    Panel->UpdateCyclicValues();
    Settle();
    EXPECT_EQ(spy.Paints, 1);
    EXPECT_TRUE(spy.Region.contains(Rect(11, CylinderRow(1))));
}

TEST_F(ReadingsGrid, TheRowUnderTheMouseIsRepaintedOnlyWhenItChanges) {
    TPaintSpy spy(Grid);
    const QRect first = Rect(0, CylinderRow(1));
    // The first move makes cylinder 1 the mouse row; the paint it causes is discarded by resetting
    // the count.
    QTest::mouseMove(Grid, first.center());
    Settle();
    spy.Paints = 0;
    // 200 px further right is still the same row, so no repaint.
    QTest::mouseMove(Grid, first.center() + QPoint(200, 0));
    Settle();
    EXPECT_EQ(spy.Paints, 0);
    const QRect second = Rect(0, CylinderRow(2));
    QTest::mouseMove(Grid, second.center());
    Settle();
    EXPECT_EQ(spy.Paints, 1);
    // A row change repaints the old and the new row over the grid's whole width, both in one
    // paint.
    EXPECT_EQ(spy.Region, QRegion(QRect(0, first.top(), Grid->width(), first.height())) +
                              QRegion(QRect(0, second.top(), Grid->width(), second.height())));
    EXPECT_EQ(Data->FMouseRow, CylinderRow(2));
}

TEST_F(ReadingsGrid, TheDirectInjectionRowsFollowTheViewPreference) {
    TGroup* di = Group("PanelMainDITrueTimePetrol");
    const int header = di->FFirstRowIdx;
    const int selected = header + 1;
    bool full = false;
    bool compact = false;
    // The hooks replace the view preference, and the lambdas read the locals by reference, so each
    // case only sets them before RefreshGrid.
    Data->FHooks.RawTbDIFull = [&full] { return full; };
    Data->FHooks.RawTbDICompact = [&compact] { return compact; };
    struct TCase {
        const char* View;
        bool Full;
        bool Compact;
        int Selected;
        int ActiveCylinder;  // cylinders 1 to 4
    };
    // Per view: simple shows the selected row (19) but no cylinder rows; full shows both, the
    // cylinders at 18; compact hides the selected row and shows the cylinders.
    const TCase cases[] = {
        {"simple", false, false, 19, 0}, {"full", true, false, 19, 18}, {"compact", false, true, 0, 18}};
    for (const TCase& c : cases) {
        full = c.Full;
        compact = c.Compact;
        // RefreshGrid reads the hooks again and sets the row heights.
        Data->RefreshGrid();
        // The header row keeps 14 px in every view.
        EXPECT_EQ(Grid->RowHeight(header), 14) << c.View;
        EXPECT_EQ(Grid->RowHeight(selected), c.Selected) << c.View;
        for (int j = 1; j <= 8; ++j) {
            EXPECT_EQ(Grid->RowHeight(selected + j), j <= 4 ? c.ActiveCylinder : 0)
                << c.View << " cylinder " << j;
        }
    }
    // The bars' hints end in the right-click suffix; the headers take the selected row's hints.
    const QString hint = Data->GetCellData(30, selected)->Hint;
    // The bar cell's hint ends in a blank line and the right-click note.
    EXPECT_TRUE(hint.endsWith(QStringLiteral("\r\n\r\nRight-click for more info"))) << hint.toStdString();
    // The header cell in the same column gives the selected row's hint.
    EXPECT_EQ(Data->GetCellData(30, header)->Hint, hint);
    EXPECT_EQ(Data->GetCellData(30, selected)->Cursor, Qt::PointingHandCursor);
}

TEST_F(ReadingsGrid, AnyInjHeaderCollapsesTheBarsAndTheInjectionTimeGroupTakesThemAlong) {
    TGroup* di = Group("PanelMainDITrueTimePetrol");
    const int header = di->FFirstRowIdx;
    // Each click lands on one of the four injector headers.
    for (int col : {10, 34, 60, 90}) {  // Inj1 .. Inj4, none drawing an expander mark
        // The first click collapses the row below the header and keeps the header; the second
        // restores the row.
        QTest::mouseClick(Grid, Qt::LeftButton, {}, Rect(col, header).center());
        EXPECT_EQ(Grid->RowHeight(header + 1), 0) << "column " << col;
        EXPECT_EQ(Grid->RowHeight(header), 14) << "column " << col;
        QTest::mouseClick(Grid, Qt::LeftButton, {}, Rect(col, header).center());
        EXPECT_EQ(Grid->RowHeight(header + 1), 19) << "column " << col;
    }
    // Collapsing the injection times hides the whole direct-injection group, its header too.
    QTest::mouseClick(Grid, Qt::LeftButton, {}, Rect(0, Data->FInjLabelRow).center() + QPoint(450, 0));
    // The collapse also hides the direct-injection header, and the grid's height shrinks with it.
    EXPECT_EQ(Grid->RowHeight(CylinderRow(1)), 0);
    EXPECT_EQ(Grid->RowHeight(header), 0);
    EXPECT_EQ(Grid->height(), Grid->TotalRowHeight());
}

TEST_F(ReadingsGrid, AFlagBitShowsOneOrZero) {
    // The flag variable is read as a bit: enabled shows "1", disabled "0".
    TGridValue value(Tarvo->FRealDetectedMicroInjMPI, 0, 32, ValueStyle, taCenter);
    Tarvo->FRealDetectedMicroInjMPI->SetEnabled(true);
    EXPECT_EQ(value.GetText(Data), QStringLiteral("1"));
    Tarvo->FRealDetectedMicroInjMPI->SetEnabled(false);
    EXPECT_EQ(value.GetText(Data), QStringLiteral("0"));
}

TEST_F(ReadingsGrid, TheScrollBoxScrollsAGridTallerThanItself) {
    // The content panel fills the form that holds it, as it fills the main window's readings area.
    Panel->resize(1000, 200);
    Settle();
    ASSERT_EQ(Panel->Panel()->height(), 200);
    QScrollBar* bar = Panel->ScrbReadings()->verticalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    // The bar scrolls over exactly the part of the grid that lies below the viewport.
    EXPECT_EQ(bar->maximum(), Grid->height() - Panel->ScrbReadings()->viewport()->height());
    // With the bar shown, the grid takes the viewport's width.
    EXPECT_EQ(Grid->width(), Panel->ScrbReadings()->viewport()->width());
    // The application-wide wheel over the grid scrolls it; outside the box it is not handled.
    const QPoint inside = Panel->ScrbReadings()->viewport()->mapToGlobal(QPoint(10, 10));
    // -120 is one wheel notch down; the global position is built from the viewport, as an
    // application-wide wheel event carries it.
    QWheelEvent down(QPointF(10, 10), QPointF(inside), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    // Returning true means the panel handled the wheel, and the bar has moved down.
    EXPECT_TRUE(Panel->OnAppMouseWheel(&down));
    EXPECT_GT(bar->value(), 0);
    // 500 px down lies below the 200 px box, so the wheel is left unhandled.
    const QPoint outside = Panel->ScrbReadings()->viewport()->mapToGlobal(QPoint(10, 500));
    QWheelEvent away(QPointF(10, 500), QPointF(outside), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    EXPECT_FALSE(Panel->OnAppMouseWheel(&away));
}

TEST(ReadingsGridHeaders, InjHeadersTakeTheColourOfTheInjectionCount) {
    const TColor style = HeaderStyle.BackgroundColor;
    struct TCase {
        int Count;
        TColor Colors[4];
    };
    // With 3, only headers 1 to 3 take the count's colour and header 4 keeps the style's colour;
    // with 5, 6 and 8 all four headers take it.
    const TCase cases[] = {
        {3, {RGBToColor(255, 255, 0), RGBToColor(255, 255, 0), RGBToColor(255, 255, 0), style}},
        {5,
         {RGBToColor(255, 128, 0), RGBToColor(255, 128, 0), RGBToColor(255, 128, 0),
          RGBToColor(255, 128, 0)}},
        {6,
         {RGBToColor(255, 0, 255), RGBToColor(255, 0, 255), RGBToColor(255, 0, 255),
          RGBToColor(255, 0, 255)}},
        {8, {RGBToColor(255, 0, 0), RGBToColor(255, 0, 0), RGBToColor(255, 0, 0), RGBToColor(255, 0, 0)}},
    };
    for (const TCase& c : cases) {
        for (int n = 1; n <= 4; ++n) {
            EXPECT_EQ(TRawTimePetrolGroup::InjectionHeaderColor(n, c.Count, style), c.Colors[n - 1])
                << "count " << c.Count << " header " << n;
        }
    }
}

TEST_F(ReadingsGrid, ChannelCellsOpenTheChannelMenu) {
    // The channels menu writes its channel into the "Tag" property when it opens.
    auto* menu = Panel->RecorderPanel()->PopMnChannels();
    // Index 1 of the selectable headers and values, both in the same channel.
    const TSelectableHeader* header = Data->FSelectableHeaders[1];
    const TSelectableValue* value = Data->FSelectableValues[1];
    struct TCase {
        const char* What;
        QRect Cell;
        Qt::MouseButton Button;
        bool Opens;
    };
    // Only a left click on the header leaves the menu closed; every other click opens it.
    const TCase cases[] = {
        {"right click on the header", Rect(header->FColIdx, header->FRowIdx), Qt::RightButton, true},
        {"left click on the header", Rect(header->FColIdx, header->FRowIdx), Qt::LeftButton, false},
        {"left click on the value", Rect(value->FColIdx, value->FRowIdx), Qt::LeftButton, true},
        {"right click on the value", Rect(value->FColIdx, value->FRowIdx), Qt::RightButton, true}};
    for (const TCase& c : cases) {
        // Closed and Tag reset before each case, so the state read afterwards comes from this
        // click alone.
        menu->hide();
        menu->setProperty("Tag", 0);
        QTest::mousePress(Grid, c.Button, {}, c.Cell.center());
        QTest::mouseRelease(Grid, c.Button, {}, c.Cell.center());
        EXPECT_EQ(menu->isVisible(), c.Opens) << c.What;
        if (c.Opens) {
            // Both cells give the menu a Tag of 2.
            EXPECT_EQ(menu->property("Tag").toInt(), 2) << c.What;
        }
    }
    menu->hide();
}

TEST_F(ReadingsGrid, TheDirectInjectionMenuListsTheActiveCylinders) {
    // Selected cylinder 0 is shown as "Auto detect".
    DI->FDILocalSelectedCylinder->SetIntValue(0);
    TGroup* di = Group("PanelMainDITrueTimePetrol");
    ASSERT_GT(Grid->RowHeight(di->FFirstRowIdx), 0);
    // Even on a header cell.
    const QPoint at = Rect(30, di->FFirstRowIdx).center();
    // A right press on a header cell also opens the menu.
    QTest::mousePress(Grid, Qt::RightButton, {}, at);
    auto* menu = Panel->PopMnTrueTimeCylDI();
    // Polls for up to 2 s, since the menu may appear after the press returns.
    ASSERT_TRUE(WaitFor([menu] { return menu->isVisible(); }, 2s));
    QStringList captions;
    for (QAction* item : menu->actions()) {
        captions << item->text();
    }
    ASSERT_GE(captions.size(), 6);
    // With four cylinders the list holds "Auto detect" and cylinders 1 to 4; the sixth entry is
    // "=".
    EXPECT_EQ(captions.mid(0, 5),
              QStringList({"Auto detect", "Cylinder 1", "Cylinder 2", "Cylinder 3", "Cylinder 4"}));
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    EXPECT_EQ(captions[5], QStringLiteral("="));
    // The fourth entry is "Cylinder 3", and triggering it sets the selected cylinder to 3.
    menu->actions()[3]->trigger();
    EXPECT_EQ(DI->FDILocalSelectedCylinder->IntValue(), 3);
    menu->hide();
}

TEST_F(ReadingsGrid, AChannelHeaderTakesTheStyleOfItsVariablesModule) {
    TCtlRecorderPanel* recorder = Panel->RecorderPanel();
    const QStringList obd = Startup->ModuleOBD()->RecCategoryList();
    const QStringList emul = Startup->ModuleEmul()->RecCategoryList();
    int obdIndex = -1;
    int emulIndex = -1;
    // Finds the first visible candidate in an OBD category and the first visible one in an
    // emulation category.
    for (int i = 0; i < recorder->CandidateCount(); ++i) {
        TVariableRec* rec = recorder->CandidateAt(i);
        if (!rec->Visible) {
            continue;
        }
        if (obdIndex < 0 && obd.contains(rec->Category)) {
            obdIndex = i;
        }
        if (emulIndex < 0 && emul.contains(rec->Category)) {
            emulIndex = i;
        }
    }
    ASSERT_GE(obdIndex, 0);
    ASSERT_GE(emulIndex, 0);
    TSelectableHeader* header = Data->FSelectableHeaders[1];
    struct TCase {
        int Index;
        TColor Color;
    };
    for (const TCase& c :
         {TCase{obdIndex, RGBToColor(255, 158, 62)}, TCase{emulIndex, RGBToColor(164, 182, 137)}}) {
        // Puts the candidate on channel 1; the header takes its style on the next tick.
        ASSERT_TRUE(recorder->SelectVariableForChannel(1, c.Index));
        Tick();
        // The background follows the variable's module, the font size stays 13 and the caption is
        // the recorder's description.
        EXPECT_EQ(header->FStyle.BackgroundColor, c.Color);
        EXPECT_EQ(header->FStyle.FontSize, 13);
        EXPECT_EQ(header->FCaption, recorder->GetValue(1).BDesc->text());
    }
}

TEST(ReadingsGridData, CellRecordsAreMadeOnceWithinTheLimit) {
    TestApplication("WinReadingsGridTest");
    TOrvexReadingsGrid grid;
    // No channels are needed, as only the cell index is used.
    TGridData data(&grid, nullptr);
    TCellData* cell = data.GetCellData(5, 7);
    // A new cell record has an arrow cursor, an empty hint and its own column and row.
    EXPECT_EQ(cell->Cursor, Qt::ArrowCursor);
    EXPECT_TRUE(cell->Hint.isEmpty());
    EXPECT_EQ(cell->Col, 5);
    EXPECT_EQ(cell->Row, 7);
    // 999 is still within the limit and leaves the record at (5, 7) as it was.
    data.GetCellData(999, 999);
    EXPECT_EQ(data.GetCellData(5, 7), cell);
    // From 1000 on, in either coordinate, the call throws.
    EXPECT_THROW(data.GetCellData(1000, 0), EProgrammingError);
    EXPECT_THROW(data.GetCellData(0, 1000), EProgrammingError);
}

TEST(ReadingsGridPaint, AThrowingCellLeavesTheOthersPainted) {
    TestApplication("WinReadingsGridTest");
    TOrvexReadingsGrid grid;
    TGridData data(&grid, nullptr);
    // Two columns of 20 px, one header cell each.
    grid.SetColCount(2);
    grid.SetColWidth(0, 20);
    grid.SetColWidth(1, 20);
    // This header's draw callback throws for every cell it draws.
    auto* broken = new THeader(QString(), 0, 1, false, ObdHeaderStyle, taCenter,
                               [](TOrvexReadingsGrid*, const TGridRect&, THeader*, TGridDrawState) {
                                   throw std::runtime_error("broken cell");
                               });
    auto* sound = new THeader(QString(), 1, 1, false, ObdHeaderStyle, taCenter);
    TMulticolumnGroup* group = new TMulticolumnGroup(QStringLiteral("G"), {broken, sound}, {}, {});
    data.AddGroup(group);
    data.ConfigureGrid();
    // Set visible after ConfigureGrid and before RefreshGrid, so the refresh gives its row a
    // height.
    group->FVisible = true;
    data.RefreshGrid();
    // Routes every cell's drawing to the grid data, so the throwing callback is reached.
    grid.OnDrawCell = [&](int C, int R, const TGridRect& Rect, TGridDrawState S) {
        data.DrawCell(&grid, C, R, Rect, S);
    };
    grid.resize(40, grid.TotalRowHeight());
    QImage image(grid.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    // Without the background flag, pixels no cell paints keep the white fill.
    grid.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The broken cell leaves its pixels white, while the second cell still gets the header colour.
    EXPECT_EQ(QColor(image.pixel(5, 5)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(25, 5)), QColor(255, 158, 62));
}

// A value wider than its cell ("126.60" of an injection time in a narrow column) is drawn whole in a
// smaller font: the cell's outer columns stay free of text, where a cut value would reach them.
TEST(ReadingsGridPaint, AValueWiderThanItsCellKeepsItsDigits) {
    TestApplication("WinReadingsGridTest");
    TOrvexReadingsGrid grid;
    TGridData data(&grid, nullptr);
    grid.SetColCount(1);
    // A 30 px column, narrow for "126.60" at the header's font.
    grid.SetColWidth(0, 30);
    auto* value = new THeader(QStringLiteral("126.60"), 0, 1, false, ObdHeaderStyle, taCenter);
    TMulticolumnGroup* group = new TMulticolumnGroup(QStringLiteral("G"), {value}, {}, {});
    data.AddGroup(group);
    data.ConfigureGrid();
    group->FVisible = true;
    data.RefreshGrid();
    grid.OnDrawCell = [&](int C, int R, const TGridRect& Rect, TGridDrawState S) {
        data.DrawCell(&grid, C, R, Rect, S);
    };
    grid.resize(30, grid.TotalRowHeight());
    QImage image(grid.size(), QImage::Format_RGB32);
    grid.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Text: neither the header's fill nor its grey border.
    const auto ink = [&](int X, int Y) {
        const QColor c(image.pixel(X, Y));
        return c != QColor(255, 158, 62) && c != QColor(128, 128, 128);
    };
    int atEdges = 0;
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Columns 0, 1, 28 and 29 are the cell's outer edges; 2 to 27 are its inside.
        atEdges += ink(0, y) + ink(1, y) + ink(28, y) + ink(29, y);
        for (int x = 2; x < 28; ++x) {
            inked += ink(x, y);
        }
    }
    // No text at the edges, yet some inside: the value was drawn smaller rather than cut.
    EXPECT_EQ(atEdges, 0);
    EXPECT_GT(inked, 0);
}

}  // namespace
