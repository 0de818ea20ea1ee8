// labels: e2e
// The three OBD pages over the program's real objects (start-up data modules, main form), OFF-LINE,
// the OBD state set by hand as the polling would: the configuration page without a link, with two
// detected controllers (the second without fuel trims), the key-byte panel by protocol and the
// "connect only to selected" box that the hand can only switch off; the trouble-code panels by
// connection, the check-engine lamp and "Auto" on the thread options; the live-data boxes while
// OFF-LINE, a refused click, an unmatched variable, the extra reading and the dictionary of boxes
// the controller holds only while the page lives.

#include "AdvGlowButton.h"
#include "AdvKeys.h"
#include "AdvSmoothPanel.h"
#include "App.Preferences.h"
#include "Lib.Binder.h"
#include "Lib.EventEngine.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "RecordingStartup.h"
#include "RwNotebook.h"
#include "TestApplication.h"
#include "Win.FormMain.h"
#include "Win.PageObdConfig.h"
#include "Win.PageObdLiveData.h"
#include "Win.PageObdTroubleCodes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Drives the three OBD pages end to end inside the fully started program with no device attached.
// The fixture builds the data modules, main form and pages. Each test then writes OBD UI-state
// variables under a section lock and runs one binding pass, so the pages react as they would to a
// change made by the polling. Assertions find widgets by object name and read the recording
// platform's beeps and messages, the manager's thread options and the UI variables. TearDown
// closes the program, destroys the pages before the form, and fails the test if any exception was
// shown. KNoValue is the dash text a value label shows while its value is unknown.
const QString KNoValue = QStringLiteral("-----");

class ObdPages : public ::testing::Test {
protected:
    // Order of set-up: HOME and the XDG directories point at a temporary folder before anything is
    // created. The data modules exist before the main form, and the three pages exist before
    // ProgramStart runs.
    void SetUp() override {
        TestApplication("WinObdPagesTest");
        ASSERT_TRUE(Home.isValid());
        qputenv("HOME", Home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (Home.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (Home.path() + "/config").toUtf8());
        // Exceptions the program would show are collected here instead of being displayed;
        // TearDown fails the test if any arrived.
        TOrvexApplication::OnShowException = [this](const QString& Text) { Shown << Text; };
        Startup = std::make_unique<TRecordingStartup>();
        Startup->DataModuleCreate();
        Events = new TEventEngine;
        Form = new TFormMainOrvexQuarn;
        Startup->SetMainForm(Form);
        Config = TBaseView::Create<TPageObdConfig>();
        Live = TBaseView::Create<TPageObdLiveData>();
        Trouble = TBaseView::Create<TPageObdTroubleCodes>();
        Startup->ProgramStart();
        ::Config->Preferences()->StoreGasEcuAutoConnect(false);
        // The OBD module and its UI state are looked up after ProgramStart. Tests read and write
        // the OBD variables through Ui.
        Obd = OrvexManager->FindModule<TModuleOBD>();
        Ui = Obd->UIState();
        Form->show();
        // One binding pass lets the pages show the start-up state. The beeps and messages raised
        // so far are then dropped, so each test sees only its own.
        Tick();
        Platform().Beeps.clear();
        Platform().Messages.clear();
    }
    void TearDown() override {
        // ProgramClose is skipped when the controller is gone or the form was destroyed or hidden.
        if (OrvexControllerVcl && Form && Form->isVisible()) {
            OrvexControllerVcl->ProgramClose();
        }
        // Pages go through deleteLater plus an immediate DeferredDelete dispatch, so their
        // destructors run now, before the form that holds them is deleted. A page already
        // destroyed is null through its QPointer and is skipped.
        for (TBaseView* page : {static_cast<TBaseView*>(Config), static_cast<TBaseView*>(Live),
                                static_cast<TBaseView*>(Trouble)}) {
            if (page) {
                page->deleteLater();
                QCoreApplication::sendPostedEvents(page, QEvent::DeferredDelete);
            }
        }
        // Form is a QPointer, so if the form is already gone this deletes null, which does
        // nothing.
        delete Form.data();
        delete Events;
        Startup.reset();
        TOrvexApplication::OnShowException = nullptr;
        // Any exception shown during the test fails it here, and the collected texts are printed.
        EXPECT_TRUE(Shown.isEmpty()) << Shown.join('\n').toStdString();
    }
    // The recorder behind the start-up object; beeps and message texts land in its lists in the
    // order they were raised.
    TRecordingPlatform& Platform() { return *Startup->Recorder; }
    template <class Fn>
    static void Write(Fn&& Change) {
        TVariable::TSectionLock lock("test");
        Change();
    }
    // The main tick's binding pass.
    static void Tick() { Binder->ProcessBindingEvents(QString()); }
    template <class T>
    static T* On(QWidget* Page, const char* Name) {
        return Page->findChild<T*>(QLatin1String(Name));
    }
    // Assumes a QLabel with that name exists on the page.
    QString Text(QWidget* Page, const char* Name) { return On<QLabel>(Page, Name)->text(); }
    // Whether the widget, painted now, shows the colour anywhere.
    static bool DrawnIn(QWidget* Widget, const QColor& Color) {
        // grab renders the widget off screen into an image. The scan then needs an exact pixel
        // match, so an antialiased shade of the colour does not count.
        const QImage image = Widget->grab().toImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y) == Color) {
                    return true;
                }
            }
        }
        return false;
    }
    // The OBD link as the polling would report it: connected (main action state 4) or not.
    void SetConnected(bool Connected) {
        Write([&] { Ui->FOBDactionMain->SetIntValue(Connected ? 4 : 1); });
        // The binding pass right after the write lets the pages react before the test looks.
        Tick();
    }

    // Temporary home for the program's data and configuration; it is removed when the fixture is
    // destroyed.
    QTemporaryDir Home;
    std::unique_ptr<TRecordingStartup> Startup;
    TEventEngine* Events = nullptr;
    // QPointer fields become null when their object is deleted elsewhere; TearDown relies on this.
    QPointer<TFormMainOrvex> Form;
    QPointer<TPageObdConfig> Config;
    QPointer<TPageObdLiveData> Live;
    QPointer<TPageObdTroubleCodes> Trouble;
    TModuleOBD* Obd = nullptr;
    TUIStateOBD* Ui = nullptr;
    QStringList Shown;
};

TEST_F(ObdPages, ConfigurationWithoutLinkShowsDashesAndItsButtonsOnlyBeep) {
    // Without a link, every listed value label shows dashes and the key bytes show a pair of
    // dashes. Each connect-only-to button stays enabled, but a click only beeps. The
    // connect-to-selected flag stays off.
    SetConnected(false);
    QWidget* page = Config->PnlPage();
    for (const char* name : {"LblConnectedControllerTypeValue", "LblConnectedControllerAddressValue",
                             "LblConnectedControllerPidsValue", "LblDetectedControllersCountValue",
                             "LblDetectedControllersAddress1Value", "LblDetectedControllersAddress2Value",
                             "LblDetectedControllersAddress3Value", "LblDetectedControllersPids1Value",
                             "LblDetectedControllersPids2Value", "LblDetectedControllersPids3Value"}) {
        EXPECT_EQ(Text(page, name), KNoValue) << name;
    }
    EXPECT_EQ(Text(page, "LblConnectedControllerKeywordsValueKW1"), QStringLiteral("----- / -----"));
    for (const char* name : {"AdvGwBConnectOnlyTo1", "AdvGwBConnectOnlyTo2", "AdvGwBConnectOnlyTo3"}) {
        TAdvGlowButton* button = On<TAdvGlowButton>(page, name);
        EXPECT_TRUE(button->isEnabled()) << name;
        // Beeps are cleared before each click, so each button is checked to beep exactly once with
        // its own handler name.
        Platform().Beeps.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(Platform().Beeps, QStringList{QStringLiteral("SetConnectOnlyToClick")}) << name;
    }
    EXPECT_FALSE(Ui->FOBDConnectToSelectedEcu->Enabled());
    // A zero border opacity means the notify frame around the connect-to-selected box is not
    // drawn.
    EXPECT_EQ(On<TAdvSmoothPanel>(page, "AdvSmPnlConnectOnlyToSelectedNotify")->BorderOpacity(), 0);
}

TEST_F(ObdPages, TwoDetectedControllersTheSecondWithoutTrims) {
    Write([&] {
        Ui->FOBDactualProtocol->SetIntValue(1);  // ISO 9141: controllers by address
        Ui->FOBDnumberOfControllers->SetIntValue(2);
        Ui->FOBDaddressOfController_ISO_KWP->SetIntValue(0x10);
        // The addresses the page lists. The connected address, 10h, equals the first entry, which
        // is why only frame 1 gets a border.
        Ui->FOBDTEMPaddressOfControllers_ISO_KWP[0]->SetIntValue(0x10);
        Ui->FOBDTEMPaddressOfControllers_ISO_KWP[1]->SetIntValue(0x18);
        // Controller 1: PIDs 05, 06, 07 (both trims) and 0C; controller 2: PID 01 only.
        const int first[4] = {0x0E, 0x10, 0x00, 0x00};
        // Worked bitmask: bit 7 of byte 0 is PID 01. So 0x0E sets PIDs 05, 06 and 07, and byte 1's
        // 0x10 sets PID 0C, which makes four. 0x80 sets PID 01 alone, a count of one with neither
        // trim.
        const int second[4] = {0x80, 0x00, 0x00, 0x00};
        for (std::size_t b = 0; b < 4; ++b) {
            Ui->FOBDTEMPavailablePIDs_00[0][b]->SetIntValue(first[b]);
            Ui->FOBDTEMPavailablePIDs_00[1][b]->SetIntValue(second[b]);
        }
        // Connected, with the car-info flag refreshed, so the configuration page recomputes its
        // detected-controller panels on the next pass.
        Ui->FOBDactionMain->SetIntValue(4);
        Ui->FLocalOBDCarInfoChanged->Refresh(true);
    });
    Tick();
    QWidget* page = Config->PnlPage();
    EXPECT_EQ(Text(page, "LblDetectedControllersCountValue"), QStringLiteral("2"));
    EXPECT_EQ(Text(page, "LblDetectedControllersPids1Value"), QStringLiteral("4"));
    EXPECT_EQ(Text(page, "LblDetectedControllersPids2Value"), QStringLiteral("1"));
    // With only two controllers, the third slot keeps its dashes and its connect button is
    // disabled.
    EXPECT_EQ(Text(page, "LblDetectedControllersPids3Value"), KNoValue);
    EXPECT_EQ(Text(page, "LblDetectedControllersAddress3Value"), KNoValue);
    EXPECT_TRUE(On<QWidget>(page, "AdvGwBConnectOnlyTo1")->isEnabled());
    EXPECT_TRUE(On<QWidget>(page, "AdvGwBConnectOnlyTo2")->isEnabled());
    EXPECT_FALSE(On<QWidget>(page, "AdvGwBConnectOnlyTo3")->isEnabled());

    auto* frame1 = On<TAdvSmoothPanel>(page, "AdvSmPnlDetectedController1Border");
    auto* frame2 = On<TAdvSmoothPanel>(page, "AdvSmPnlDetectedController2Border");
    // The connected one (address 10h) is framed; green: its trims are there.
    EXPECT_EQ(frame1->Fill().BorderWidth, 1);
    EXPECT_EQ(frame2->Fill().BorderWidth, 0);
    EXPECT_EQ(frame1->Fill().BorderColor, TColor(0x008000));
    EXPECT_TRUE(frame1->toolTip().isEmpty());
    // The second: red count, red frame, the hint without the wrong-controller line and question.
    EXPECT_EQ(frame2->Fill().BorderColor, TColor(0x0000FF));
    // The label is painted and searched pixel by pixel for pure red, because the text colour is
    // not read directly. The first count must contain no red.
    EXPECT_TRUE(DrawnIn(On<QLabel>(page, "LblDetectedControllersPids2Value"), QColor(0xFF, 0x00, 0x00)));
    EXPECT_FALSE(DrawnIn(On<QLabel>(page, "LblDetectedControllersPids1Value"), QColor(0xFF, 0x00, 0x00)));
    // For a detected controller the hint lists only the missing trims. The wrong-controller line
    // belongs to the connected controller, as checked below.
    EXPECT_EQ(frame2->toolTip(), QStringLiteral("Parameters STFT and LTFT are not available.\r\n"));
    // Once connected, the dashes give way to the key bytes in hex. They are zero because this test
    // wrote none.
    EXPECT_EQ(Text(page, "LblConnectedControllerKeywordsValueKW1"), QStringLiteral("00h / 00h"));

    // The connected controller's own PID count: "%d (+%d)", red with the wrong-controller line
    // when its trims are missing.
    Write([&] {
        Ui->FLocalOBDPidsCount01_20->SetIntValue(9);
        Ui->FLocalOBDPidsCount21_80->SetIntValue(3);
        // FOBDPIDs[0] at 0x80 marks only PID 01 for the connected controller. Its trims are
        // therefore missing, and its hint gains the wrong-controller line.
        Ui->FOBDPIDs[0]->SetIntValue(0x80);
    });
    Tick();
    // The 01-20 count comes first and the 21-80 count goes in brackets: 9 and 3 give "9 (+3)".
    EXPECT_EQ(Text(page, "LblConnectedControllerPidsValue"), QStringLiteral("9 (+3)"));
    EXPECT_EQ(On<TAdvSmoothPanel>(page, "AdvSmPnlConnectedControllerBorder")->toolTip(),
              QStringLiteral("Probably connected to wrong OBD controller (automatic gearbox).\r\n"
                             "Parameters STFT and LTFT are not available.\r\n"));
}

TEST_F(ObdPages, KeyBytePanelOnlyForTheIsoAndKwpProtocols) {
    auto* panel = On<QWidget>(Config->PnlPage(), "AdvSmPnlConnectedControllerKeywords");
    // Only values 1, 2 and 3 of FOBDProtocol_EE show the key-byte panel; 0 and 4 to 7 hide it.
    const std::pair<int, bool> cases[] = {{0, false}, {1, true},  {2, true},  {3, true},
                                          {4, false}, {5, false}, {6, false}, {7, false}};
    for (const auto& c : cases) {
        Write([&] { Ui->FOBDProtocol_EE->SetIntValue(c.first); });
        Tick();
        // isHidden, not isVisible, so the check holds whether or not the page itself is on screen.
        EXPECT_EQ(!panel->isHidden(), c.second) << c.first;
    }
}

TEST_F(ObdPages, ConnectOnlyToSelectedCanOnlyBeSwitchedOffByHand) {
    auto* box = On<QCheckBox>(Config->PnlPage(), "ChBConnectOnlyToSelectedController");
    ASSERT_TRUE(box->isEnabled());
    // While the flag is off, a click leaves the box unchecked and the flag off. A message then
    // points to the connect-only button instead.
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(Ui->FOBDConnectToSelectedEcu->Enabled());
    EXPECT_EQ(Platform().Messages,
              QStringList{QStringLiteral("To enable this option use correct button with the "
                                         "following text:\r\n   \"Connect only to this OBD "
                                         "controller\"")});
    // Setting the flag as the polling would checks the box on the next pass; only after that can a
    // click clear it.
    Write([&] { Ui->FOBDConnectToSelectedEcu->SetEnabled(true); });
    Tick();
    ASSERT_TRUE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(Ui->FOBDConnectToSelectedEcu->Enabled());
    // Still one message: switching the option off raises none.
    EXPECT_EQ(Platform().Messages.size(), 1);
}

TEST_F(ObdPages, TroubleCodePanelsFollowTheLink) {
    QWidget* page = Trouble->PnlPage();
    // Count, freeze-frame and check-engine flags are set before the link goes down, so the dashes
    // below come from the link and not from absent data.
    Write([&] {
        Ui->FOBDnumberOfTroubleCodes->SetIntValue(3);
        Ui->FOBDFlagVariable[obdflg_isFreezeFrame]->SetEnabled(true);
        Ui->FOBDFlagVariable[obdflg_isCheckEngine]->SetEnabled(true);
    });
    SetConnected(false);
    EXPECT_EQ(Text(page, "PnlOBDTroubleNum"), KNoValue);
    EXPECT_EQ(Text(page, "PnlOBDFreezeInfo"), KNoValue);
    auto* lamp = On<QLabel>(page, "SelImgOBDCheckEngine");
    auto* distance = On<QWidget>(page, "PnlOBDCheckEngine");
    // ImageIndex 0 is the unlit lamp. Index 1 is the lit one checked after connecting.
    EXPECT_EQ(lamp->property("ImageIndex").toInt(), 0);
    EXPECT_TRUE(distance->isHidden());
    for (const char* name :
         {"LblOBDStatusTrouble", "LblOBDStatusPending", "LblOBDStatusFreeze", "LblOBDStatusClear"}) {
        EXPECT_EQ(Text(page, name), KNoValue) << name;
    }

    // Connected as far as the state bytes say: the count shows; the freeze frame also needs the
    // module compatible, which it is not OFF-LINE.
    SetConnected(true);
    EXPECT_EQ(Text(page, "PnlOBDTroubleNum"), QStringLiteral("3"));
    EXPECT_EQ(Text(page, "PnlOBDFreezeInfo"), KNoValue);
    // The lamp is lit; without PID 21 no distance.
    EXPECT_EQ(lamp->property("ImageIndex").toInt(), 1);
    EXPECT_TRUE(distance->isHidden());
    Write([&] {
        // Enabling support for PID 21 alone is not enough. The check-engine flag is refreshed too,
        // so its binding runs again on the next pass and the distance panel appears.
        Ui->FOBDPIDVariable[obdpid_readDistanceTraveledWithMILon]->SetEnabled(true);
        Ui->FOBDFlagVariable[obdflg_isCheckEngine]->Refresh(true);
    });
    Tick();
    EXPECT_FALSE(distance->isHidden());
}

TEST_F(ObdPages, AutoReadsWhileThePageIsShownAndIsNeverStored) {
    auto* box = On<QCheckBox>(Trouble->PnlPage(), "ChBAutoReadErrors");
    // The box starts unchecked. Auto read then exists only as a thread option while the box is
    // checked and the trouble-code page is active.
    EXPECT_FALSE(box->isChecked());
    // OFF-LINE the OBD tab waits for hardware that offers it.
    for (const char* name : {"ActOBDTroubleCodes", "ActOBDConfig"}) {
        // The two actions are made visible and enabled by hand, so the pages can be switched
        // without hardware.
        OrvexControllerVcl->Action(name)->setVisible(true);
        OrvexControllerVcl->Action(name)->setEnabled(true);
    }
    OrvexControllerVcl->Action("ActOBDTroubleCodes")->Execute();
    ASSERT_TRUE(Trouble->IsActive());
    EXPECT_FALSE(OrvexManager->GetThreadOptions().Contains(optOBDAutoReadErrors));
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(OrvexManager->GetThreadOptions().Contains(optOBDAutoReadErrors));
    // Leaving the page removes the option without unchecking the box, and returning restores it.
    OrvexControllerVcl->Action("ActOBDConfig")->Execute();
    ASSERT_FALSE(Trouble->IsActive());
    EXPECT_FALSE(OrvexManager->GetThreadOptions().Contains(optOBDAutoReadErrors));
    OrvexControllerVcl->Action("ActOBDTroubleCodes")->Execute();
    EXPECT_TRUE(OrvexManager->GetThreadOptions().Contains(optOBDAutoReadErrors));
    // Unchecking on the active page removes the option for good.
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(OrvexManager->GetThreadOptions().Contains(optOBDAutoReadErrors));
}

TEST_F(ObdPages, AutoIsRefusedOnASlaveListeningToItsMaster) {
    auto* tarvo = OrvexManager->FindModule<TModuleTarvo>();
    Write([&] {
        // A Tarvo slave with OBD listen mode on refuses the box: it stays unchecked, no option is
        // added, and one message explains why.
        tarvo->UIState()->FConfigMasterModeType->SetIntValue(mmtSlave1);
        Ui->FOBDConfig_1_EE_isSlaveListenMode->SetEnabled(true);
    });
    auto* box = On<QCheckBox>(Trouble->PnlPage(), "ChBAutoReadErrors");
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(OrvexManager->GetThreadOptions().Contains(optOBDAutoReadErrors));
    EXPECT_EQ(
        Platform().Messages,
        QStringList{QStringLiteral("Unavailable with OBD MASTER-SLAVE.\r\n\r\n!!! READING AND CLEARING OBD "
                                   "TROUBLE CODES IS ONLY AVAILABLE IN MASTER GAS ECU !!!")});
    // A master in listen mode may read.
    Write([&] { tarvo->UIState()->FConfigMasterModeType->SetIntValue(mmtMaster1); });
    // Only the master mode changed, and no pass ran. The click's check therefore reads the
    // variables directly, and with listen mode still on, a master is accepted.
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(OrvexManager->GetThreadOptions().Contains(optOBDAutoReadErrors));
}

TEST_F(ObdPages, FuelTrimSettingsSignalWhatIsNotStandard) {
    QWidget* page = Config->PnlPage();
    auto* typePanel = On<QWidget>(page, "PnlOBDCorrectionsType");
    auto* invertedPanel = On<QWidget>(page, "PnlOBDCorrectionsInverted");
    const QColor orange(0xFF, 0x80, 0x00);
    // Orange counts only when the panel fills its background. A palette colour alone would not be
    // painted.
    const auto orangeNow = [&](QWidget* Panel) {
        return Panel->autoFillBackground() && Panel->palette().color(Panel->backgroundRole()) == orange;
    };
    EXPECT_FALSE(orangeNow(typePanel));
    EXPECT_FALSE(orangeNow(invertedPanel));
    auto* button = On<TAdvGlowButton>(page, "GwBOBDCorrectionsType");
    TVirtualKey enter = VK_RETURN;
    // Enter on the glow button builds its drop-down menu. Popping it up and hiding it at once
    // mimics a user opening and closing it, before its actions are read.
    button->OnKeyDown(button, enter, {});
    QMenu* menu = button->DropDownMenu();
    ASSERT_NE(menu, nullptr);
    menu->popup(QPoint(0, 0));
    menu->hide();
    QStringList items;
    QAction* fiat = nullptr;
    for (QAction* item : menu->actions()) {
        items << item->text();
        if (item->text() == QStringLiteral("Fiat")) {
            fiat = item;
        }
    }
    // Exactly these three entries, in this order, with Fiat third.
    EXPECT_EQ(items, (QStringList{"Standard", "Divided by 4", "Fiat"}));
    ASSERT_NE(fiat, nullptr);
    fiat->trigger();
    Tick();
    // Choosing Fiat stores 3, and a non-standard type turns the type panel orange.
    EXPECT_EQ(Ui->FOBDCorrectionsType->IntValue(), 3);
    EXPECT_TRUE(orangeNow(typePanel));
    // Checking the inverted box sets its flag, and the inverted panel turns orange as well.
    QTest::mouseClick(On<QCheckBox>(page, "ChBOBDCorrectionsInverted"), Qt::LeftButton);
    Tick();
    EXPECT_TRUE(Ui->FOBDConfig_1_EE_isCorrectionsInverted->Enabled());
    EXPECT_TRUE(orangeNow(invertedPanel));
}

TEST_F(ObdPages, LiveDataBoxesOffLine) {
    QWidget* page = Live->PnlPage();
    auto* speed = On<QCheckBox>(page, "ChBOBDSpeed");
    // The allow flag is the variable the box reflects. It is set together with the PID's support
    // bit, then the speed reading is refreshed so its row updates on the pass.
    TBoolByteVariable* flag = Ui->FOBDAllowVariable[obdpid_readVehicleSpeed];
    Write([&] {
        Ui->FOBDPIDVariable[obdpid_readVehicleSpeed]->SetEnabled(true);
        flag->SetEnabled(true);
        Ui->FOBDSpeed->Refresh(true);
    });
    Tick();
    EXPECT_EQ(speed->checkState(), Qt::Checked);
    EXPECT_FALSE(speed->isEnabled());
    // The reason for the disabled state sits on a sibling label named after the box with the
    // suffix _DisabledHintLabel.
    auto* cover = On<QLabel>(speed->parentWidget(), "ChBOBDSpeed_DisabledHintLabel");
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->toolTip(), QStringLiteral("Device disconnected"));
    // A box the car does not support: grayed.
    EXPECT_EQ(On<QCheckBox>(page, "ChBOBDMAF")->checkState(), Qt::PartiallyChecked);

    // A click that may not be (OFF-LINE): the beep, the box back, the flag kept.
    speed->setChecked(false);
    EXPECT_EQ(Platform().Beeps, QStringList{QStringLiteral("ChBOBDAllowsClick")});
    EXPECT_EQ(speed->checkState(), Qt::Checked);
    EXPECT_TRUE(flag->Enabled());

    // A variable no row shows is a programming error.
    try {
        // ReadingUpdate with a variable that belongs to no row throws EProgrammingError. Its
        // message ends with "Unhandled " followed by the variable's name.
        Live->ReadingUpdate(TVariableChange{speed, Ui->FOBDnumberOfTroubleCodes});
        ADD_FAILURE() << "no exception";
    } catch (const EProgrammingError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith(QStringLiteral("Unhandled ") +
                                                         Ui->FOBDnumberOfTroubleCodes->Name()))
            << e.what();
    }
}

TEST_F(ObdPages, FuelLevelShowsTheFourthExtraPageAndKeepsTheAllowFlags) {
    QWidget* page = Live->PnlPage();
    auto* button = On<TAdvGlowButton>(page, "GwBOBDExtraLiveData");
    auto* book = On<TRWNotebook>(page, "NtBkOBDExtraLiveData");
    EXPECT_EQ(book->PageIndex(), 0);
    // Allow flags of three other readings, recorded before the switch and compared after it.
    const TOBDPID others[] = {obdpid_readFuelRailPressureDiesel, obdpid_readFuelPressure,
                              obdpid_readEthanolFuelPercent};
    std::vector<int> before;
    for (TOBDPID pid : others) {
        before.push_back(Ui->FOBDAllowVariable[pid]->IntValue());
    }
    TVirtualKey enter = VK_RETURN;
    button->OnKeyDown(button, enter, {});
    QMenu* menu = button->DropDownMenu();
    ASSERT_NE(menu, nullptr);
    menu->popup(QPoint(0, 0));
    menu->hide();
    QAction* level = nullptr;
    // findChildren searches every action object under the menu, not only its top-level entries.
    for (QAction* item : menu->findChildren<QAction*>()) {
        if (item->text() == QStringLiteral("Fuel level")) {
            level = item;
        }
    }
    ASSERT_NE(level, nullptr);
    level->trigger();
    Tick();
    // Fuel level is stored as 3, the notebook turns to page 3, and the button takes the entry's
    // caption.
    EXPECT_EQ(Ui->FOBDExtraLiveDataType->IntValue(), 3);
    EXPECT_EQ(book->PageIndex(), 3);
    EXPECT_EQ(button->Caption(), QStringLiteral("Fuel level"));
    std::vector<int> after;
    for (TOBDPID pid : others) {
        after.push_back(Ui->FOBDAllowVariable[pid]->IntValue());
    }
    EXPECT_EQ(after, before);
}

TEST_F(ObdPages, TheControllerHoldsTheBoxesOnlyWhileTheLiveDataPageLives) {
    // The controller's dictionary pointer is the live-data page's own. It maps UI variables to the
    // box bindings and is cleared when the page is destroyed.
    ASSERT_EQ(OrvexController->FAllowsBindings, &Live->AllowsBindings());
    const auto& bindings = *OrvexController->FAllowsBindings;
    ASSERT_TRUE(bindings.count(Ui->FOBDSpeed));
    EXPECT_EQ(bindings.at(Ui->FOBDSpeed)->Control(), On<QCheckBox>(Live->PnlPage(), "ChBOBDSpeed"));
    // Both UEGO variables share one box; the fuel status has none here.
    ASSERT_TRUE(bindings.count(Ui->FOBDLambdaUEGOCurrent1) &&
                bindings.count(Ui->FOBDLambdaUEGOCurrent1Ratio));
    EXPECT_EQ(bindings.at(Ui->FOBDLambdaUEGOCurrent1), bindings.at(Ui->FOBDLambdaUEGOCurrent1Ratio));
    EXPECT_FALSE(bindings.count(Ui->FOBDFuelSystemStatusB1));
    // 29 keys in all. The UEGO pair counts twice, as two keys pointing to one binding.
    EXPECT_EQ(bindings.size(), 29u);
    Live->deleteLater();
    // Deleted at once through DeferredDelete. TearDown then finds Live null through its QPointer
    // and skips it.
    QCoreApplication::sendPostedEvents(Live, QEvent::DeferredDelete);
    EXPECT_EQ(OrvexController->FAllowsBindings, nullptr);
}

}  // namespace
