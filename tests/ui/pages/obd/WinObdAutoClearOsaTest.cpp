// labels: e2e
// The OBD auto-clear and OSA adaptation pages over the program's real objects (start-up data
// modules, main form), OFF-LINE, the OBD state set by hand as the polling would: the allowed-code
// tables and the code conversion, choosing and removing codes against the 20-entry user table, the
// mode changes with their questions, the ignition indicator; the OSA value menus, window labels,
// cell colours, working-point markers and highlight, breakpoint keys, the MOSA question, the
// table visibility by adaptation type and the engine-temperature label.

#include "AdvGlowButton.h"
#include "AdvKeys.h"
#include "AdvSmoothPanel.h"
#include "AdvSmoothTabPager.h"
#include "App.Preferences.h"
#include "Lib.Binder.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.EventEngine.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "RecordingStartup.h"
#include "RwNotebook.h"
#include "TestApplication.h"
#include "Win.CtlCorrsMap.h"
#include "Win.FormMain.h"
#include "Win.PageObdAutoClear.h"
#include "Win.PageOsaAdaptation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// --- pure rules

TEST(ObdAutoClearCodes, TheTwoTablesHoldTheirCodesOnceEach) {
    // Basic must hold 62 codes and Direct 133. Each code must encode to a nonzero value, appear
    // once, and decode back to the same text, so the encoding loses nothing on these lists.
    const std::pair<const QStringList*, int> tables[] = {{&ObdAutoClearCodes::Basic(), 62},
                                                         {&ObdAutoClearCodes::Direct(), 133}};
    for (const auto& [codes, size] : tables) {
        EXPECT_EQ(codes->size(), size);
        // Duplicates are detected by encoded value, so two spellings of one code would also be
        // caught.
        QSet<std::uint16_t> seen;
        for (const QString& code : *codes) {
            const std::uint16_t value = TCommon::EncodeOBDTroubleCodes(code);
            EXPECT_NE(value, 0) << code.toStdString();
            EXPECT_FALSE(seen.contains(value)) << "twice: " << code.toStdString();
            seen.insert(value);
            EXPECT_EQ(TCommon::DecodeOBDTroubleCodes(value), code);
        }
    }
    EXPECT_EQ(ObdAutoClearCodes::Basic().front(), QStringLiteral("P0133"));
    EXPECT_EQ(ObdAutoClearCodes::Basic().back(), QStringLiteral("P1450"));
    EXPECT_EQ(ObdAutoClearCodes::Direct().front(), QStringLiteral("P0002"));
    EXPECT_EQ(ObdAutoClearCodes::Direct().back(), QStringLiteral("P30D4"));
}

// The letter is the top two bits: P 00, C 01, B 10, U 11. The first digit fills the next two bits
// and the rest are hex digits. For example, C1234 gives 0x4000 | 0x1000 | 0x234 = 0x5234, and
// U0100 gives 0xC000 | 0x0100 = 0xC100.
TEST(ObdAutoClearCodes, TheLetterIsTheTopTwoBits) {
    const std::pair<const char*, std::uint16_t> cases[] = {
        {"P0133", 0x0133}, {"P30D4", 0x30D4}, {"U0100", 0xC100}, {"C1234", 0x5234}, {"B0001", 0x8001}};
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(TCommon::EncodeOBDTroubleCodes(QLatin1String(text)), value) << text;
        EXPECT_EQ(TCommon::DecodeOBDTroubleCodes(value), QLatin1String(text));
    }
    // Counters up to 254 are shown as the number. 255 is shown as ">=255".
    EXPECT_EQ(ObdAutoClearCodes::CounterText(254), QStringLiteral("254"));
    EXPECT_EQ(ObdAutoClearCodes::CounterText(255), QStringLiteral(">=255"));
}

TEST(OsaRules, FindRangeCellNumberOverFiveSpeedBreakpoints) {
    const std::vector<double> rpm = {400, 800, 1200, 1600, 2000};
    // The cell number is one more than the index of the first breakpoint not below the value. 800
    // meets breakpoint 1 and gives cell 2, while 801 meets breakpoint 2 and gives cell 3. Values
    // at or beyond the last breakpoint give cell 5, and values below the first give cell 1.
    const std::pair<double, int> cases[] = {{300, 1}, {800, 2}, {801, 3}, {1999.9995, 5}, {2500, 5}};
    for (const auto& [value, cell] : cases) {
        EXPECT_EQ(TCtlCorrsMap::FindRangeCellNumber(rpm, value), cell) << value;
    }
}

// From cell 2 on, the start is the middle of column cell − 1. The marker then moves by the value's
// fraction between breakpoints cell − 2 and cell − 1, times (column width − marker width), capped
// at client width − marker width. For 1000 rpm in cell 3: 130 + (200 / 400) × 50 = 155.
TEST(OsaRules, MarkerStartsFromTheBreakpointPairAndItsCell) {
    const std::vector<double> rpm = {400, 800, 1200, 1600, 2000};
    // Grid columns 0..5 each 60 wide from x 40; column 2 is 100..160.
    const std::vector<int> start = {-20, 40, 100, 160, 220, 280};
    // Every column is 60 px and the marker 10 px, so the travel per column is 50 px. The client is
    // 340 px wide, so the cap is 330.
    const std::vector<int> size(6, 60);
    // Below the first breakpoint: the middle of column 1.
    EXPECT_EQ(TPageOsaAdaptation::MarkerStart(300, rpm, 1, start, size, 10, 340), 70);
    // Between 800 and 1200: half of column 2's travel (60 - 10 px) past its middle.
    EXPECT_EQ(TPageOsaAdaptation::MarkerStart(1000, rpm, 3, start, size, 10, 340), 155);
    // On the last breakpoint: the pair (1600, 2000) in column 4, its whole travel past the middle.
    EXPECT_EQ(TPageOsaAdaptation::MarkerStart(2000, rpm, 5, start, size, 10, 340), 300);
    // Beyond it: at most the client width less the marker.
    EXPECT_EQ(TPageOsaAdaptation::MarkerStart(2500, rpm, 5, start, size, 10, 340), 330);
    // 1010 rpm: 26.25 px rounds to 26; 1020 rpm: 27.5 px rounds half to even, 28.
    EXPECT_EQ(TPageOsaAdaptation::MarkerStart(1010, rpm, 3, start, size, 10, 340), 156);
    EXPECT_EQ(TPageOsaAdaptation::MarkerStart(1020, rpm, 3, start, size, 10, 340), 158);
}

TEST(OsaRules, MenusLabelsAndColours) {
    // Entry 0 of each menu lies outside its range: 65535, 65535 and 255. For the minimum-RPM menu,
    // a later test shows that 65535 reads "Disabled".
    const auto rpm = TPageOsaAdaptation::MinRpmValues();
    // 71 rpm entries: 65 from 400 to 2000 at indices 1 to 65, then 5 from 2100 to 2500.
    ASSERT_EQ(rpm.size(), 71u);
    EXPECT_EQ(rpm[0], 65535);
    EXPECT_EQ(rpm[1], 400);
    EXPECT_EQ(rpm[65], 2000);
    EXPECT_EQ(rpm[66], 2100);
    EXPECT_EQ(rpm[70], 2500);
    const auto tred = TPageOsaAdaptation::MinTredValues();
    ASSERT_EQ(tred.size(), 13u);
    EXPECT_EQ(tred[0], 65535);
    EXPECT_EQ(tred[1], 15);
    EXPECT_EQ(tred[12], 70);
    const auto teng = TPageOsaAdaptation::MinTengValues();
    ASSERT_EQ(teng.size(), 28u);
    EXPECT_EQ(teng[0], 255);
    EXPECT_EQ(teng[1], 35);
    EXPECT_EQ(teng[2], 40);
    EXPECT_EQ(teng[27], 90);

    // The window is base ± range, so base -20 and range 10 read -30 to -10.
    EXPECT_EQ(TPageOsaAdaptation::WindowLabelText(QStringLiteral("STFT [%]:"), -20, 10),
              QStringLiteral("STFT [%]:   -30   -:-   -10"));

    struct TCase {
        double Value;
        TColor Color;
    };
    // Maximum correction 20; colours as $BBGGRR.
    const TCase colours[] = {
        {.Value = 0, .Color = 0xE8E8E8},       {.Value = 20, .Color = 0x5555FF},
        {.Value = 35, .Color = 0x5555FF},      {.Value = -20, .Color = 0x00FF00},
        {.Value = -90, .Color = 0x00FF00},     {.Value = 0.0001, .Color = 0xCACADF},
        {.Value = -0.0001, .Color = 0xCAE9CA},
    };
    for (const TCase& c : colours) {
        EXPECT_EQ(TPageOsaAdaptation::CellColor(c.Value, 20), c.Color) << c.Value;
    }
}

// Checks the small step (25 rpm, 0.1 ms) and the large step (250 rpm, 1.0 ms) lines, both with
// their keyboard and numpad keys. Lines are separated by \r\n, and the text ends with the note
// about both banks.
TEST(OsaRules, TheRangesTextNamesEveryShortCut) {
    const QString text = TPageOsaAdaptation::OsaRangesText();
    EXPECT_TRUE(
        text.contains(QStringLiteral("(Ctrl+Up) / (NumPad[+]):\r\n  Rpm: +25 [rpm]    |    P: +0.1 [ms]")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(
        QStringLiteral("(Ctrl+Shift+Down) / (Shift+NumPad[-]):\r\n  Rpm: -250 [rpm]    |    P: -1.0 [ms]")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n\r\nRange modification affects both Bank 1 and Bank 2.")));
}

// --- the pages in the program

class AutoClearOsaPages : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication("WinObdAutoClearOsaTest");
        // HOME and the XDG data and config paths point into a fresh temporary directory before any
        // start-up object exists, so anything the program stores under them stays inside the
        // test's directory.
        ASSERT_TRUE(Home.isValid());
        qputenv("HOME", Home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (Home.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (Home.path() + "/config").toUtf8());
        TOrvexApplication::OnShowException = [this](const QString& Text) { Shown << Text; };
        // Start-up follows the program's order: data modules, event engine, main form registered
        // with start-up, both pages, then ProgramStart.
        Startup = std::make_unique<TRecordingStartup>();
        Startup->DataModuleCreate();
        Events = new TEventEngine;
        Form = new TFormMainOrvexQuarn;
        Startup->SetMainForm(Form);
        AutoClear = TBaseView::Create<TPageObdAutoClear>();
        Osa = TBaseView::Create<TPageOsaAdaptation>();
        Startup->ProgramStart();
        ::Config->Preferences()->StoreGasEcuAutoConnect(false);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        Obd = OrvexManager->FindModule<TModuleOBD>();
        Ui = Obd->UIState();
        Form->show();
        // One binding pass lets the pages take the start values. Beeps and messages from start-up
        // are then cleared, so each test sees only its own.
        Tick();
        Platform().Beeps.clear();
        Platform().Messages.clear();
    }
    void TearDown() override {
        // The program is closed only while the form still exists and is shown.
        if (OrvexControllerVcl && Form && Form->isVisible()) {
            OrvexControllerVcl->ProgramClose();
        }
        // The pages are deleted through deferred delete, delivered at once. Both pages go before
        // the form, the event engine and start-up.
        for (TBaseView* page : {static_cast<TBaseView*>(AutoClear), static_cast<TBaseView*>(Osa)}) {
            if (page) {
                page->deleteLater();
                QCoreApplication::sendPostedEvents(page, QEvent::DeferredDelete);
            }
        }
        delete Form.data();
        delete Events;
        Startup.reset();
        TOrvexApplication::OnShowException = nullptr;
        // No exception text may have been shown during the test.
        EXPECT_TRUE(Shown.isEmpty()) << Shown.join('\n').toStdString();
    }
    TRecordingPlatform& Platform() { return *Startup->Recorder; }
    template <class Fn>
    static void Write(Fn&& Change) {
        TVariable::TSectionLock lock("test");
        Change();
    }
    // Runs the pending binding events, which is how variable changes reach the widgets. Widget
    // checks therefore come after a Tick.
    static void Tick() { Binder->ProcessBindingEvents(QString()); }
    template <class T>
    static T* On(QWidget* Page, const char* Name) {
        return Page->findChild<T*>(QLatin1String(Name));
    }
    // Entries 1 to 20 of the user table; index 0 is never read.
    std::vector<int> UserTable() {
        std::vector<int> table;
        for (int i = 1; i <= 20; ++i) {
            table.push_back(Ui->FOBDACEUserTable[std::size_t(i)]->IntValue());
        }
        return table;
    }
    // The user table holding Codes from entry 1, the rest empty, as the controller reported it.
    void SetUserTable(const std::vector<int>& Codes) {
        Write([&] {
            for (int i = 1; i <= 20; ++i) {
                // Entry i takes Codes[i − 1]. Entries past the list are set to 0, the empty entry.
                Ui->FOBDACEUserTable[std::size_t(i)]->SetIntValue(
                    i <= int(Codes.size()) ? Codes[std::size_t(i - 1)] : 0);
            }
        });
        Tick();
    }
    QListWidget* Basic() { return On<QListWidget>(AutoClear->PnlPage(), "LiBAllowedCodesCommon"); }
    QListWidget* Selected() { return On<QListWidget>(AutoClear->PnlPage(), "LiBSelectedCodes"); }
    void SelectBasicRows(std::initializer_list<int> Rows) {
        // Clears the old selection first, so only the given rows are chosen.
        Basic()->clearSelection();
        for (int row : Rows) {
            Basic()->item(row)->setSelected(true);
        }
    }
    // A choice from the mode menu.
    void ChooseMode(int Tag) {
        // Built as the mode menu's change: the mode button, the auto-clear type variable, the
        // chosen tag and a user reason. The handler is then called directly and one binding pass
        // follows.
        TVariableChange change;
        change.Control = On<TAdvGlowButton>(AutoClear->PnlPage(), "GwBOBDACEtype");
        change.Variable = Ui->FOBDAutoClearErrorsType;
        change.Tag = Tag;
        change.Reason = crUserChange;
        AutoClear->CmBOBDACEtypeChanged(change);
        Tick();
    }

    QTemporaryDir Home;
    std::unique_ptr<TRecordingStartup> Startup;
    TEventEngine* Events = nullptr;
    QPointer<TFormMainOrvex> Form;
    QPointer<TPageObdAutoClear> AutoClear;
    QPointer<TPageOsaAdaptation> Osa;
    TModuleOBD* Obd = nullptr;
    TUIStateOBD* Ui = nullptr;
    QStringList Shown;
};

TEST_F(AutoClearOsaPages, SelectingWritesTheCodesInListOrderAndMarksThem) {
    const int p0133 = 0, p0420 = 22;
    ASSERT_EQ(Basic()->count(), 62);
    EXPECT_TRUE(Basic()->item(p0420)->text().startsWith(QStringLiteral("P0420")));
    // Rows are chosen as 22 then 0, but the table is written in list order: P0133 in entry 1,
    // P0420 in entry 2. The counter then reads 2 of 20.
    SelectBasicRows({p0420, p0133});
    AutoClear->BtnSelectCodesClick();
    Tick();
    std::vector<int> expected(20, 0);
    expected[0] = 0x0133;
    expected[1] = 0x0420;
    EXPECT_EQ(UserTable(), expected);
    EXPECT_EQ(Selected()->count(), 2);
    EXPECT_EQ(On<QLabel>(AutoClear->PnlPage(), "LblSupportedCount")->text(), QStringLiteral("2/20"));
    EXPECT_TRUE(Platform().Beeps.isEmpty());

    // Choosing an already selected code again adds nothing and does not beep.
    SelectBasicRows({p0133});
    AutoClear->BtnSelectCodesClick();
    Tick();
    EXPECT_EQ(UserTable(), expected);
    EXPECT_TRUE(Platform().Beeps.isEmpty()) << Platform().Beeps.join(',').toStdString();

    // Nothing chosen: a beep.
    Basic()->clearSelection();
    // With nothing chosen, exactly one beep is recorded, with this source text.
    AutoClear->BtnSelectCodesClick();
    EXPECT_EQ(Platform().Beeps, QStringList{QStringLiteral("BtnSelectCodesClick /2")});
}

TEST_F(AutoClearOsaPages, AFullTableTakesTheFirstCodesAndBeepsOnce) {
    // 18 codes of the Direct list already selected.
    std::vector<int> codes;
    for (int i = 0; i < 18; ++i) {
        codes.push_back(TCommon::EncodeOBDTroubleCodes(ObdAutoClearCodes::Direct()[i]));
    }
    SetUserTable(codes);
    ASSERT_EQ(AutoClear->SelectedCodes().size(), 18u);
    // 18 entries are taken and 2 are free, so of five chosen rows only the first two in list order
    // fit, rows 1 and 3. The other three cause exactly one beep.
    SelectBasicRows({5, 1, 3, 7, 9});
    AutoClear->BtnSelectCodesClick();
    Tick();
    std::vector<int> expected = codes;
    expected.push_back(0x0139);  // rows 1 and 3 come first in list order
    expected.push_back(0x013B);
    EXPECT_EQ(UserTable(), expected);
    EXPECT_EQ(Platform().Beeps, QStringList{QStringLiteral("BtnSelectCodesClick /0")});

    auto* select = On<TAdvGlowButton>(AutoClear->PnlPage(), "BtnSelectCodes");
    auto* count = On<QLabel>(AutoClear->PnlPage(), "LblSupportedCount");
    // A full table disables Select, shows 20/20 in #ff0000 and turns the Basic list's background
    // to C0C0C0.
    EXPECT_FALSE(select->isEnabled());
    EXPECT_EQ(count->text(), QStringLiteral("20/20"));
    EXPECT_TRUE(count->styleSheet().contains(QStringLiteral("#ff0000"))) << count->styleSheet().toStdString();
    EXPECT_EQ(Basic()->viewport()->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xC0));

    // One gone: selectable again, grey E3E3E3, the counter in the window-text colour.
    SetUserTable(std::vector<int>(expected.begin(), expected.begin() + 19));
    EXPECT_TRUE(select->isEnabled());
    EXPECT_EQ(count->text(), QStringLiteral("19/20"));
    EXPECT_TRUE(count->styleSheet().isEmpty());
    EXPECT_EQ(Basic()->viewport()->palette().color(QPalette::Base), QColor(0xE3, 0xE3, 0xE3));
}

TEST_F(AutoClearOsaPages, RemovingFromTheMiddleCompactsTheTable) {
    // Removing rows 1 and 2 (0x0420 and 0x0139) moves 0x0133 and 0x0441 to entries 1 and 2 and
    // zeroes the rest. A single question is asked first.
    SetUserTable({0x0133, 0x0420, 0x0139, 0x0441});
    ASSERT_EQ(Selected()->count(), 4);
    Selected()->item(1)->setSelected(true);
    Selected()->item(2)->setSelected(true);
    AutoClear->BtnRemoveCodesClick(false);
    Tick();
    std::vector<int> expected(20, 0);
    expected[0] = 0x0133;
    expected[1] = 0x0441;
    EXPECT_EQ(UserTable(), expected);
    EXPECT_EQ(Platform().Messages,
              QStringList{QStringLiteral("Do you want to remove SELECTED OBD Auto-Clear codes?")});
    EXPECT_EQ(Selected()->count(), 2);

    // With counters the question says so; No keeps everything.
    Write([&] { Ui->FOBDACEcntUserTable[1]->SetIntValue(3); });
    Tick();
    Platform().Messages.clear();
    Platform().Answer = mrNo;
    // The true argument removes every entry. With No nothing changes; with Yes all 20 entries
    // become 0.
    AutoClear->BtnRemoveCodesClick(true);
    EXPECT_EQ(UserTable(), expected);
    ASSERT_EQ(Platform().Messages.size(), 1);
    EXPECT_EQ(Platform().Messages[0],
              QStringLiteral(
                  "Do you want to remove ALL OBD Auto-Clear codes?\r\n\r\nContinuation will result in "
                  "clearing remembered additional trouble codes and reset all counters.\r\n\r\nContinue?"));
    Platform().Answer = mrYes;
    AutoClear->BtnRemoveCodesClick(true);
    EXPECT_EQ(UserTable(), std::vector<int>(20, 0));
}

TEST_F(AutoClearOsaPages, ModeChangesAskAndWarnOnlyWhereTheyMust) {
    auto* button = On<TAdvGlowButton>(AutoClear->PnlPage(), "GwBOBDACEtype");
    // Disabled never asks, and shows nothing.
    ChooseMode(type_OBD_AUTO_CLR_ERS_DISABLED);
    EXPECT_TRUE(Platform().Messages.isEmpty());
    // The disabled tag stores 0, and the table-only tag below stores 1.
    EXPECT_EQ(Ui->FOBDAutoClearErrorsType->IntValue(), 0);
    // A switch into basic mode warns with the long text.
    ChooseMode(type_OBD_AUTO_CLR_ERS_ONLY_TABLE);
    EXPECT_EQ(Ui->FOBDAutoClearErrorsType->IntValue(), 1);
    ASSERT_EQ(Platform().Messages.size(), 1);
    const QString warning = Platform().Messages[0];
    EXPECT_TRUE(warning.startsWith(QStringLiteral(
        "Auto-Clear\r\n\r\nThe Auto-Clear tool allows automatic ereasing OBD2/EOBD data trouble codes (DTC) not related "
        "to fuel dose.\r\nDo not use the Auto-Clear tool for frequent errors.\r\n")))
        << warning.toStdString();
    EXPECT_TRUE(warning.contains(
        QStringLiteral("rather than usage the Auto-Clear tool.\r\n\r\n") +
        Common->YouActivateOnYourOwnResp() +
        QStringLiteral(
            "\r\n\r\n\r\nAuto-Clear - basic mode\r\n *  Clear only OBD trouble codes selected by user."
            "\r\n\r\n")))
        << warning.toStdString();
    // The warning ends with the maximum number of clears, taken from the setting's formatted text.
    EXPECT_TRUE(warning.endsWith(
        QStringLiteral(" *  Number of clears of single additional OBD trouble code is limited to ") +
        Ui->FOBDACEsaveErrorsMaxClear->Formatted() + QStringLiteral(".")));
    // The mode already set: no warning.
    Platform().Messages.clear();
    ChooseMode(type_OBD_AUTO_CLR_ERS_ONLY_TABLE);
    EXPECT_TRUE(Platform().Messages.isEmpty());

    // With counters, switching asks first; No keeps the mode and its caption.
    Write([&] {
        // A code with a nonzero counter in entry 1 makes a switch between table modes ask first.
        Ui->FOBDACEUserTable[1]->SetIntValue(0x0133);
        Ui->FOBDACEcntUserTable[1]->SetIntValue(2);
    });
    Tick();
    const QString caption = button->Caption();
    Platform().Answer = mrNo;
    ChooseMode(type_OBD_AUTO_CLR_ERS_TABLE);
    EXPECT_EQ(Ui->FOBDAutoClearErrorsType->IntValue(), 1);
    EXPECT_EQ(button->Caption(), caption);
    EXPECT_EQ(Platform().Messages, QStringList{QStringLiteral(
                                       "Auto-Clear\r\n\r\nContinuation will result in clearing remembered "
                                       "additional trouble codes and reset all counters.\r\n\r\nContinue?")});
    // An unknown value beeps and changes nothing.
    Platform().Answer = mrNone;
    ChooseMode(7);
    EXPECT_EQ(Ui->FOBDAutoClearErrorsType->IntValue(), 1);
    // An unknown tag records exactly one beep, under the handler's name.
    EXPECT_EQ(Platform().Beeps, QStringList{QStringLiteral("CmBOBDACEtypeChanged")});
}

TEST_F(AutoClearOsaPages, TheIgnitionIndicatorOnlySwitchesOffAfterYes) {
    Write([&] { Ui->FOBDIgnitionAutoClear->SetEnabled(true); });
    Tick();
    auto* indicator = On<QWidget>(AutoClear->PnlPage(), "StIIsOBDIgnitionAutoClear");
    Platform().Answer = mrNo;
    // The indicator reacts to a double click and asks first. No keeps the flag; Yes clears it, and
    // after a binding pass its panel is hidden.
    QTest::mouseDClick(indicator, Qt::LeftButton);
    EXPECT_TRUE(Ui->FOBDIgnitionAutoClear->Enabled());
    ASSERT_EQ(Platform().Messages.size(), 1);
    EXPECT_TRUE(Platform().Messages[0].startsWith(QStringLiteral(
        "OBD Auto-Clear - force clear errors on ignition.\r\n\r\nYou do not have permissions")));
    Platform().Answer = mrYes;
    QTest::mouseDClick(indicator, Qt::LeftButton);
    EXPECT_FALSE(Ui->FOBDIgnitionAutoClear->Enabled());
    Tick();
    EXPECT_FALSE(
        On<QWidget>(AutoClear->PnlPage(), "PnlIsOBDIgnitionAutoClear")->isVisibleTo(AutoClear->PnlPage()));
}

TEST_F(AutoClearOsaPages, CountersShowInTheListsAndMarkTheirTab) {
    Write([&] {
        // Save-table entry 1 holds 0xC100, which reads U0100 by the letter rule, with counter 255.
        // The saved list shows one item and the label reads 1 of 10.
        Ui->FOBDACESaveTable[1]->SetIntValue(0xC100);
        Ui->FOBDACEcntSaveTable[1]->SetIntValue(255);
    });
    Tick();
    auto* saved = On<QListWidget>(AutoClear->PnlPage(), "LiBSavedCodes");
    ASSERT_EQ(saved->count(), 1);
    EXPECT_TRUE(saved->item(0)->text().startsWith(QStringLiteral("U0100")));
    EXPECT_EQ(On<QLabel>(AutoClear->PnlPage(), "LblSavedCodesValue")->text(), QStringLiteral("1/10"));
    auto* pager = On<TAdvSmoothTabPager>(AutoClear->PnlPage(), "AdvSmTbPgAutoClearRight");
    // Only the additional-codes tab gets a visible status and a padded caption; the selected-codes
    // tab keeps its plain caption.
    EXPECT_TRUE(pager->Tab(1).Status.Visible);
    EXPECT_EQ(pager->Tab(1).Caption, QStringLiteral("  Additional codes "));
    EXPECT_FALSE(pager->Tab(0).Status.Visible);
    EXPECT_EQ(pager->Tab(0).Caption, QStringLiteral("Selected codes"));
}

TEST_F(AutoClearOsaPages, ButtonsCarryTheControllersActionsAndTemplates) {
    QWidget* page = AutoClear->PnlPage();
    QAction* clear = On<TAdvGlowButton>(page, "BtnOBDACEClearCodesAndCounters")->Action();
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->objectName(), QStringLiteral("ActOBDACEClearCodesAndCounters"));
    QMenu* templates = On<TAdvGlowButton>(page, "AdvGwBMapCorrsOptions")->DropDownMenu();
    ASSERT_NE(templates, nullptr);
    QStringList names;
    // Menu items resolve to their actions' object names, falling back to the item text when there
    // is no action, so a missing action shows up as a differing name.
    for (QAction* item : templates->actions()) {
        QAction* action = TCommonUi::MenuItemAction(item);
        names << (action ? action->objectName() : item->text());
    }
    EXPECT_EQ(names, (QStringList{"ActOBDACETemplateVagDual", "ActOBDACETemplateRenault",
                                  "ActOBDACETemplateJaguar", "ActOBDACETemplateOpel2018"}));
    QAction* reset = On<TAdvGlowButton>(Osa->PnlPage(), "BtBOBDAdaptClearCorrs")->Action();
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->objectName(), QStringLiteral("ActOsaAdaptReset"));
}

// --- OSA

class OsaPage : public AutoClearOsaPages {
protected:
    void SetUp() override {
        AutoClearOsaPages::SetUp();
        Write([&] {
            // Adaptation over the tables (the settings' default, RTFT control, hides them).
            Ui->FOBDAdaptType->SetIntValue(1);
            // Five breakpoints per axis: 400 to 2000 rpm and 2.0 to 6.0 ms. The breakpoint-key
            // cases put each one back to these values after use.
            const double rpm[] = {400, 800, 1200, 1600, 2000};
            const double tb[] = {2.0, 3.0, 4.0, 5.0, 6.0};
            for (std::size_t i = 0; i < 5; ++i) {
                Ui->FOBDAdaptRangeRpm[i]->SetDoubleValue(rpm[i]);
                Ui->FOBDAdaptRangeTb[i]->SetDoubleValue(tb[i]);
            }
        });
        Tick();
        Grid = On<TAdvStringGrid>(Osa->PnlPage(), "AStGOBDAdaptB1");
    }
    void Key(TVirtualKey Key, TShiftState Shift, int Col, int Row) {
        // Selects the cell (row first), calls the grid's key handler directly, then runs one
        // binding pass.
        Grid->setCurrentCell(Row, Col);
        Grid->OnKeyDown(Grid, Key, Shift);
        Tick();
    }
    TAdvStringGrid* Grid = nullptr;
};

TEST_F(OsaPage, BreakpointKeysStepClampAndKeepTheOrder) {
    struct TCase {
        const char* Name;
        bool Time;
        int Index;
        double Before;
        TVirtualKey Key;
        TShiftState Shift;
        double After;
        bool Beep;
    };
    // Ctrl steps by 25 rpm or 0.1 ms, Ctrl+Shift by 250 rpm or 1.0 ms, and the numpad keys by the
    // small step. A step that would reach the next breakpoint stops one small step short and
    // beeps: 1100 + 250 passes 1200 and gives 1175, and 2.0 + 1.0 reaches 3.0 and gives 2.9. A
    // value at its axis limit stays and beeps.
    const TCase cases[] = {
        {.Name = "speed up",
         .Time = false,
         .Index = 1,
         .Before = 800,
         .Key = VK_UP,
         .Shift = {ssCtrl},
         .After = 825,
         .Beep = false},
        {.Name = "speed numpad minus",
         .Time = false,
         .Index = 1,
         .Before = 800,
         .Key = VK_SUBTRACT,
         .Shift = {},
         .After = 775,
         .Beep = false},
        {.Name = "speed big to the next",
         .Time = false,
         .Index = 1,
         .Before = 1100,
         .Key = VK_UP,
         .Shift = {ssCtrl, ssShift},
         .After = 1175,
         .Beep = true},
        {.Name = "speed first at its limit",
         .Time = false,
         .Index = 0,
         .Before = 400,
         .Key = VK_DOWN,
         .Shift = {ssCtrl},
         .After = 400,
         .Beep = true},
        {.Name = "time big to the next",
         .Time = true,
         .Index = 0,
         .Before = 2.0,
         .Key = VK_UP,
         .Shift = {ssCtrl, ssShift},
         .After = 2.9,
         .Beep = true},
        {.Name = "time numpad plus",
         .Time = true,
         .Index = 2,
         .Before = 4.0,
         .Key = VK_ADD,
         .Shift = {},
         .After = 4.1,
         .Beep = false},
        {.Name = "last time at its limit",
         .Time = true,
         .Index = 4,
         .Before = 25.5,
         .Key = VK_ADD,
         .Shift = {},
         .After = 25.5,
         .Beep = true},
        {.Name = "plain up does nothing",
         .Time = false,
         .Index = 2,
         .Before = 1200,
         .Key = VK_UP,
         .Shift = {},
         .After = 1200,
         .Beep = false},
    };
    for (const TCase& c : cases) {
        auto& axis = c.Time ? Ui->FOBDAdaptRangeTb : Ui->FOBDAdaptRangeRpm;
        Write([&] { axis[std::size_t(c.Index)]->SetDoubleValue(c.Before); });
        Platform().Beeps.clear();
        // Speed breakpoint i sits in row 0, column i + 1. Time breakpoint i sits in column 0, row
        // i + 1.
        Key(c.Key, c.Shift, c.Time ? 0 : c.Index + 1, c.Time ? c.Index + 1 : 0);
        EXPECT_NEAR(axis[std::size_t(c.Index)]->DoubleValue(), c.After, 1e-6) << c.Name;
        EXPECT_EQ(Platform().Beeps, c.Beep ? QStringList{QStringLiteral("UpdateOsaRange")} : QStringList())
            << c.Name;
        Write([&] {
            // Restores the defaults: time 2.0 + i, speed 400 + 400 × i.
            axis[std::size_t(c.Index)]->SetDoubleValue(c.Time ? 2.0 + c.Index : 400 + 400 * c.Index);
        });
    }
    // The worked example of the time axis: 2.0 before 2.5.
    Write([&] { Ui->FOBDAdaptRangeTb[1]->SetDoubleValue(2.5); });
    Platform().Beeps.clear();
    // 2.0 + 1.0 would pass the next breakpoint at 2.5, so the value stops at 2.5 − 0.1 = 2.4.
    Key(VK_UP, {ssCtrl, ssShift}, 0, 1);
    EXPECT_NEAR(Ui->FOBDAdaptRangeTb[0]->DoubleValue(), 2.4, 1e-6);
    EXPECT_EQ(Platform().Beeps, QStringList{QStringLiteral("UpdateOsaRange")});
    // An axis already out of order: the step is taken back.
    Write([&] {
        // Breakpoint 3 at 1000 lies below breakpoint 2 at 1200, so the speed axis is out of order.
        // The call returns false and breakpoint 0 keeps 400.
        Ui->FOBDAdaptRangeRpm[3]->SetDoubleValue(1000);
        Ui->FOBDAdaptRangeRpm[0]->SetDoubleValue(400);
    });
    EXPECT_FALSE(Osa->UpdateOsaRange(false, 0, true, false));
    EXPECT_EQ(Ui->FOBDAdaptRangeRpm[0]->DoubleValue(), 400);
}

TEST_F(OsaPage, OnlyAxisCellsCanBeSelected) {
    const struct {
        int Col, Row;
        bool Selectable;
    } cells[] = {{0, 0, false}, {1, 0, true}, {5, 0, true}, {0, 3, true}, {1, 1, false}, {4, 5, false}};
    for (const auto& c : cells) {
        // Only row 0 and column 0, without their shared corner, are selectable. Those cells have
        // the selectable item flag and a pointing-hand cursor.
        EXPECT_EQ(TPageOsaAdaptation::CanSelectCell(c.Col, c.Row), c.Selectable) << c.Col << "," << c.Row;
        EXPECT_EQ(bool(Grid->item(c.Row, c.Col)->flags() & Qt::ItemIsSelectable), c.Selectable);
        Qt::CursorShape cursor = Qt::ArrowCursor;
        Grid->OnGetCellCursor(Grid, c.Row, c.Col, cursor);
        EXPECT_EQ(cursor == Qt::PointingHandCursor, c.Selectable);
    }
    Grid->clearSelection();
    // A click on the corner selects nothing, and the corner keeps its label.
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {},
                      Grid->visualRect(Grid->model()->index(0, 0)).center());
    EXPECT_TRUE(Grid->selectedRanges().isEmpty());
    EXPECT_EQ(Grid->Cells(0, 0), QStringLiteral("P\\Rpm"));
}

TEST_F(OsaPage, TheWorkingPointMovesTheMarkersAndHighlightsTheInterpolationCells) {
    // Sizes the controls first so the marker positions can be computed.
    Osa->UpdateControlSize(nullptr);
    TModuleTarvo* tarvo = OrvexManager->FindModule<TModuleTarvo>();
    Write([&] {
        tarvo->UIState()->FRealRPM->SetDoubleValue(300);
        tarvo->UIState()->FRealAvgTb->SetDoubleValue(1.0);
    });
    // 300 rpm and 1.0 ms lie below the first breakpoint of each axis, so column 1 and row 1 are
    // active. The column marker starts at the middle of column 1, as in MarkerStart's first case.
    Osa->UpdateCyclicValues();
    EXPECT_EQ(Osa->ActualColIdx(), 1);
    EXPECT_EQ(Osa->ActualRowIdx(), 1);
    auto* cols = On<TAdvSmoothPanel>(Osa->PnlPage(), "AdvPnlActualOsaB1Cols");
    const int middle = (2 * Grid->columnViewportPosition(1) + Grid->columnWidth(1)) / 2;
    EXPECT_EQ(cols->x(), middle);
    // Value columns 1 and 2 of rows 1 and 2 in C0C0C0, the axis cells of the point in A0A0A4.
    Grid->resize(392, 140);
    const QColor interpolation(0xC0, 0xC0, 0xC0);
    const QColor axis(0xA0, 0xA0, 0xA4);
    QImage shown = Grid->viewport()->grab().toImage();
    const auto at = [&](int Col, int Row) {
        // Samples 4 px inside each cell's top-left corner.
        return shown.pixelColor(Grid->visualRect(Grid->model()->index(Row, Col)).topLeft() + QPoint(4, 4));
    };
    EXPECT_EQ(at(1, 1), interpolation);
    EXPECT_EQ(at(2, 2), interpolation);
    EXPECT_NE(at(3, 1), interpolation);
    EXPECT_EQ(at(1, 0), axis);
    EXPECT_EQ(at(0, 1), axis);
    // Without "Show cells used for interpolation" nothing is highlighted: a zero cell is E8E8E8.
    On<QCheckBox>(Osa->PnlPage(), "ChBColorCross")->click();
    shown = Grid->viewport()->grab().toImage();
    EXPECT_EQ(at(1, 1), QColor(0xE8, 0xE8, 0xE8));
    EXPECT_EQ(at(2, 2), QColor(0xE8, 0xE8, 0xE8));
    EXPECT_NE(at(1, 0), axis);
    EXPECT_NE(at(0, 1), axis);
}

TEST_F(OsaPage, SwitchingOsaOnWhileMosaIsOnAsksFirst) {
    TModuleTarvo* tarvo = OrvexManager->FindModule<TModuleTarvo>();
    Write([&] {
        // Map adaptation is on and OSA is off. Clicking the OSA box then asks about MOSA: No
        // leaves both flags and the box unchecked, while Yes turns OSA on and map adaptation off.
        tarvo->UIState()->FOptionMapAdaptationEnabled->SetEnabled(true);
        Ui->FOBDConfig_1_EE_isAdaptationEnabled->SetEnabled(false);
    });
    Tick();
    auto* box = On<QCheckBox>(Osa->PnlPage(), "ChBOBDAdaptationEnable");
    Platform().Answer = mrNo;
    box->click();
    Tick();
    EXPECT_FALSE(Ui->FOBDConfig_1_EE_isAdaptationEnabled->Enabled());
    EXPECT_TRUE(tarvo->UIState()->FOptionMapAdaptationEnabled->Enabled());
    EXPECT_FALSE(box->isChecked());
    ASSERT_EQ(Platform().Messages.size(), 1);
    EXPECT_TRUE(Platform().Messages[0].contains(QStringLiteral("MOSA - Map On-board System Adaptation")));
    Platform().Answer = mrYes;
    box->click();
    Tick();
    EXPECT_TRUE(Ui->FOBDConfig_1_EE_isAdaptationEnabled->Enabled());
    EXPECT_FALSE(tarvo->UIState()->FOptionMapAdaptationEnabled->Enabled());
    EXPECT_TRUE(box->isChecked());
}

TEST_F(OsaPage, ControlTypesHideTheTablesAndTheReset) {
    TAction* reset = OrvexControllerVcl->Action("ActOsaAdaptReset");
    const struct {
        int Type;
        bool Tables;
        int NotebookPage;
    } cases[] = {{3, false, 1}, {4, false, 2}, {1, true, 0}};
    for (const auto& c : cases) {
        Write([&] { Ui->FOBDAdaptType->SetIntValue(c.Type); });
        Tick();
        QWidget* page = Osa->PnlPage();
        EXPECT_EQ(On<QWidget>(page, "APnlOBDAdaptB1")->isVisibleTo(page), c.Tables) << c.Type;
        EXPECT_EQ(On<QWidget>(page, "APnlOBDAdaptB2")->isVisibleTo(page), c.Tables) << c.Type;
        EXPECT_EQ(On<QWidget>(page, "ChBColorCross")->isVisibleTo(page), c.Tables) << c.Type;
        EXPECT_EQ(On<QWidget>(page, "BtBOsaRanges")->isVisibleTo(page), c.Tables) << c.Type;
        EXPECT_TRUE(On<QWidget>(page, "APnlOBDCorrsBank2")->isVisibleTo(page)) << c.Type;
        EXPECT_EQ(reset->isVisible(), c.Tables) << c.Type;
        EXPECT_EQ(reset->isEnabled(), c.Tables) << c.Type;
        EXPECT_EQ(On<TRWNotebook>(page, "NotebookOBDAdapt")->PageIndex(), c.NotebookPage) << c.Type;
    }
}

TEST_F(OsaPage, WindowLabelsAndConditionLabelsFollowTheirVariables) {
    Write([&] {
        Ui->FOBDAdaptStFtBase_EE->SetDoubleValue(-20);
        Ui->FOBDAdaptStFtRange_EE->SetDoubleValue(10);
    });
    Tick();
    // The label uses the same window text as WindowLabelText: base -20 and range 10 read -30 to
    // -10.
    EXPECT_EQ(On<QLabel>(Osa->PnlPage(), "LblOBDAdaptStFtValue")->text(),
              QStringLiteral("STFT [%]:   -30   -:-   -10"));
    // The minimum-RPM menu's first entry stands for 65535 and reads "Disabled".
    Write([&] { Ui->FOBDAdaptMinRPM_EE->SetIntValue(65535); });
    Tick();
    EXPECT_EQ(On<TAdvGlowButton>(Osa->PnlPage(), "GwBOBDAdaptMinRPM")->Caption(), QStringLiteral("Disabled"));
    // A minimum engine temperature with a car that does not report it never turns the label red.
    Write([&] {
        Ui->FOBDAdaptMinTeng->SetIntValue(60);
        Ui->FOBDPIDVariable[obdpid_readEngineCoolantTemperature]->SetEnabled(false);
    });
    Tick();
    EXPECT_TRUE(On<QLabel>(Osa->PnlPage(), "LblOsaTeng")->styleSheet().isEmpty());
    // The reducer temperature below a set minimum is red.
    TModuleTarvo* tarvo = OrvexManager->FindModule<TModuleTarvo>();
    Write([&] {
        // A reducer temperature of 30 below the minimum of 40 gives the label a style sheet, and
        // the expectation treats a non-empty sheet as red.
        Ui->FOBDAdaptMinTRed_EE->SetDoubleValue(40);
        tarvo->UIState()->FRealTred->SetDoubleValue(30);
    });
    Tick();
    EXPECT_FALSE(On<QLabel>(Osa->PnlPage(), "LblOsaTred")->styleSheet().isEmpty());
}

}  // namespace
