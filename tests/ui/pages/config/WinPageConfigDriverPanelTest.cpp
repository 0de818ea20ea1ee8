// labels: ui
// The driver-panel configuration page over the program's real objects, OFF-LINE unless said:
// the model layouts, the display method, the sensor presets, the state-LED colour, dimming and
// buzzer read-outs, the debug controls, and on the RGB model the schema, outlines, malfunction,
// visualisation, the link of the level LEDs and the colour editing through the colour dialog.

#include "AdvMenus.h"
#include "ConfigPagesFixture.h"
#include "Platform.IniFiles.h"
#include "RwNotebook.h"
#include "Shape.h"
#include "Win.DlgColorSelect.h"
#include "Win.PageConfigDriverPanel.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Builds a fresh page over the program's real objects for each test, and deletes it together with
// any colour dialog in TearDown. Set writes a variable through Write and then calls Tick, so the
// page's handlers have reacted before the next check.
class DriverPanelPage : public ConfigPages {
protected:
    void SetUp() override {
        ConfigPages::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // Page is owned by the fixture; the stored-link test deletes it and creates it again.
        Page = TBaseView::Create<TPageConfigDriverPanel>();
        S = Tarvo->UIState();
        // Made after the program's start: its controls show the variables once, as at start.
        Binder->ForceBindingEvents(QString());
    }
    void TearDown() override {
        // TDlgColorSelect::Instance() is reached without going through the page. Any dialog a test
        // created is deleted here, so the next test cannot find it still open.
        if (TDlgColorSelect* dialog = TDlgColorSelect::Instance()) {
            delete dialog;
        }
        delete Page;
        ConfigPages::TearDown();
    }
    template <class T>
    T* Get(const char* Name) {
        // A missing name records a failure but still returns nullptr. The test goes on, and later
        // uses of the null pointer will fail.
        T* found = Page->PnlPage()->findChild<T*>(QLatin1String(Name));
        EXPECT_NE(found, nullptr) << Name;
        return found;
    }
    void Set(TVariable* V, int Value) {
        Write([&] { V->SetIntValue(Value); });
        Tick();
    }
    // The four gas-level thresholds, 0 to 3, in the order the preset checks list them.
    std::array<int, 4> Thresholds() {
        return {S->FPanelLedThreshold0->IntValue(), S->FPanelLedThreshold1->IntValue(),
                S->FPanelLedThreshold2->IntValue(), S->FPanelLedThreshold3->IntValue()};
    }
    // The four level LED colours, G1 to G4, without the reserve LED.
    std::array<int, 4> Levels() {
        return {S->FPanelRgbLedLevelG1->IntValue(), S->FPanelRgbLedLevelG2->IntValue(),
                S->FPanelRgbLedLevelG3->IntValue(), S->FPanelRgbLedLevelG4->IntValue()};
    }

    TPageConfigDriverPanel* Page = nullptr;
    TUIStateTarvo* S = nullptr;
};

// One row per model number. For example, type 4 shows ".Ulvo7rgb" with buzzer page ".Ulvo6Ulvo7",
// dimming and the RGB tab. Type 7 has no layout, so both notebooks show ".Unknown" and both labels
// read "Unknown (7)".
TEST_F(DriverPanelPage, EachModelPicksItsPagesDimmingAndRgbOptions) {
    struct Case {
        int Type;
        const char* PanelPage;
        const char* BuzzerPage;
        bool Dimming;
        bool Rgb;
        const char* Unknown;
    };
    const Case cases[] = {
        {0, ".Unknown", ".Unknown", false, false, ""},
        {1, ".Ulvo4", ".Ulvo4Ulvo5", false, false, ""},
        {2, ".Ulvo5", ".Ulvo4Ulvo5", false, false, ""},
        {3, "..Ulvo6", ".Ulvo6Ulvo7", true, false, ""},
        {4, ".Ulvo7rgb", ".Ulvo6Ulvo7", true, true, ""},
        {5, "..Ulvo7wrls", ".Ulvo6Ulvo7", true, true, ""},
        {7, ".Unknown", ".Unknown", false, false, "Unknown (7)"},
    };
    auto* panel = Get<TRWNotebook>("NtBPanelConf");
    auto* buzzer = Get<TRWNotebook>("NtBBuzzerConf");
    auto* options = Get<QTabWidget>("GrBPanelConfOptions");
    for (const Case& c : cases) {
        Set(S->FDriverPanelType, c.Type);
        EXPECT_EQ(panel->ActivePage(), c.PanelPage) << c.Type;
        EXPECT_EQ(buzzer->ActivePage(), c.BuzzerPage) << c.Type;
        // Checks the hidden flag rather than isVisible, because the page's window is not shown and
        // isVisible would be false for every control.
        EXPECT_EQ(!Get<QWidget>("PnlDimmingScale")->isHidden(), c.Dimming) << c.Type;
        EXPECT_EQ(options->isTabVisible(1), c.Rgb) << c.Type;
        // The unknown-model captions are checked only for rows that give one.
        if (*c.Unknown) {
            EXPECT_EQ(Get<QLabel>("LblDriverPanelTypeUnknownValue")->text(), c.Unknown);
            EXPECT_EQ(Get<QLabel>("LblBuzzerTypeUnknownValue")->text(), c.Unknown);
        }
    }
}

// "4 levels" is method 3 and shows the ".4Levels" page; "Red and green" is method 2 and shows
// ".Default". The fourth threshold, set to 77 beforehand, keeps that value across both choices.
TEST_F(DriverPanelPage, FourLevelsShowsThreeThresholdsAndKeepsTheFourth) {
    Set(S->FDriverPanelType, DPT_Ulvo4);
    Set(S->FPanelLedThreshold3, 77);
    QAction* fourLevels = ItemByText(Get<TAdvGlowButton>("Ulvo4GwBlGasLevelDisplaySchema"), "4 levels");
    ASSERT_NE(fourLevels, nullptr);
    fourLevels->trigger();
    Tick();
    EXPECT_EQ(S->FPanelLowGasLevelIndicMethod->IntValue(), 3);
    EXPECT_EQ(Get<TRWNotebook>("NtBUlvo4LedStateThresholds")->ActivePage(), ".4Levels");
    EXPECT_EQ(S->FPanelLedThreshold3->IntValue(), 77);
    ItemByText(Get<TAdvGlowButton>("Ulvo4GwBlGasLevelDisplaySchema"), "Red and green")->trigger();
    Tick();
    EXPECT_EQ(S->FPanelLowGasLevelIndicMethod->IntValue(), 2);
    EXPECT_EQ(Get<TRWNotebook>("NtBUlvo4LedStateThresholds")->ActivePage(), ".Default");
}

TEST_F(DriverPanelPage, SensorPresetsSetTheThresholdsOnceAndOtherSensorsTheDefaults) {
    auto* sensor = Get<TAdvGlowButton>("GwBConfGasLevelSensor");
    const auto choose = [&](int Sensor) {
        QAction* item = Item(sensor, Sensor);
        ASSERT_NE(item, nullptr) << Sensor;
        item->trigger();
        Tick();
    };
    choose(GLS_0_90);
    EXPECT_EQ(Thresholds(), (std::array<int, 4>{21, 47, 61, 72}));
    EXPECT_EQ(S->FConfigGasLevelSensor->IntValue(), GLS_0_90);
    // An edited threshold survives choosing the same sensor again.
    Set(S->FPanelLedThreshold0, 30);
    // Choosing the sensor that is already chosen leaves the thresholds alone, so the edited 30
    // stays.
    choose(GLS_0_90);
    EXPECT_EQ(Thresholds(), (std::array<int, 4>{30, 47, 61, 72}));
    // A different sensor loads its own preset: 51, 102, 153, 204 here, and the descending 190,
    // 143, 92, 40 for GLS_AEB_1050.
    choose(GLS_AC_WPGH1);
    EXPECT_EQ(Thresholds(), (std::array<int, 4>{51, 102, 153, 204}));
    choose(GLS_AEB_1050);
    EXPECT_EQ(Thresholds(), (std::array<int, 4>{190, 143, 92, 40}));
    // The track bars follow.
    EXPECT_EQ(Get<QSlider>("Ulvo5TrBLedThreshold3")->value(), 40);
}

TEST_F(DriverPanelPage, StateColourTurnOffEmptiesTheButtonsAndTheShapesChooseTheColour) {
    Set(S->FDriverPanelType, DPT_Ulvo4);
    auto* square = Get<TAdvGlowButton>("Ulvo4GwBLedStateColor");
    auto* round = Get<TAdvGlowButton>("Ulvo5GwBLedStateColor");
    // Colour 1 reads RED on the square button and ORANGE on the round one, and colour 0 reads BLUE
    // and WHITE.
    Set(S->FOptionPanelLedStateColorDisabled, 0);
    Set(S->FOptionPanelLedStateColor, 1);
    EXPECT_EQ(square->Caption(), "RED");
    EXPECT_EQ(round->Caption(), "ORANGE");
    EXPECT_FALSE(Get<TShape>("ShpLedStateRed")->isHidden());
    EXPECT_TRUE(Get<TShape>("ShpLedStateBlue")->isHidden());
    Set(S->FOptionPanelLedStateColor, 0);
    EXPECT_EQ(square->Caption(), "BLUE");
    EXPECT_EQ(round->Caption(), "WHITE");

    // "Turn off" by the box.
    QTest::mouseClick(Get<QCheckBox>("Ulvo4ChBLedStateColorDisabled"), Qt::LeftButton);
    Tick();
    EXPECT_EQ(S->FOptionPanelLedStateColorDisabled->IntValue(), 1);
    EXPECT_TRUE(square->Caption().isEmpty());
    EXPECT_FALSE(square->isEnabled());
    EXPECT_FALSE(round->isEnabled());
    EXPECT_TRUE(Get<QCheckBox>("Ulvo5ChBLedStateColorDisabled")->isChecked());
    for (const char* name : {"ShpLedStateBlue", "ShpLedStateRed", "ShpLedStateWhite", "ShpLedStateOrange"}) {
        EXPECT_TRUE(Get<TShape>(name)->isHidden()) << name;
    }

    // The popup is rebuilt with the current colour checked; its choice and the shapes set the option.
    Set(S->FOptionPanelLedStateColorDisabled, 0);
    // Called directly on the button's drop-down menu to rebuild its items. With colour 0 current,
    // item 1 is checked and item 0 is RED.
    Page->PopMnLedStateColorPopup(qobject_cast<TAdvPopupMenu*>(square->DropDownMenu()));
    const QList<QAction*> items = square->DropDownMenu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "RED");
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_TRUE(items[1]->isChecked());
    items[0]->trigger();
    EXPECT_EQ(S->FOptionPanelLedStateColor->IntValue(), 1);
    // A press on either shape of a colour, the empty or the filled one, sets the option to that
    // colour.
    QTest::mousePress(Get<TShape>("ShpLedStateBlueEmpty"), Qt::LeftButton);
    EXPECT_EQ(S->FOptionPanelLedStateColor->IntValue(), 0);
    QTest::mousePress(Get<TShape>("ShpLedStateOrange"), Qt::LeftButton);
    EXPECT_EQ(S->FOptionPanelLedStateColor->IntValue(), 1);
}

TEST_F(DriverPanelPage, DimmingIsNegatedTheModeFrameLightsAndTheFrequencyIsInKilohertz) {
    Set(S->FDriverPanelType, DPT_Ulvo7rgb);
    Set(S->FPanelRgbDarkScale, 50);
    // The label shows the dark scale negated, so 50 reads "-50", while the track bar keeps 50.
    EXPECT_EQ(Get<QLabel>("PnlDarkScale")->text(), "-50");
    EXPECT_EQ(Get<QSlider>("TrBDarkScale")->value(), 50);
    Set(S->FPanelDarkAtdValue, 100);
    // With the light level 120 above the threshold 100, the dark mode frame lights green. At 100,
    // equal to the threshold, the bright frame lights instead.
    Set(S->FRealLightLevelSensor, 120);
    const auto background = [this](const char* Name) {
        QWidget* frame = Get<QWidget>(Name);
        return frame->palette().color(frame->backgroundRole());
    };
    EXPECT_EQ(background("PnlDarkScaleMode"), QColor(0, 0x80, 0));
    EXPECT_NE(background("PnlBrightScaleMode"), QColor(0, 0x80, 0));
    Set(S->FRealLightLevelSensor, 100);
    EXPECT_EQ(background("PnlBrightScaleMode"), QColor(0, 0x80, 0));
    EXPECT_NE(background("PnlDarkScaleMode"), QColor(0, 0x80, 0));

    Write([&] { S->FPanelRgbBuzzerFreq->SetDoubleValue(2800); });
    Tick();
    // A frequency of 2800 shows in kilohertz with one decimal: "2.8 kHz".
    EXPECT_EQ(Get<TAdvGlowButton>("GwBBuzzerFrequency")->Caption(), "2.8 kHz");
    // A user's move of the dimming bar writes the variable.
    Get<QSlider>("TrBBrightScale")->setValue(12);
    EXPECT_EQ(S->FPanelRgbBrightScale->IntValue(), 12);
}

TEST_F(DriverPanelPage, LightPicturesBuzzerWarnedOptionsAndPictureButtonsAreWired) {
    Set(S->FDriverPanelType, DPT_Ulvo7rgb);
    // The light level's pictures step the threshold within the track bar's limits 1 and 255.
    const auto press = [this](const char* Name) {
        QTest::mouseClick(Get<QWidget>(Name), Qt::LeftButton);
        return S->FPanelDarkAtdValue->IntValue();
    };
    Set(S->FPanelDarkAtdValue, 2);
    // From 2, one step reaches the limit 1 and a further press stays at 1. From 254, the high
    // picture stops at 255 in the same way.
    EXPECT_EQ(press("SelImgAtdLevLow"), 1);
    EXPECT_EQ(press("SelImgAtdLevLow"), 1);
    Set(S->FPanelDarkAtdValue, 254);
    EXPECT_EQ(press("SelImgAtdLevHigh"), 255);
    EXPECT_EQ(press("SelImgAtdLevHigh"), 255);

    Get<QSlider>("TrBBuzzerVolume")->setValue(7);
    EXPECT_EQ(S->FPanelBuzzerVolume->IntValue(), 7);
    Set(S->FPanelRgbBuzzerPwm, 64);
    // Only the start is compared, as the label may carry more text after the number.
    EXPECT_TRUE(Get<QLabel>("PnlBuzzerPwmValue")->text().startsWith("64"))
        << Get<QLabel>("PnlBuzzerPwmValue")->text().toStdString();

    // Switching the sounds off is to be told to the driver; the frame stays orange while off.
    const auto background = [this](const char* Name) {
        QWidget* frame = Get<QWidget>(Name);
        return frame->palette().color(frame->backgroundRole());
    };
    Set(S->FOptionPanelBuzzerEnabled, 1);
    // With the buzzer enabled the frame is not orange. The click turns the buzzer off, asks
    // exactly one question about DISABLING, and leaves the frame orange.
    EXPECT_NE(background("PnlBuzzerEnabled"), QColor(0xFF, 0x80, 0x00));
    Questions.clear();
    QTest::mouseClick(Get<QCheckBox>("ChBBuzzerEnabled"), Qt::LeftButton);
    Tick();
    EXPECT_EQ(S->FOptionPanelBuzzerEnabled->IntValue(), 0);
    ASSERT_EQ(Questions.size(), 1);
    EXPECT_TRUE(Questions[0].contains("Please remember to inform car driver about DISABLING this option."))
        << Questions[0].toStdString();
    EXPECT_EQ(background("PnlBuzzerEnabled"), QColor(0xFF, 0x80, 0x00));
    // Hiding the switch to petrol is told when switched on.
    Set(S->FOptionPanelHideSwitchingToPetrol, 0);
    Questions.clear();
    QTest::mouseClick(Get<QCheckBox>("ChBHideSwitchingToPetrol"), Qt::LeftButton);
    Tick();
    ASSERT_EQ(Questions.size(), 1);
    EXPECT_TRUE(Questions[0].contains("Please remember to inform car driver about ENABLING this option."));
    EXPECT_EQ(background("PnlHideSwitchToPetrol"), QColor(0xFF, 0x80, 0x00));

    // The model's picture: a second press closes it.
    auto* picture = Get<QToolButton>("SpBConfPhotoDriverPanel");
    QTest::mouseClick(picture, Qt::LeftButton);
    ASSERT_NE(TDlgPicture::Instance(), nullptr);
    EXPECT_TRUE(TDlgPicture::Instance()->isVisible());
    QTest::mouseClick(picture, Qt::LeftButton);
    // Passes whether the second press hid the picture dialog or deleted it.
    EXPECT_FALSE(TDlgPicture::Instance() && TDlgPicture::Instance()->isVisible());
}

TEST_F(DriverPanelPage, DebugControlsShowOnlyWithTheDebugFlag) {
    EXPECT_TRUE(Get<QWidget>("PnlDebugIndicators")->isHidden());
    EXPECT_TRUE(Get<QWidget>("PnlLinDebug")->isHidden());
    Tarvo->SetDebug(true);
    // The debug flag takes effect when UpdateGUIToHardware runs, so it is called after each change
    // of the flag.
    Page->UpdateGUIToHardware();
    EXPECT_FALSE(Get<QWidget>("PnlDebugIndicators")->isHidden());
    EXPECT_FALSE(Get<QWidget>("PnlLinDebug")->isHidden());
    Tarvo->SetDebug(false);
    Page->UpdateGUIToHardware();
    EXPECT_TRUE(Get<QWidget>("PnlDebugIndicators")->isHidden());
}

TEST_F(DriverPanelPage, FixedSchemasOutlineFromTheBorderColoursAndTheUserSchemaFromItsOwn) {
    Set(S->FDriverPanelType, DPT_Ulvo7rgb);
    Write([&] {
        S->FPanelRgbLedLevelR->SetIntValue(0x0000AA);
        S->FPanelRgbLedLevelG2->SetIntValue(0x00BB00);
        S->FPanelRgbLedState->SetIntValue(0xCC0000);
    });
    // "Ulvo4: square + RED": the module works out the border colours of the schema.
    Set(S->FPanelRgbColorSchema, 3);
    Page->UpdateCyclicValues();
    EXPECT_TRUE(Get<QLabel>("Ulvo7RgbLblLedStateThreshold2")->isHidden());
    EXPECT_TRUE(Get<QToolButton>("Ulvo7RgbSpBSelectAllLevelLeds")->isHidden());
    const int borderG0 = S->FBorderPanelRgbLedLevelG[0]->IntValue();
    const int borderG2 = S->FBorderPanelRgbLedLevelG[2]->IntValue();
    const int borderState = S->FBorderPanelRgbLedState->IntValue();
    // These make sure a border colour differs from the stored colour, so the pen checks below can
    // tell which of the two was used.
    ASSERT_NE(borderG0, 0x0000AA);
    ASSERT_NE(borderG2, 0x00BB00);
    ASSERT_NE(borderState, 0xCC0000);
    EXPECT_EQ(Get<TShape>("Ulvo7RgbShpLedStateThreshold0")->PenColor(), borderG0);
    EXPECT_EQ(Get<TShape>("Ulvo7RgbShpLedStateThreshold2Empty")->PenColor(), borderG2);
    EXPECT_EQ(Get<TShape>("Ulvo7RgbShpLedStateColor")->PenColor(), borderState);

    // The user schema shows the label and the link button again. After UpdateCyclicValues, the
    // pens take the stored colours 0x0000AA, 0x00BB00 and 0xCC0000.
    Set(S->FPanelRgbColorSchema, 1);
    EXPECT_FALSE(Get<QLabel>("Ulvo7RgbLblLedStateThreshold2")->isHidden());
    EXPECT_FALSE(Get<QLabel>("Ulvo7RgbLblLedSwitchColor")->isHidden());
    EXPECT_FALSE(Get<QToolButton>("Ulvo7RgbSpBSelectAllLevelLeds")->isHidden());
    Page->UpdateCyclicValues();
    EXPECT_EQ(Get<TShape>("Ulvo7RgbShpLedStateThreshold0")->PenColor(), 0x0000AA);
    EXPECT_EQ(Get<TShape>("Ulvo7RgbShpLedStateThreshold2Empty")->PenColor(), 0x00BB00);
    EXPECT_EQ(Get<TShape>("Ulvo7RgbShpLedStateColor")->PenColor(), 0xCC0000);
}

TEST_F(DriverPanelPage, FullColorsDisablesTheReserveOptionsAndThePicturesChooseTheVisualisation) {
    Set(S->FDriverPanelType, DPT_Ulvo7rgb);
    Set(S->FPanelRgbLevelDisplaySchema, 1);
    EXPECT_TRUE(Get<QCheckBox>("ChBPanelLedRAlwaysOn")->isEnabled());
    EXPECT_TRUE(Get<QRadioButton>("RdBLevelDisplaySchemaStd")->isChecked());
    QTest::mouseClick(Get<QWidget>("SelImgLevelDisplaySchemaFull"), Qt::LeftButton);
    Tick();
    // The full-colour picture selects visualisation 2, which disables both reserve-LED options and
    // checks only the Full radio button.
    EXPECT_EQ(S->FPanelRgbLevelDisplaySchema->IntValue(), 2);
    EXPECT_FALSE(Get<QCheckBox>("ChBPanelLedRAlwaysOn")->isEnabled());
    EXPECT_FALSE(Get<QCheckBox>("ChBPanelLedRuseG1color")->isEnabled());
    EXPECT_TRUE(Get<QRadioButton>("RdBLevelDisplaySchemaFull")->isChecked());
    EXPECT_FALSE(Get<QRadioButton>("RdBLevelDisplaySchemaStd")->isChecked());
    // A visualisation value outside the known ones leaves none of the three radio buttons checked.
    Set(S->FPanelRgbLevelDisplaySchema, 9);
    for (const char* name :
         {"RdBLevelDisplaySchemaStd", "RdBLevelDisplaySchemaFull", "RdBLevelDisplaySchemaLine"}) {
        EXPECT_FALSE(Get<QRadioButton>(name)->isChecked()) << name;
    }
}

TEST_F(DriverPanelPage, LinkingAsksOnlyForDifferentColoursAndCancelChangesNothing) {
    Set(S->FDriverPanelType, DPT_Ulvo7rgb);
    Set(S->FPanelRgbColorSchema, 1);
    auto* link = Get<QToolButton>("Ulvo7RgbSpBSelectAllLevelLeds");
    Write([&] {
        for (TVariable* v : {S->FPanelRgbLedLevelG1, S->FPanelRgbLedLevelG2, S->FPanelRgbLedLevelG3,
                             S->FPanelRgbLedLevelG4}) {
            v->SetIntValue(0x00FF00);
        }
    });
    // With all four levels equal, the link toggles on and off without asking, and each click
    // stores the preference.
    link->click();
    EXPECT_TRUE(Questions.isEmpty()) << Questions.join('|').toStdString();
    EXPECT_TRUE(Config->Preferences()->SelectAllLevelLeds());
    link->click();
    EXPECT_FALSE(Config->Preferences()->SelectAllLevelLeds());

    Write([&] { S->FPanelRgbLedLevelG2->SetIntValue(0x0000FF); });
    // Once one level differs, turning the link on asks first. Cancel leaves the link unchecked,
    // the preference off, and the four colours as they were.
    AnswerWith = QStringLiteral("Cancel");
    link->click();
    ASSERT_EQ(Questions.size(), 1);
    EXPECT_TRUE(
        Questions[0].contains("Activate quick color selection for all gas level LEDs?\r\n\r\n"
                              "(this will overwrite currently selected colors)"))
        << Questions[0].toStdString();
    EXPECT_FALSE(link->isChecked());
    EXPECT_FALSE(Config->Preferences()->SelectAllLevelLeds());
    EXPECT_EQ(Levels(), (std::array<int, 4>{0x00FF00, 0x0000FF, 0x00FF00, 0x00FF00}));

    // OK copies level 4's 0x00FF00 over level 2's 0x0000FF and stores the link.
    AnswerWith = QStringLiteral("OK");
    link->click();
    EXPECT_TRUE(link->isChecked());
    EXPECT_TRUE(Config->Preferences()->SelectAllLevelLeds());
    EXPECT_EQ(Levels(), (std::array<int, 4>{0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00}));
    // Kept in the program's INI file for the next start.
    ASSERT_FALSE(Config->IniFilePath().isEmpty());
    EXPECT_EQ(TMemIniFile(Config->IniFilePath()).ReadString("Preferences", "SelectAllLevelLeds", QString()),
              "1");
}

TEST_F(DriverPanelPage, AStoredLinkCopiesLevelFourAtCreationOnlyInTheUserSchema) {
    struct Case {
        int Schema;
        std::array<int, 4> Levels;
    };
    // With the link stored, creating the page copies level 4 (0x44) to all levels in schema 1.
    // Schema 3 keeps 0x11 to 0x44 unchanged. Neither case asks a question.
    for (const Case& c : {Case{1, {0x44, 0x44, 0x44, 0x44}}, Case{3, {0x11, 0x22, 0x33, 0x44}}}) {
        SCOPED_TRACE(c.Schema);
        Set(S->FDriverPanelType, DPT_Ulvo7rgb);
        Set(S->FPanelRgbColorSchema, c.Schema);
        Write([&] {
            S->FPanelRgbLedLevelG1->SetIntValue(0x11);
            S->FPanelRgbLedLevelG2->SetIntValue(0x22);
            S->FPanelRgbLedLevelG3->SetIntValue(0x33);
            S->FPanelRgbLedLevelG4->SetIntValue(0x44);
        });
        // The page as the next start makes it, with the link stored by the last run.
        delete Page;
        Config->Preferences()->StoreSelectAllLevelLeds(true);
        Page = TBaseView::Create<TPageConfigDriverPanel>();
        Binder->ForceBindingEvents(QString());
        Tick();
        EXPECT_TRUE(Get<QToolButton>("Ulvo7RgbSpBSelectAllLevelLeds")->isChecked());
        EXPECT_EQ(Levels(), c.Levels);
        EXPECT_TRUE(Questions.isEmpty()) << Questions.join('|').toStdString();
    }
}

TEST_F(DriverPanelPage, ALinkedEditWritesLevelFourFirstThenThreeTwoOneAndTheReserveNeverCopies) {
    Set(S->FDriverPanelType, DPT_Ulvo7rgb);
    Set(S->FPanelRgbColorSchema, 1);
    Config->Preferences()->StoreSelectAllLevelLeds(true);
    std::vector<QString> order;
    std::vector<std::pair<TVariable*, TVariableReasonEvent>> saved;
    for (TVariable* v : {S->FPanelRgbLedLevelG1, S->FPanelRgbLedLevelG2, S->FPanelRgbLedLevelG3,
                         S->FPanelRgbLedLevelG4, S->FPanelRgbLedLevelR}) {
        saved.emplace_back(v, v->OnChange());
        // Each wrapper records the variable's name and value in hex, then calls the earlier
        // handler so the page still reacts to the change.
        v->SetOnChange([&order, v, before = v->OnChange()](TVariable* Var, TVariableReasonChange Reason) {
            order.push_back(v->Name() + QLatin1Char('=') + QString::number(v->IntValue(), 16));
            if (before) {
                before(Var, Reason);
            }
        });
    }
    // LED 2, RED, OK.
    QTimer::singleShot(0, [] {
        TDlgColorSelect* dialog = TDlgColorSelect::Instance();
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->findChild<QWidget*>(QStringLiteral("AdvSmoothButton1")), Qt::LeftButton);
        dialog->accept();
    });
    order.clear();
    Page->Ulvo7RgbLblLedStateThresholdClick(2);
    // The wrappers capture order by reference, so the earlier handlers are put back before
    // anything else changes these variables.
    for (auto& [v, handler] : saved) {
        v->SetOnChange(handler);
    }
    // The last four writes are the copy after OK, level 4 first.
    ASSERT_GE(order.size(), 4u);
    // Only the last four writes are compared, since the live preview inside the dialog adds writes
    // before the copy.
    const std::vector<QString> last(order.end() - 4, order.end());
    EXPECT_EQ(last, (std::vector<QString>{"PanelRgbLedLevelG4=ff", "PanelRgbLedLevelG3=ff",
                                          "PanelRgbLedLevelG2=ff", "PanelRgbLedLevelG1=ff"}));
    EXPECT_EQ(Levels(), (std::array<int, 4>{0xFF, 0xFF, 0xFF, 0xFF}));
    // The reserve LED edits itself alone.
    QTimer::singleShot(0, [] {
        TDlgColorSelect* dialog = TDlgColorSelect::Instance();
        QTest::mouseClick(dialog->findChild<QWidget*>(QStringLiteral("AdvSmoothButton9")), Qt::LeftButton);
        dialog->accept();
    });
    Page->Ulvo7RgbLblLedStateThresholdClick(0);
    EXPECT_EQ(S->FPanelRgbLedLevelR->IntValue(), 0xFF0000);
    EXPECT_EQ(Levels(), (std::array<int, 4>{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(DriverPanelPage, AMalfunctionLocksTheColoursAndCancelsAnOpenColourDialog) {
    Set(S->FDriverPanelType, DPT_Ulvo7rgb);
    Set(S->FPanelRgbColorSchema, 1);
    Set(S->FRealMalfunction, 0);
    Write([&] { S->FPanelRgbLedState->SetIntValue(0x123456); });
    int duringDialog = -1;
    bool closedByMalfunction = false;
    // AdvSmoothButton5 shows 0x00FF00 on the state LED while the dialog is open. Then the
    // malfunction is raised and UpdateCyclicValues runs, which is expected to close the dialog.
    QTimer::singleShot(0, [&] {
        TDlgColorSelect* dialog = TDlgColorSelect::Instance();
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->findChild<QWidget*>(QStringLiteral("AdvSmoothButton5")), Qt::LeftButton);
        duringDialog = S->FPanelRgbLedState->IntValue();
        Set(S->FRealMalfunction, 1);
        Page->UpdateCyclicValues();
        closedByMalfunction = !dialog->isVisible();
        // The dialog is accepted here only if it is still open, so a failing check cannot leave
        // the test stuck inside the dialog's loop.
        if (!closedByMalfunction) {
            dialog->accept();
        }
    });
    Page->Ulvo7RgbLblLedStateColorClick();
    EXPECT_EQ(duringDialog, 0x00FF00);
    EXPECT_TRUE(closedByMalfunction);
    // Closing the dialog because of the malfunction acts like Cancel: the colour returns to
    // 0x123456.
    EXPECT_EQ(S->FPanelRgbLedState->IntValue(), 0x123456);
    EXPECT_TRUE(Get<QLabel>("Ulvo7RgbLblLedStateColor")->isHidden());
    EXPECT_FALSE(Get<QLabel>("Ulvo7RgbLblMalfunction")->isHidden());
    EXPECT_FALSE(Get<TAdvGlowButton>("Ulvo7RgbGwBColorSchema")->isEnabled());
    EXPECT_FALSE(Get<QPushButton>("Ulvo7RgbBtnTestLedBright")->isEnabled());
    EXPECT_FALSE(Get<QPushButton>("Ulvo7RgbBtnTestLedDark")->isEnabled());
    EXPECT_FALSE(Get<QPushButton>("Ulvo7RgbBtnSetAutoCalibrationMode")->isEnabled());
    Set(S->FRealMalfunction, 0);
    EXPECT_TRUE(Get<QLabel>("Ulvo7RgbLblMalfunction")->isHidden());
    EXPECT_TRUE(Get<QPushButton>("Ulvo7RgbBtnTestLedDark")->isEnabled());
}

TEST_F(DriverPanelPage, AStartedLedTestHandsTheFocusToTheOtherTest) {
    Set(S->FDriverPanelType, DPT_Ulvo7rgb);
    Set(S->FRealMalfunction, 0);
    auto* bright = Get<QPushButton>("Ulvo7RgbBtnTestLedBright");
    auto* dark = Get<QPushButton>("Ulvo7RgbBtnTestLedDark");
    QWidget* window = Page->PnlView()->window();
    // The window is shown and activated because keyboard focus can move only inside an active
    // window.
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    bright->setFocus();
    ASSERT_TRUE(bright->hasFocus());
    // While the bright test runs, its button is disabled and focus passes to the dark test's
    // button. Both buttons are enabled again once the test ends.
    Set(S->FRealPanelRgbDiodesTestBright, 1);
    EXPECT_FALSE(bright->isEnabled());
    EXPECT_TRUE(dark->isEnabled());
    EXPECT_TRUE(dark->hasFocus());
    Set(S->FRealPanelRgbDiodesTestBright, 0);
    EXPECT_TRUE(bright->isEnabled());
    EXPECT_TRUE(dark->isEnabled());
}

TEST_F(DriverPanelPage, OffLineATurnedOffStateLedIsHidden) {
    Set(S->FDriverPanelType, DPT_Ulvo7rgb);
    ASSERT_TRUE(OrvexManager->IsOffLineModeActive());
    Set(S->FOptionPanelLedStateColorDisabled, 0);
    EXPECT_FALSE(Get<TShape>("Ulvo7RgbShpLedStateColor")->isHidden());
    // Off line, a turned-off state LED stays hidden even during a malfunction. In the connected
    // test, by contrast, its shape shows during a malfunction.
    Set(S->FOptionPanelLedStateColorDisabled, 1);
    Set(S->FRealMalfunction, 1);
    EXPECT_TRUE(Get<TShape>("Ulvo7RgbShpLedStateColor")->isHidden());
}

}  // namespace
