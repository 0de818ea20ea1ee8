// labels: e2e
// The diagnostic errors page over the program's real objects (start-up data modules, main form),
// OFF-LINE, the main module's error records and freeze frames set by hand as the polling would:
// flash codes, column widths, the hours since an error last occurred, the rows of registered errors
// with their LEDs, presence and actions, the freeze frame of the selected row with the panels that
// only some controllers fill, the polling the page asks for while active, and a changed action that
// shows on the next tick.

#include "AdvStringGrid.h"
#include "App.Preferences.h"
#include "Lib.Binder.h"
#include "Lib.CommonUi.h"
#include "Lib.EventEngine.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "RecordingStartup.h"
#include "TestApplication.h"
#include "Win.FormMain.h"
#include "Win.PageDiagnosticErrors.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>

namespace {

using namespace DiagnosticErrors;

// Checks the page's free helpers first: flash-code patterns, column widths and the hours since an
// error last occurred. A fixture then builds the start-up data modules, an event engine, the main
// form and the page under a temporary home. The tests write the main module's UI-state variables
// under a section lock, as the polling would, and read back the grid, the LED pixels, the
// freeze-frame panels and the thread options. Fixture tests call Refresh or UpdateCyclicValues
// after they write, because a bare variable write leaves the grid as it was. TearDown fails any
// test during which an exception text was shown.
TEST(DiagnosticErrorCodes, FlashCodesByErrorNumber) {
    const struct {
        int Error;
        const char* Pattern;
    } rows[] = {{1, "RGgg"},  {8, "RGgg"},  {9, "RgGg"},  {16, "RgGg"}, {17, "rGGg"}, {18, "RGGg"},
                {19, "rGgG"}, {20, "RGgG"}, {21, "rgGG"}, {22, "RgGG"}, {23, "Rggg"}, {24, "rggG"},
                {25, "rGgg"}, {26, "rgGg"}, {27, "----"}, {39, "----"}, {40, "----"}};
    // An uppercase letter is a lit LED and a lowercase one a dark LED, as Leds() confirms below
    // for errors 3 and 17. Errors 27, 39 and 40 have no pattern.
    for (const auto& row : rows) {
        EXPECT_EQ(FlashCodePattern(row.Error), QLatin1String(row.Pattern)) << row.Error;
    }
}

TEST(DiagnosticErrorCodes, ColumnWidthsRoundHalfToEven) {
    // At 780 the widths are exact. At 390 two of them halve to 20.5 and 22.5, which round to the
    // even 20 and 22, while 41 / 2 = 20.5 → 20 and 45 / 2 = 22.5 → 22 show the tie rule.
    EXPECT_EQ(ColumnWidths(390), (std::array<int, 7>{20, 41, 140, 20, 30, 25, 22}));
    EXPECT_EQ(ColumnWidths(780), (std::array<int, 7>{41, 82, 280, 41, 60, 50, 45}));
}

TEST(DiagnosticErrorCodes, HoursSinceTheLastOccurrenceWrapAtTheByte) {
    const struct {
        qint64 Seconds;
        int LastOccur;
        int Hours;
    } rows[] = {
        {36000, 4, 6}, {36000, 10, 0}, {36000, 250, 16}, {36000 + 3599, 250, 16}, {256 * 3600 + 7200, 1, 1}};
    // Seconds are cut to whole hours (36000 s and 39599 s are both hour 10), and the difference
    // wraps at 256: 10 - 250 = -240 + 256 = 16. For the last row, 256 * 3600 + 7200 s is hour 258,
    // which wraps to 2, and 2 - 1 gives 1.
    for (const auto& row : rows) {
        EXPECT_EQ(HoursSinceLastOccur(row.Seconds, row.LastOccur), row.Hours)
            << row.Seconds << " " << row.LastOccur;
    }
}

// Gives each test a fresh start-up, event engine, main form and diagnostic page. Tarvo is the main
// module, Ui is its UI state that the page reads, and Grid is the page's errors grid.
class DiagnosticErrorsPage : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication("WinPageDiagnosticErrorsTest");
        ASSERT_TRUE(Home.isValid());
        // HOME and the XDG paths point into the temporary directory, so any settings the start-up
        // writes stay inside it and die with the test.
        qputenv("HOME", Home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (Home.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (Home.path() + "/config").toUtf8());
        TOrvexApplication::OnShowException = [this](const QString& Text) { Shown << Text; };
        Startup = std::make_unique<TRecordingStartup>();
        Startup->DataModuleCreate();
        Events = new TEventEngine;
        Form = new TFormMainOrvexQuarn;
        Startup->SetMainForm(Form);
        Page = TBaseView::Create<TPageDiagnosticErrors>();
        Startup->ProgramStart();
        ::Config->Preferences()->StoreGasEcuAutoConnect(false);
        Tarvo = OrvexManager->FindModule<TModuleTarvo>();
        Ui = Tarvo->UIState();
        // Looked up once, because the grid lives in the page's view panel for the whole test.
        Grid = Page->PnlView()->findChild<TAdvStringGrid*>(QStringLiteral("StGDiagnosticCodes"));
        Page->resize(800, 402);
    }
    void TearDown() override {
        if (Page) {
            // deleteLater followed by sending DeferredDelete destroys the page at once, before the
            // form and the start-up are torn down.
            Page->deleteLater();
            QCoreApplication::sendPostedEvents(Page, QEvent::DeferredDelete);
        }
        // Form is a QPointer, so data() is null if the form is already gone, and deleting null
        // does nothing.
        delete Form.data();
        delete Events;
        Startup.reset();
        TOrvexApplication::OnShowException = nullptr;
        // Any text passed to OnShowException during the test fails it here.
        EXPECT_TRUE(Shown.isEmpty()) << Shown.join('\n').toStdString();
    }
    template <class Fn>
    static void Write(Fn&& Change) {
        // Every variable write in these tests happens with a section lock named "test" held.
        TVariable::TSectionLock lock("test");
        Change();
    }
    // Error Number registered Count times, last at work hour LastOccur, with its action.
    void Register(int Number, int Count, int LastOccur, int Action, bool Overflow = false) {
        Write([&] {
            // Error numbers are 1-based and the array is 0-based, so error 3 is FEepromErrors[2].
            TEepromError* error = Ui->FEepromErrors[static_cast<std::size_t>(Number - 1)];
            // Overflow sets bit 0x80 of the count byte; the page then shows ">255 h", as error 30
            // below expects.
            error->FErrorByte1->SetIntValue(Count | (Overflow ? 0x80 : 0));
            error->FTimeOfLastOccur->SetIntValue(LastOccur);
            error->FAction->SetIntValue(Action);
        });
    }
    void UseApplicationType(TApplicationType Type) {
        OrvexManager->SetSoftwareApplicationType(Type);
        OrvexControllerVcl->RefreshUIFlags();
    }
    QString Cell(int Col, int Row) const { return Grid->Cells(Col, Row); }
    QString Label(const QString& Name) const { return Page->PnlView()->findChild<QLabel*>(Name)->text(); }
    QString FrameValue(int Panel) const { return Label(QStringLiteral("PnlFreezeFrameValue%1").arg(Panel)); }
    // The LED colours drawn in the flash-code cell of Row, left to right.
    std::vector<QColor> Leds(int Row) const {
        const QImage image = Grid->viewport()->grab().toImage();
        const QRect cell = Grid->visualRect(Grid->model()->index(Row, 1));
        // The LEDs are 14 px high and centred vertically in the flash-code cell of column 1.
        const int top = cell.top() + (cell.height() - 14) / 2;
        std::vector<QColor> leds;
        for (int k = 0; k < 4; ++k) {
            // The four LEDs sit 16 px apart, starting 4 px into the cell. The sample is taken 7 px
            // into each one, at cell.left() + 11, 27, 43 and 59.
            leds.push_back(image.pixelColor(cell.left() + 4 + k * 16 + 7, top + 7));
        }
        return leds;
    }

    QTemporaryDir Home;
    QStringList Shown;
    std::unique_ptr<TRecordingStartup> Startup;
    TEventEngine* Events = nullptr;
    QPointer<TFormMainOrvex> Form;
    QPointer<TPageDiagnosticErrors> Page;
    TModuleTarvo* Tarvo = nullptr;
    TUIStateTarvo* Ui = nullptr;
    TAdvStringGrid* Grid = nullptr;
};

// Expected pixel colours of a lit and a dark red LED and of a lit and a dark green LED.
const QColor KRedOn(255, 0, 0), KRedOff(110, 0, 0), KGreenOn(0, 255, 0), KGreenOff(0, 90, 0);

TEST_F(DiagnosticErrorsPage, NoRegisteredErrorShowsOneEmptyRowAndNoFreezeFrame) {
    Page->Refresh();
    EXPECT_FALSE(Page->PnlView()->findChild<QLabel*>(QStringLiteral("LblZeroDiagnosticCodes"))->isHidden());
    EXPECT_EQ(Label(QStringLiteral("LblZeroDiagnosticCodes")),
              QStringLiteral("No registered diagnostic errors"));
    // One header row plus one empty row, even when no error is registered.
    ASSERT_EQ(Grid->RowCount(), 2);
    for (int column = 0; column < 8; ++column) {
        EXPECT_EQ(Cell(column, 1), QString()) << column;
    }
    EXPECT_EQ(Cell(0, 0), QStringLiteral("Error"));
    EXPECT_EQ(Cell(7, 0), QStringLiteral("Action"));
    EXPECT_EQ(Label(QStringLiteral("PnlFreezeFrameText")), QStringLiteral("No freeze frame"));
    EXPECT_TRUE(Page->PnlView()->findChild<QScrollArea*>(QStringLiteral("ScrBFreezeFrameInfo"))->isHidden());
}

TEST_F(DiagnosticErrorsPage, RegisteredErrorsWithFlashCodesHoursPresenceAndActions) {
    Write([&] {
        // The two work times add up to 36000 s, which is hour 10. Error 3's last hour of 250 then
        // gives 16 h and error 17's last hour of 4 gives 6 h, as in the HoursSinceLastOccur rows.
        Ui->FRealWorkTimeOnPetrol->SetIntValue(30000);
        Ui->FRealWorkTimeOnGas->SetIntValue(6000);
        Ui->FActualErrorsByte[0]->SetIntValue(1 << 2);  // error 3 present now
        // Frame index 1 holds error 17, so rows[1].Frame is 1; error 3 matches no frame and gets
        // -1.
        Ui->FFreezeFrames[1]->FErrorCode->SetIntValue(17);
        // With this option set, action 1 reads "HEMI/ECO" instead of the "Switch to petrol" seen
        // in the polling test.
        Ui->FOptionEngineHemi->SetIntValue(1);
    });
    Register(3, 2, 250, 1);
    Register(17, 5, 4, 0);
    // The overflow bit makes the hours read ">255 h" even though the last hour is 0.
    Register(30, 1, 0, 2, true);
    Page->Refresh();
    EXPECT_TRUE(Page->PnlView()->findChild<QLabel*>(QStringLiteral("LblZeroDiagnosticCodes"))->isHidden());
    ASSERT_EQ(Grid->RowCount(), 4);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("E003"));
    EXPECT_EQ(Cell(3, 1), QStringLiteral("2"));
    EXPECT_EQ(Cell(4, 1), QStringLiteral("16 h"));
    EXPECT_EQ(Cell(7, 1), QStringLiteral("HEMI/ECO"));
    EXPECT_EQ(Cell(0, 2), QStringLiteral("E017"));
    EXPECT_EQ(Cell(4, 2), QStringLiteral("6 h"));
    EXPECT_EQ(Cell(7, 2), QStringLiteral("Do not signal"));
    EXPECT_EQ(Cell(0, 3), QStringLiteral("E030"));
    EXPECT_EQ(Cell(4, 3), QStringLiteral(">255 h"));
    EXPECT_EQ(Cell(7, 3), QStringLiteral("Switch to petrol with auto-return"));
    EXPECT_FALSE(Cell(2, 1).isEmpty());

    // Error 3 is "RGgg" and error 17 is "rGGg" in the flash-code table above.
    EXPECT_EQ(Leds(1), (std::vector<QColor>{KRedOn, KGreenOn, KGreenOff, KGreenOff}));
    EXPECT_EQ(Leds(2), (std::vector<QColor>{KRedOff, KGreenOn, KGreenOn, KGreenOff}));
    const auto& rows = Page->Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].Present);
    EXPECT_FALSE(rows[1].Present);
    EXPECT_EQ(rows[0].Frame, -1);
    EXPECT_EQ(rows[1].Frame, 1);

    // Action values above 2 show as numbers, HEMI or not.
    Register(3, 2, 250, 5);
    Page->Refresh();
    EXPECT_EQ(Cell(7, 1), QStringLiteral("5"));
}

TEST_F(DiagnosticErrorsPage, SelectedRowShowsTheFirstFreezeFrameOfItsError) {
    UseApplicationType(AT_MPI_M48_std);  // analog sensors, no direct injection
    Write([&] {
        // Frames 2 and 4 both hold error 17 with different tank levels, so the level shown tells
        // which frame the page picked.
        Ui->FFreezeFrames[2]->FErrorCode->SetIntValue(17);
        Ui->FFreezeFrames[2]->FTankLevel->SetIntValue(40);
        Ui->FFreezeFrames[4]->FErrorCode->SetIntValue(17);
        Ui->FFreezeFrames[4]->FTankLevel->SetIntValue(90);
    });
    Register(3, 1, 0, 0);
    Register(17, 1, 0, 0);
    Page->Refresh();
    // After Refresh the first data row, E003, is current; it has no frame.
    EXPECT_EQ(Grid->currentRow(), 1);
    EXPECT_EQ(Label(QStringLiteral("PnlFreezeFrameText")), QStringLiteral("No freeze frame"));

    // Selects row 2, which is E017.
    Grid->setCurrentCell(2, 3);
    EXPECT_EQ(Label(QStringLiteral("PnlFreezeFrameText")),
              QStringLiteral("Freeze frame for selected error:"));
    EXPECT_FALSE(Page->PnlView()->findChild<QScrollArea*>(QStringLiteral("ScrBFreezeFrameInfo"))->isHidden());
    EXPECT_EQ(FrameValue(1), QStringLiteral("E017"));
    QString level;
    Write([&] { level = Ui->FFreezeFrames[2]->FTankLevel->Formatted(); });
    // The level shown is frame 2's, not frame 4's, so the first frame holding the error wins.
    EXPECT_TRUE(FrameValue(12).startsWith(level + QStringLiteral(" ["))) << FrameValue(12).toStdString();
    EXPECT_NE(FrameValue(10), QStringLiteral("-----"));
    // "-----" marks a panel this controller type leaves empty; panel 10 is filled for the same
    // type.
    EXPECT_EQ(FrameValue(11), QStringLiteral("-----"));
    // hintOn looks among CommonUi's overlays for the label named "<control>_DisabledHintLabel" and
    // returns its tooltip plus its text, or an empty string if there is none.
    const auto hintOn = [](QWidget* Control) {
        for (QLabel* overlay : CommonUi->ControlOverlays()) {
            if (overlay->objectName() == Control->objectName() + QStringLiteral("_DisabledHintLabel")) {
                return overlay->toolTip() + overlay->text();
            }
        }
        return QString();
    };
    QWidget* panel11 = Page->PnlView()->findChild<QWidget*>(QStringLiteral("PnlFreezeFrame11"));
    EXPECT_FALSE(panel11->isEnabled());
    EXPECT_TRUE(hintOn(panel11).contains(QStringLiteral("Available only with direct injection gas ECU")))
        << hintOn(panel11).toStdString();

    // After switching to a direct-injection type and refreshing, panel 11 is enabled and holds a
    // value.
    UseApplicationType(AT_DI_M48_std);
    Page->Refresh();
    EXPECT_TRUE(panel11->isEnabled());
    EXPECT_TRUE(FrameValue(11).contains(QLatin1Char('/'))) << FrameValue(11).toStdString();
}

TEST_F(DiagnosticErrorsPage, PollsErrorsOnlyWhileActiveAndShowsAChangedActionOnTheNextTick) {
    // While the page is active it asks for both options; passing false drops optErrorsCodes.
    Page->SetThreadOptions(true);
    EXPECT_TRUE(OrvexManager->GetThreadOptions().Contains(optErrorsCodes));
    EXPECT_TRUE(OrvexManager->GetThreadOptions().Contains(optRealVarsExtd));
    Page->SetThreadOptions(false);
    EXPECT_FALSE(OrvexManager->GetThreadOptions().Contains(optErrorsCodes));

    Register(5, 1, 0, 0);
    Page->Refresh();
    EXPECT_EQ(Cell(7, 1), QStringLiteral("Do not signal"));
    // Writing the variable alone leaves the cell showing the old action.
    Write([&] { Ui->FEepromErrors[4]->FAction->SetIntValue(1); });
    EXPECT_EQ(Cell(7, 1), QStringLiteral("Do not signal"));
    // The binder's pass over the variable's bindings, as the main tick runs it for a changed one.
    Binder->ForceBindingEvents(Ui->FEepromErrors[4]->FAction);
    // The cell still reads the old value after the binder pass; only the page's cyclic update
    // below rewrites it.
    EXPECT_EQ(Cell(7, 1), QStringLiteral("Do not signal"));
    Page->UpdateCyclicValues();
    EXPECT_EQ(Cell(7, 1), QStringLiteral("Switch to petrol"));
}

}  // namespace
