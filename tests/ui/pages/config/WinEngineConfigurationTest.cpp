// labels: e2e
// The configuration engine and its six pages over the program's real objects (start-up data
// modules, event engine, main form), OFF-LINE: picture names and the picture window (its picture
// growing with it, Esc closing it), every
// declaration and handler finding its page control, the RPM notebook, the restricted options, the
// shared gas-injector choice, sensor choices written without a question, the predefined-settings
// lock and the page colours; connected to a controller whose main module is version 1: sensor
// choices its firmware cannot handle offer the update and write nothing, and a refused cylinder
// question keeps the count.

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvKeys.h"
#include "App.Custom.h"
#include "App.Preferences.h"
#include "App.Startup.h"
#include "App.Styles.h"
#include "ConfigPagesFixture.h"
#include "Lib.Binder.h"
#include "Lib.EventEngine.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.Variables.h"
#include "Modules.DI.Module.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Module.h"
#include "Platform.SerialPorts.h"
#include "RwNotebook.h"
#include "SimDi.h"
#include "SimEmul.h"
#include "SimObd.h"
#include "SimTarvo.h"
#include "SimulatedController.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.DlgPicture.h"
#include "Win.EngineConfiguration.h"
#include "Win.FormMain.h"
#include "Win.PageConfigAdvanced.h"
#include "Win.PageConfigAutoReturn.h"
#include "Win.PageConfigBasic.h"
#include "Win.PageConfigExtended.h"
#include "Win.PageConfigInjectors.h"
#include "Win.PageConfigSwitching.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace {

using namespace std::chrono_literals;

TEST(PictureNames, FiveSinglePassesTurnTheNameIntoTheFileName) {
    struct TCase {
        const char* Name;
        const char* File;
    };
    const TCase cases[] = {
        {"A: B", "_A_B.jpg"},      // ":" then the double blank
        {"A : B", "_A__B.jpg"},    // three blanks: one pass leaves two
        {"A, B/C", "_A_B_C.jpg"},  // "," and "/" each a blank, then the double blank
        {"Valtek 34 3ohm", "_Valtek_34_3ohm.jpg"},
        {"NO", "_NO.jpg"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ("_" + PictureFileNamePart(QString::fromLatin1(c.Name)) + ".jpg",
                  QString::fromLatin1(c.File))
            << c.Name;
    }
}

TEST_F(ConfigPages, EveryDeclarationAndHandlerFindsAPageControlOfItsNameAndClass) {
    const auto onSomePage = [this](const QString& Name, const QString& Class) {
        for (TEngineDrivenPage* page : Pages) {
            for (QObject* control : page->PnlView()->findChildren<QObject*>(Name)) {
                if (QLatin1String(control->metaObject()->className()) == Class) {
                    return true;
                }
            }
        }
        return false;
    };
    ASSERT_GT(Events->Bindings().size(), 60u);
    for (const auto& binding : Events->Bindings()) {
        EXPECT_TRUE(onSomePage(binding->FControlName, binding->FControlClass))
            << binding->FControlName.toStdString() << ": " << binding->FControlClass.toStdString();
    }
    for (const auto& event : Events->Events()) {
        QObject* component = Engine->findChild<QObject*>(event->FComponentName);
        ASSERT_NE(component, nullptr) << event->FComponentName.toStdString();
        EXPECT_TRUE(onSomePage(event->FComponentName, QLatin1String(component->metaObject()->className())))
            << event->FComponentName.toStdString();
    }
}

TEST_F(ConfigPages, TheRpmSourceChoosesTheNotebookPage) {
    struct TCase {
        int Source;
        int Page;
    };
    // 2 RPM signal: ignition system; 4 camshaft; every other value the divider.
    const TCase cases[] = {{2, 1}, {3, 0}, {4, 2}, {1, 0}, {0, 0}};
    auto* notebook = On<TRWNotebook>(Basic, "NtBRpmConfiguration");
    ASSERT_NE(notebook, nullptr);
    for (const TCase& c : cases) {
        Write([&] { Tarvo->UIState()->FConfigRpmSource->SetIntValue(c.Source); });
        Tick();
        EXPECT_EQ(notebook->PageIndex(), c.Page) << "source " << c.Source;
    }
}

TEST_F(ConfigPages, ARestrictedOptionShowsTheFuchsiaBoxAndYesSwitchesItOff) {
    auto* box = On<TAdvGroupBox>(Basic, "GrBHybridOfficial");
    auto* label = On<QLabel>(Basic, "LblHybridOfficial");
    ASSERT_TRUE(box && label);
    TBoolByteVariable* hybrid = Obd->UIState()->FOBDEngineHybrid;
    Write([&] { hybrid->SetEnabled(true); });
    Tick();
    EXPECT_FALSE(box->isHidden());
    EXPECT_EQ(box->BorderStyle(), TAdvGroupBox::bsDouble);
    EXPECT_EQ(box->BorderColor(), clFuchsia);

    AnswerWith = QStringLiteral("No");
    QTest::mouseClick(label, Qt::LeftButton);
    ASSERT_EQ(Questions.size(), 1);
    EXPECT_TRUE(Questions[0].contains("You do not have permissions to modify this parameter."))
        << Questions[0].toStdString();
    EXPECT_TRUE(hybrid->Enabled()) << "No keeps the option";
    AnswerWith = QStringLiteral("Yes");
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_FALSE(hybrid->Enabled());
    Tick();
    EXPECT_TRUE(box->isHidden());

    // In the OBD module's debug mode the option's own control stays.
    Obd->SetDebug(true);
    Write([&] { hybrid->SetEnabled(true); });
    Tick();
    EXPECT_TRUE(box->isHidden());
    Obd->SetDebug(false);
}

TEST_F(ConfigPages, TheGasInjectorChoiceOfTheBasicPageShowsOnTheInjectorsPage) {
    auto* basic = On<TAdvGlowButton>(Basic, "GwBConfGasInjectors");
    auto* other = On<TAdvGlowButton>(Injectors, "GwBConfGasInjectors");
    ASSERT_TRUE(basic && other);
    TCustomParam<std::uint8_t>* types = Custom->FCustomGasInjectorTypes;
    const int current = Tarvo->UIState()->FConfigGasInjectors->IntValue();
    int code = -1;
    for (int c = 0; c < 256 && code < 0; ++c) {
        if (c != current && types->IsParamAvailable(std::uint8_t(c))) {
            code = c;
        }
    }
    ASSERT_GE(code, 0);
    QAction* item = Item(basic, code);
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(Tarvo->UIState()->FConfigGasInjectors->IntValue(), code);
    Tick();
    EXPECT_EQ(other->Caption(), types->GetParamName(std::uint8_t(code)));
    EXPECT_EQ(basic->Caption(), other->Caption());
}

TEST_F(ConfigPages, TheGasInjectorLabelListsWhatDiffersFromThePresetAndOffersTheRestore) {
    auto* label = On<QLabel>(Basic, "LblConfGasInjectors");
    ASSERT_NE(label, nullptr);
    Write([&] { Tarvo->UIState()->FConfigPetrolAddCoefficient->SetIntValue(110); });
    Tick();
    EXPECT_TRUE(label->toolTip().contains(QStringLiteral("Coefficient [%]: 110 (10%)")))
        << label->toolTip().toStdString();
    EXPECT_TRUE(label->toolTip().endsWith(QStringLiteral("\r\nDouble-click to restore default values")));
    EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(label->palette().color(label->foregroundRole()), QColor(Qt::blue));

    Write([&] { Tarvo->UIState()->FConfigPetrolAddCoefficient->SetIntValue(100); });
    Tick();
    EXPECT_EQ(label->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(label->toolTip().contains(QStringLiteral("Coefficient")));
}

TEST_F(ConfigPages, OffLineTheSensorsTheFirmwareMightRefuseAreWrittenWithoutAQuestion) {
    struct TCase {
        const char* Button;
        TByteVariable* Variable;
        int Code;
    };
    const TCase cases[] = {
        {"GwBConfReducerTempSensor", Tarvo->UIState()->FConfigReducerTempSensor, 5},  // 3.3k thermistor
        {"GwBConfPressureSensor", Tarvo->UIState()->FConfigPressureSensor, 3},
        {"GwBConfPressureSensor", Tarvo->UIState()->FConfigPressureSensor, 4},
    };
    int ran = 0;
    for (const TCase& c : cases) {
        QAction* item = Item(On<TAdvGlowButton>(Basic, c.Button), c.Code);
        if (!item) {
            continue;  // not offered by this edition
        }
        item->trigger();
        ++ran;
        EXPECT_EQ(c.Variable->IntValue(), c.Code) << c.Button;
    }
    EXPECT_GT(ran, 0) << "the edition offers none of the sensors";
    EXPECT_TRUE(Questions.isEmpty()) << Questions.join('\n').toStdString();
}

TEST_F(ConfigPages, ThePictureWindowFollowsTheChoiceAndShowsUnknownForOneNotOffered) {
    auto* photo = On<QToolButton>(Basic, "SpBConfPhotoInj");
    ASSERT_NE(photo, nullptr);
    TCustomParam<std::uint8_t>* types = Custom->FCustomGasInjectorTypes;
    std::vector<int> offered;
    for (int c = 0; c < 256 && offered.size() < 2; ++c) {
        if (types->IsParamAvailable(std::uint8_t(c))) {
            offered.push_back(c);
        }
    }
    ASSERT_EQ(offered.size(), 2u);
    Write([&] { Tarvo->UIState()->FConfigGasInjectors->SetIntValue(offered[0]); });
    photo->click();
    TDlgPicture* window = TDlgPicture::Instance();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), types->GetParamName(std::uint8_t(offered[0])));
    // A window of its own, framed and opaque, never drawn into the page.
    EXPECT_TRUE(window->isWindow());
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->autoFillBackground());
    // The build tree has no picture files: the choice's was looked up, then the program's own
    // drawing of the injector is shown.
    EXPECT_EQ(window->TriedPictureNames(),
              QStringList({"_" + PictureFileNamePart(types->GetRawParamName(std::uint8_t(offered[0])))}));
    EXPECT_TRUE(window->LblError->isHidden());
    EXPECT_FALSE(window->ImgPicture->pixmap().isNull());

    Write([&] { Tarvo->UIState()->FConfigGasInjectors->SetIntValue(offered[1]); });
    Tick();
    EXPECT_EQ(window->windowTitle(), types->GetParamName(std::uint8_t(offered[1])));
    EXPECT_EQ(window->LastPictureName(),
              "_" + PictureFileNamePart(types->GetRawParamName(std::uint8_t(offered[1]))));

    int notOffered = 255;
    while (notOffered > 0 && types->IsParamAvailable(std::uint8_t(notOffered))) {
        --notOffered;
    }
    Write([&] { Tarvo->UIState()->FConfigGasInjectors->SetIntValue(notOffered); });
    Tick();
    EXPECT_EQ(window->windowTitle(), "Unknown");
    EXPECT_EQ(window->LastPictureName(), "_NO");
    // No picture of an unknown choice: the fallback named "NO" was looked up, and the label says so,
    // inside the window.
    EXPECT_EQ(window->TriedPictureNames(), QStringList({"_NO", "NO"}));
    EXPECT_FALSE(window->LblError->isHidden());
    EXPECT_TRUE(window->isWindow());

    // The same button again closes it.
    photo->click();
    EXPECT_EQ(TDlgPicture::Instance(), nullptr);
}

// The design: a 320 x 276 window, the picture over its width above a 36-pixel strip, the 80 x 24
// Close button 8 pixels from the right and 6 from the bottom. The picture fills the window above
// the strip as it grows, drawn at the size shown; the window takes the keys as it opens, and Esc
// closes it.
TEST_F(ConfigPages, ThePictureGrowsWithItsWindowAndEscClosesIt) {
    auto* photo = On<QToolButton>(Basic, "SpBConfPhotoInj");
    ASSERT_NE(photo, nullptr);
    photo->click();
    QPointer<TDlgPicture> window = TDlgPicture::Instance();
    ASSERT_NE(window, nullptr);
    const struct {
        QSize Window;
        QRect Picture;
        QRect Button;
    } sizes[] = {
        {{320, 276}, {0, 0, 320, 240}, {232, 246, 80, 24}},
        {{640, 552}, {0, 0, 640, 516}, {552, 522, 80, 24}},
    };
    for (const auto& s : sizes) {
        window->resize(s.Window);
        EXPECT_EQ(window->ImgPicture->geometry(), s.Picture);
        EXPECT_EQ(window->AdvGwBClose->geometry(), s.Button);
        EXPECT_EQ(window->ImgPicture->pixmap().size(), s.Picture.size());
    }
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(!window || window->isHidden());
    EXPECT_TRUE(WaitFor([&window] { return window.isNull(); }, 2s));
    EXPECT_EQ(TDlgPicture::Instance(), nullptr);
}

TEST_F(ConfigPages, PredefinedSettingsLockOnlyTheExtendedAndInjectorsPagesWhichStayLightYellow) {
    Write([&] { Di->UIState()->FPredefinedSettings->SetIntValue(1); });
    Tick();
    for (TEngineDrivenPage* page : Pages) {
        const bool locked = page == Injectors || page->objectName() == QLatin1String("PageConfigExtended");
        EXPECT_EQ(!page->PnlPage()->isEnabled(), locked) << page->objectName().toStdString();
        bool hinted = false;
        for (QLabel* cover : page->PnlView()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            hinted = hinted || cover->text().startsWith("Unavailable with predefined settings");
        }
        EXPECT_EQ(hinted, locked) << page->objectName().toStdString();
    }
    Write([&] { Di->UIState()->FPredefinedSettings->SetIntValue(0); });
    Tick();
    for (TEngineDrivenPage* page : Pages) {
        EXPECT_TRUE(page->PnlPage()->isEnabled()) << page->objectName().toStdString();
    }

    for (int style = 0; style < int(TEnumTraits<TColorStyle>::Count); ++style) {
        Styles->SetColorStyle(TColorStyle(style));
        for (TEngineDrivenPage* page : Pages) {
            page->UpdateControlColors();
            const bool yellow =
                page == Injectors || page->objectName() == QLatin1String("PageConfigExtended");
            // The colour the panel fills with: its background role's.
            const QColor color = page->PnlPage()->palette().color(page->PnlPage()->backgroundRole());
            if (yellow) {
                EXPECT_EQ(color, QColor(255, 255, 210))
                    << page->objectName().toStdString() << " style " << style;
            } else {
                EXPECT_EQ(color, ColorToQColor(Styles->CustomWindowColor()))
                    << page->objectName().toStdString();
            }
        }
    }
}

}  // namespace

namespace {

TEST_F(ConfigPagesConnected, SensorsTheFirmwareCannotHandleOfferTheUpdateAndWriteNothing) {
    struct TCase {
        const char* Button;
        TByteVariable* Variable;
        int Code;
        const char* Asked;
    };
    const TCase cases[] = {
        {"GwBConfReducerTempSensor", Tarvo->UIState()->FConfigReducerTempSensor, 5,
         "Reducer temperature sensor --> 3.3k"},
        {"GwBConfPressureSensor", Tarvo->UIState()->FConfigPressureSensor, 3, "Pressure sensor"},
        {"GwBConfPressureSensor", Tarvo->UIState()->FConfigPressureSensor, 4, "Pressure sensor"},
    };
    AnswerWith = QStringLiteral("No");
    int ran = 0;
    for (const TCase& c : cases) {
        QAction* item = Item(On<TAdvGlowButton>(Basic, c.Button), c.Code);
        if (!item) {
            continue;  // not offered by this edition
        }
        const int before = c.Variable->IntValue();
        const int writes = Sim.RequestCount(16);
        Questions.clear();
        item->trigger();
        ++ran;
        ASSERT_EQ(Questions.size(), 1) << c.Button << " " << c.Code;
        EXPECT_TRUE(Questions[0].contains(QLatin1String(c.Asked))) << Questions[0].toStdString();
        EXPECT_TRUE(Questions[0].contains(QLatin1String("Show update firmware page?")))
            << Questions[0].toStdString();
        EXPECT_EQ(c.Variable->IntValue(), before) << c.Button << " " << c.Code;
        ExpectNothingSent(writes);
    }
    EXPECT_GT(ran, 0) << "the edition offers none of the sensors";
}

// The same, the controller being a direct-injection one.
class ConfigPagesConnectedDi : public ConfigPagesConnected {
protected:
    ConfigPagesConnectedDi() {
        Identity.Record.AppType = ftGasEcu_DI;
        Identity.Record.AppTarget = 1;
        Identity.Record.ApplicationType = AT_DI_M48_std;
        Identity.Record.HardwarePCB = 0;
        Sim.SetIdentity(Identity);
    }
};

TEST_F(ConfigPagesConnectedDi, SixCylindersSwitchHemiOffAndDisableIt) {
    ASSERT_TRUE(OrvexManager->GetDirectInjection());
    auto* button = On<TAdvGlowButton>(Basic, "GwBConfCylindersCount");
    auto* hemi = On<QCheckBox>(Basic, "ChBConfEngineHemi");
    ASSERT_TRUE(button && hemi);
    TUIStateTarvo* t = Tarvo->UIState();
    // No detection after the change: only the count and the option are at stake here.
    Write([&] {
        Di->UIState()->FDILocalNoExtraDetect->SetIntValue(1);
        t->FConfigCylindersCount->SetIntValue(4);
        t->FOptionEngineHemi->SetIntValue(1);
    });
    Tick();
    EXPECT_TRUE(hemi->isEnabled());
    ASSERT_EQ(t->FOptionEngineHemi->IntValue(), 1);
    AnswerWith = QStringLiteral("OK");
    Engine->CylindersCountClick(
        {.Control = button, .Variable = t->FConfigCylindersCount, .Tag = 6, .Reason = crUserChange});
    EXPECT_EQ(t->FConfigCylindersCount->IntValue(), 6);
    EXPECT_EQ(t->FOptionEngineHemi->IntValue(), 0);
    ASSERT_EQ(Questions.size(), 1);
    EXPECT_TRUE(Questions[0].contains(
        QLatin1String("Options HEMI/ECO has been disabled due to selected number of cylinders.")))
        << Questions[0].toStdString();
    Tick();
    EXPECT_FALSE(hemi->isEnabled());
    // The reason shows over the disabled box, on the cover that takes its mouse.
    auto* cover =
        hemi->parentWidget()->findChild<QLabel*>(QStringLiteral("ChBConfEngineHemi_DisabledHintLabel"));
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->toolTip(), QStringLiteral("Unavailable with this cylinder count"));

    // Back to four: allowed again, and nothing to warn about.
    Engine->CylindersCountClick(
        {.Control = button, .Variable = t->FConfigCylindersCount, .Tag = 4, .Reason = crUserChange});
    Tick();
    EXPECT_EQ(Questions.size(), 1);
    EXPECT_TRUE(hemi->isEnabled());
}

TEST_F(ConfigPagesConnected, RefusingTheCylinderQuestionKeepsTheCountAndItsCaption) {
    auto* button = On<TAdvGlowButton>(Basic, "GwBConfCylindersCount");
    TByteVariable* count = Tarvo->UIState()->FConfigCylindersCount;
    const int before = count->IntValue();
    const QString caption = button->Caption();
    const int writes = Sim.RequestCount(16);
    AnswerWith = QStringLiteral("No");
    // The menu click's handler, as the binding calls it with the chosen count.
    const int other = before == 4 ? 6 : 4;
    Engine->CylindersCountClick({.Control = button, .Variable = count, .Tag = other, .Reason = crUserChange});
    ASSERT_EQ(Questions.size(), 1);
    EXPECT_TRUE(
        Questions[0].contains(QLatin1String("Continuation may result in changing following parameters")))
        << Questions[0].toStdString();
    EXPECT_TRUE(Questions[0].contains(QLatin1String("\"Ignition sequence\""))) << Questions[0].toStdString();
    EXPECT_EQ(count->IntValue(), before);
    Tick();
    EXPECT_EQ(button->Caption(), caption);
    ExpectNothingSent(writes);
}

}  // namespace
