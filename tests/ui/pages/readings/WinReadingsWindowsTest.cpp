// labels: ui
// The readings windows and their displays over the program's real objects (recorder, binder, INI
// file): the INI sections read and written, the layouts of the big window, the looks' values and
// sizes, the menus' names, the rebuild or rebind of a variable choice, the reset actions with both
// answers, the "Read from OBD" box, the small window's default place and the contract errors.

#include "AdvSmoothProgressBar.h"
#include "App.Startup.h"
#include "DesignableListViewControl.h"
#include "DigitalDisplay.h"
#include "Lib.Binder.h"
#include "Lib.DataRecorder.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.Types.h"
#include "Modules.OBD.Data.h"
#include "Modules.OBD.Module.h"
#include "PlaceHolder.h"
#include "Platform.IniFiles.h"
#include "RActions.h"
#include "RecordingStartup.h"
#include "SelectedImage.h"
#include "TestApplication.h"
#include "Win.CtlReadingsDisplay.h"
#include "Win.DlgReadings.h"
#include "Win.DlgReadingsSmall.h"
#include "Win.FormMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

class ReadingsWindows : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication("WinReadingsWindowsTest");
        ASSERT_TRUE(Home.isValid());
        qputenv("HOME", Home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (Home.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (Home.path() + "/config").toUtf8());
        TOrvexApplication::OnShowException = [this](const QString& Text) { Shown << Text; };
        Startup = std::make_unique<TRecordingStartup>();
        Startup->DataModuleCreate();
        Form = std::make_unique<TFormMainOrvexQuarn>();
        Startup->ConfigObject()->Init(QStringLiteral("ORVEX"));
        ASSERT_FALSE(Config->IniFilePath().isEmpty());
        QFile::remove(Config->IniFilePath());
    }
    void TearDown() override {
        Big.reset();
        Small.reset();
        Form.reset();
        Startup.reset();
        TOrvexApplication::OnShowException = nullptr;
        EXPECT_TRUE(Shown.isEmpty()) << Shown.join('\n').toStdString();
    }
    // Writes keys of Section into the program's INI file before a window reads it.
    static void WriteIni(const QString& Section, const std::vector<std::pair<QString, QString>>& Keys) {
        TMemIniFile ini(Config->IniFilePath());
        for (const auto& [key, value] : Keys) {
            ini.WriteString(Section, key, value);
        }
        ini.UpdateFile();
    }
    static QString ReadIni(const QString& Section, const QString& Key) {
        return TMemIniFile(Config->IniFilePath()).ReadString(Section, Key, QStringLiteral("<none>"));
    }
    void MakeBig() { Big = std::make_unique<TDlgReadings>(OrvexControllerVcl->ActionManagerMain()); }
    void MakeSmall() {
        Small = std::make_unique<TDlgReadingsSmall>(OrvexControllerVcl->ActionManagerMain(), nullptr);
    }
    static QString VarName(TCtlReadingsDisplay* Ctl, int N) {
        const TVariable* v = Ctl->Display(N).Variable;
        return v ? v->Name() : QString();
    }
    // Chooses recorder variable Name for display N through the display's menu.
    static void Choose(TCtlReadingsDisplay* Ctl, int N, const QString& Name) {
        const int index = Ctl->GetIndexOfVariableRec(Name);
        ASSERT_GE(index, 0) << Name.toStdString();
        Ctl->PopMnChannels()->setProperty("Tag", N + 1);
        QAction item;
        item.setData(index + 1);
        Ctl->PopMnChannelsItemClick(&item);
    }
    // Opens display N's menu as a click would and returns it filled.
    static QMenu* OpenMenu(TCtlReadingsDisplay* Ctl, int N) {
        Ctl->PopMnChannels()->setProperty("Tag", N + 1);
        Ctl->PopMnChannelsPopup();
        return Ctl->PopMnChannels();
    }

    QTemporaryDir Home;
    QStringList Shown;
    std::unique_ptr<TRecordingStartup> Startup;
    std::unique_ptr<TFormMainOrvexQuarn> Form;
    std::unique_ptr<TDlgReadings> Big;
    std::unique_ptr<TDlgReadingsSmall> Small;
};

TEST_F(ReadingsWindows, IniSectionsAreReadWithTheirFallbacksAndWrittenOnClose) {
    WriteIni(QStringLiteral("BigReadings"),
             {{"Display3_Variable", " RealPsys "},
              {"Display3_Template", "PROGRESS1"},
              {"Display2_Variable", "RealPcol"},  // no template: the default stays
              {"Display5_Variable", "NoSuchVariable"},
              {"Display5_Template", "DISPLAY"},
              {"Display4_Variable", "RealPcol"},
              {"Display4_Template", "FOO"}});
    MakeBig();
    TCtlReadingsDisplay* ctl = Big->CtlReadingsDisplay();
    ASSERT_EQ(ctl->DisplayCount(), 24);
    struct TCase {
        int N;
        const char* Variable;
        const char* Template;
        const char* ControlName;
    };
    for (const TCase& c : {TCase{2, "RealPsys", "PROGRESS1", "PrbPROGRESS1_2"},
                           TCase{1, "RealAvgTg", "PROGRESS2", "PrbPROGRESS2_1"},
                           TCase{3, "RealPcol", "LABEL", "TemplateLABEL_3"},
                           // the fifth recorder variable that may be offered, in its own look
                           TCase{4, "RealPred", "LABEL", "TemplateLABEL_4"},
                           TCase{23, "RealTimePetrol_4", "PROGRESS1", "PrbPROGRESS1_23"}}) {
        SCOPED_TRACE(c.N);
        EXPECT_EQ(VarName(ctl, c.N), QLatin1String(c.Variable));
        EXPECT_EQ(ctl->Display(c.N).Template, QLatin1String(c.Template));
        ASSERT_NE(ctl->Display(c.N).Control, nullptr);
        EXPECT_EQ(ctl->Display(c.N).Control->objectName(), QLatin1String(c.ControlName));
    }
    EXPECT_NE(qobject_cast<TAdvSmoothProgressBar*>(ctl->Display(2).Control), nullptr);

    Big->show();
    Big->close();
    EXPECT_EQ(ReadIni("BigReadings", "Display3_Variable"), "RealPsys");
    EXPECT_EQ(ReadIni("BigReadings", "Display3_Template"), "PROGRESS1");
    EXPECT_EQ(ReadIni("BigReadings", "Display4_Template"), "LABEL");
    EXPECT_EQ(ReadIni("BigReadings", "Display24_Variable"), "RealTimePetrol_4");
    EXPECT_EQ(ReadIni("BigReadings", "LayoutCols"), "3");
    EXPECT_EQ(ReadIni("BigReadings", "LayoutRows"), "2");
}

TEST_F(ReadingsWindows, TheBigWindowsLayoutsShowTheirColumnsAndRows) {
    WriteIni(QStringLiteral("BigReadings"), {{"LayoutCols", "2"}, {"LayoutRows", "1"}});
    MakeBig();
    Big->show();
    EXPECT_FALSE(Big->Column(0)->isHidden());
    EXPECT_FALSE(Big->Column(1)->isHidden());
    EXPECT_TRUE(Big->Column(2)->isHidden());
    EXPECT_EQ(Big->Column(0)->width(), (1016 - 2) / 2);
    EXPECT_EQ(Big->Column(1)->width(), 507);
    EXPECT_EQ(Big->Column(1)->x(), 508);
    const std::vector<TPlaceHolder*>& holders = Big->Displays();
    for (int i = 0; i < 24; ++i) {
        const bool shown = (i >= 0 && i < 4) || (i >= 8 && i < 12);
        EXPECT_EQ(holders[static_cast<std::size_t>(i)]->isVisibleTo(Big.get()), shown) << i + 1;
    }
    // One row: the column's four place holders stacked evenly over its 529 pixels.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(holders[static_cast<std::size_t>(k)]->geometry(), QRect(0, k * 132, 507 - 6, 132)) << k;
    }
    // A 132-pixel frame has a 32-pixel description bar.
    const TReadingsDisplayInfo& first = Big->CtlReadingsDisplay()->Display(0);
    EXPECT_EQ(first.APanel->height(), 132);
    EXPECT_EQ(first.BPanel->height(), 32);
    EXPECT_EQ(Big->CtlReadingsDisplay()->Display(8).APanel->parentWidget(), holders[8]);
    Big.reset();

    WriteIni(QStringLiteral("BigReadings"), {{"LayoutCols", "7"}, {"LayoutRows", "2"}});
    MakeBig();
    for (int c = 0; c < 3; ++c) {
        EXPECT_FALSE(Big->Column(c)->isHidden()) << c;
        EXPECT_EQ(Big->Column(c)->width(), 338) << c;
    }
    EXPECT_FALSE(Big->ListView(2, 3)->isHidden());
    EXPECT_EQ(Big->CtlReadingsDisplay()->Display(0).BPanel->height(), 16);
}

TEST_F(ReadingsWindows, MenusCarryTheirNamesAndTheSmallOneHasNoLayout) {
    MakeSmall();
    TCtlReadingsDisplay* small = Small->CtlReadingsDisplay();
    ASSERT_EQ(small->DisplayCount(), 5);
    // Five 66-pixel displays and 5 pixels below; the frame lies outside the client area.
    EXPECT_EQ(Small->size(), QSize(222, 5 * 66 + 5));
    EXPECT_EQ(small->Display(3).BDesc->objectName(), "Small_SpBDescription_3");
    EXPECT_EQ(small->Display(3).BDesc->property("Tag").toInt(), 4);
    QMenu* menu = OpenMenu(small, 0);
    EXPECT_EQ(menu->findChild<QMenu*>("Small_MnILayout"), nullptr);
    QMenu* looks = menu->findChild<QMenu*>("Small_MnITemplateSelector");
    ASSERT_NE(looks, nullptr);
    QStringList names;
    QStringList hints;
    for (QAction* item : looks->actions()) {
        names << item->objectName();
        hints << item->toolTip();
    }
    EXPECT_EQ(hints, TCtlReadingsDisplay::TemplateNames());
    EXPECT_TRUE(names.contains("Small_MnITemplate_LblTemplateDISPLAY")) << names.join(',').toStdString();
    // The display's own look is checked: RealAvgTb shows as the red bar.
    for (QAction* item : looks->actions()) {
        EXPECT_EQ(item->isChecked(), item->toolTip() == "PROGRESS1") << item->toolTip().toStdString();
    }

    MakeBig();
    QMenu* bigMenu = OpenMenu(Big->CtlReadingsDisplay(), 0);
    QMenu* layout = bigMenu->findChild<QMenu*>("MnILayout");
    ASSERT_NE(layout, nullptr);
    QAction* col2 = bigMenu->findChild<QAction*>("MnILayout_Col2");
    ASSERT_NE(col2, nullptr);
    EXPECT_EQ(col2->text(), "2 Columns");
    EXPECT_FALSE(col2->isChecked());
    QAction* col3 = bigMenu->findChild<QAction*>("MnILayout_Col3");
    ASSERT_NE(col3, nullptr);
    EXPECT_TRUE(col3->isChecked());
    EXPECT_NE(bigMenu->findChild<QAction*>("MnILayout_Row1"), nullptr);
}

// Each display's marker stands at the right end of its description, inside the window, at the
// designed width and when the window is widened.
TEST_F(ReadingsWindows, TheSmallWindowsMarkersStayInsideItsDisplays) {
    MakeSmall();
    Small->show();
    TCtlReadingsDisplay* small = Small->CtlReadingsDisplay();
    for (const int width : {222, 298, 444}) {
        Small->resize(width, 5 * 66 + 5);
        QCoreApplication::processEvents();
        for (int n = 0; n < small->DisplayCount(); ++n) {
            const QWidget* marker = small->Display(n).ImgMarker;
            const QRect at(marker->mapTo(Small.get(), QPoint(0, 0)), marker->size());
            EXPECT_TRUE(Small->rect().contains(at)) << width << " " << n;
            EXPECT_GE(at.right(), width - 1 - 8) << width << " " << n;
        }
    }
}

TEST_F(ReadingsWindows, AVariableChoiceRebindsOrRebuildsAndTheLookChoiceSavesAtOnce) {
    MakeSmall();
    TCtlReadingsDisplay* ctl = Small->CtlReadingsDisplay();
    // RealAvgTb (red bar) to RealTimePetrol_1, also a red bar: the same frame, bound anew.
    QPointer<QWidget> frame = ctl->Display(0).TemplatePanel;
    Choose(ctl, 0, "RealTimePetrol_1");
    EXPECT_EQ(VarName(ctl, 0), "RealTimePetrol_1");
    EXPECT_EQ(ctl->Display(0).TemplatePanel, frame.data());
    EXPECT_EQ(ReadIni("SmallReadings", "Display1_Variable"), "RealTimePetrol_1");
    // To RealSupply12VwG: its own look is the yellow display.
    Choose(ctl, 0, "RealSupply12VwG");
    EXPECT_TRUE(frame.isNull());
    EXPECT_EQ(ctl->Display(0).Template, "DISPLAY");
    EXPECT_NE(qobject_cast<TDigitalDisplay*>(ctl->Display(0).Control), nullptr);
    EXPECT_EQ(ctl->Display(0).Control->objectName(), "Small_DgDDISPLAY_0");
    EXPECT_EQ(ReadIni("SmallReadings", "Display1_Template"), "DISPLAY");

    // A look from the menu: rebuilt, bound to the same variable and saved at once.
    QMenu* menu = OpenMenu(ctl, 1);
    QAction* grey = menu->findChild<QAction*>("Small_MnITemplate_LblTemplateDISPLAY2");
    ASSERT_NE(grey, nullptr);
    grey->trigger();
    EXPECT_EQ(ctl->Display(1).Template, "DISPLAY2");
    EXPECT_EQ(VarName(ctl, 1), "RealAvgTg");
    EXPECT_EQ(ReadIni("SmallReadings", "Display2_Template"), "DISPLAY2");
    EXPECT_EQ(ctl->PopMnChannels()->property("Tag").toInt(), 0);
}

TEST_F(ReadingsWindows, LooksShowTheValueScaleTheRangeAndFitTheFrame) {
    MakeSmall();
    TCtlReadingsDisplay* ctl = Small->CtlReadingsDisplay();
    // A reading that shows "---" shows 0 in a label.
    Choose(ctl, 2, "RealRPM");
    ctl->SelectTemplate(2, "LABEL");
    TVariable* rpm = ctl->Display(2).Variable;
    ASSERT_NE(rpm, nullptr);
    {
        TVariable::TSectionLock lock;
        rpm->SetIntValue(1234);
    }
    Binder->ForceBindingEvents(rpm, ctl->Display(2).Control);
    auto* label = qobject_cast<QLabel*>(ctl->Display(2).Control);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "1234");
    {
        TVariable::TSectionLock lock;
        rpm->SetCustomFormatting(QString(), [](TVariable*, QString& Text) { Text = QStringLiteral("---"); });
    }
    Binder->ForceBindingEvents(rpm, ctl->Display(2).Control);
    EXPECT_EQ(label->text(), "0");

    // An indicator over a range from 0 gets a negative half around the middle point 0.
    TVariableRec rec;
    rec.RangeMin = 0;
    rec.RangeMax = 200;
    TAdvSmoothProgressIndicator indicator;
    TCtlReadingsDisplay::Prototype("INDICATOR1")->Init(&indicator, &rec);
    EXPECT_DOUBLE_EQ(indicator.Minimum(), -100);
    EXPECT_DOUBLE_EQ(indicator.Maximum(), 200);
    EXPECT_DOUBLE_EQ(indicator.MidPoint(), 0);
    rec.RangeMin = -30;
    rec.RangeMax = 120;
    TCtlReadingsDisplay::Prototype("INDICATOR2")->Init(&indicator, &rec);
    EXPECT_DOUBLE_EQ(indicator.Minimum(), -30);

    // The seven-segment look keeps the design proportions inside its spacers.
    Choose(ctl, 4, "RealSupply12VwG");
    const TReadingsDisplayInfo& info = ctl->Display(4);
    ASSERT_NE(info.TemplatePanel, nullptr);
    EXPECT_EQ(info.APanel->size(), QSize(222, 66));
    EXPECT_EQ(info.BPanel->height(), 16);
    EXPECT_EQ(info.TemplatePanel->height(), 50);
    // 50 - 2 x 3 = 44 high: the design's 120 wide, so 5-pixel margins and (222 - 120) div 2 spacers.
    EXPECT_EQ(info.Control->geometry(), QRect(51 + 5, 3, 222 - 2 * 56, 44));
}

TEST_F(ReadingsWindows, ResetActionsAskAndReturnTheStandardVariablesWrittenWhenHidden) {
    OrvexControllerVcl->Action("ActReadingsSmall")->Execute();
    auto* window = qobject_cast<TDlgReadingsSmall*>(OrvexControllerVcl->FDlgReadingsSmall);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    TCtlReadingsDisplay* ctl = window->CtlReadingsDisplay();
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(VarName(ctl, n), TDlgReadingsSmall::StandardVars()[n]) << n;
    }
    Choose(ctl, 0, "RealRPM");
    ctl->SelectTemplate(1, "INDICATOR2");

    Startup->Recorder->Answer = mrNo;
    OrvexControllerVcl->Action("ActReadingsSmallReset")->Execute();
    EXPECT_EQ(Startup->Recorder->Messages, QStringList{"Reset default readings settings?"});
    EXPECT_EQ(VarName(ctl, 0), "RealRPM");
    EXPECT_EQ(ctl->Display(1).Template, "INDICATOR2");

    Startup->Recorder->Answer = mrYes;
    OrvexControllerVcl->Action("ActReadingsSmallReset")->Execute();
    EXPECT_EQ(VarName(ctl, 0), "RealAvgTb");
    EXPECT_EQ(ctl->Display(0).Template, "PROGRESS1");
    EXPECT_EQ(ctl->Display(1).Template, "PROGRESS2");
    EXPECT_EQ(ReadIni("SmallReadings", "Display1_Variable"), "RealRPM");  // not before hiding
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(ReadIni("SmallReadings", "Display1_Variable"), "RealAvgTb");
    EXPECT_EQ(ReadIni("SmallReadings", "Display2_Template"), "PROGRESS2");
    // Closed only hides: the same window comes back.
    OrvexControllerVcl->Action("ActReadingsSmall")->Execute();
    EXPECT_EQ(OrvexControllerVcl->FDlgReadingsSmall, window);
    EXPECT_TRUE(window->isVisible());
    // Visible, the action puts it back over the main window's bottom corner on the panel's (right) side.
    window->move(0, 0);
    OrvexControllerVcl->Action("ActReadingsSmall")->Execute();
    const QRect main = Form->frameGeometry();
    const QRect own = window->frameGeometry();
    EXPECT_EQ(own.topLeft(),
              QPoint(main.x() + main.width() - own.width(), main.y() + main.height() - own.height()));
    EXPECT_NE(own.topLeft(), QPoint(0, 0));

    // The big window's reset acts only while it exists.
    Startup->Recorder->Messages.clear();
    OrvexControllerVcl->Action("ActReadingsReset")->Execute();
    EXPECT_TRUE(Startup->Recorder->Messages.isEmpty());

    // Open, it asks; Yes returns the standard variable, written when the window closes.
    QStringList seen;
    QTimer::singleShot(0, [&] {
        auto* big = qobject_cast<TDlgReadings*>(QApplication::activeModalWidget());
        if (!big) {
            seen << "no big window";
            return;
        }
        TCtlReadingsDisplay* bigCtl = big->CtlReadingsDisplay();
        Choose(bigCtl, 0, "RealRPM");
        seen << ReadIni("BigReadings", "Display1_Variable");
        OrvexControllerVcl->Action("ActReadingsReset")->Execute();
        seen << VarName(bigCtl, 0) << ReadIni("BigReadings", "Display1_Variable");
        big->close();
    });
    OrvexControllerVcl->Action("ActReadings")->Execute();
    EXPECT_EQ(seen, (QStringList{"RealRPM", "RealAvgTb", "RealRPM"}));
    EXPECT_EQ(Startup->Recorder->Messages, QStringList{"Reset default readings settings?"});
    EXPECT_EQ(ReadIni("BigReadings", "Display1_Variable"), "RealAvgTb");
}

TEST_F(ReadingsWindows, ChoosingAnObdReadingSwitchesThePagesBoxOnButALanguageChangeNever) {
    TModuleOBD* obd = Startup->ModuleOBD();
    auto* flag = obd->UIState()->FOBDAllowVariable[0x0B];  // the intake pressure (MAP)
    ASSERT_NE(flag, nullptr);
    // The page's box stands on its page, shown or not.
    QWidget page;
    QCheckBox& pageBox = *new QCheckBox(&page);
    int clicks = 0;
    TBinding* binding = Binder->BindReadWrite(
        flag, &pageBox,
        [flag](const TVariableChange& Change) {
            // As the page shows a state: without a click.
            if (auto* box = qobject_cast<QCheckBox*>(Change.Control)) {
                const QSignalBlocker quiet(box);
                box->setChecked(flag->Enabled());
            }
        },
        [flag, &clicks](const TVariableChange& Change) {
            ++clicks;
            TVariable::TSectionLock lock;
            flag->SetEnabled(qobject_cast<QCheckBox*>(Change.Control)->isChecked());
        },
        QStringLiteral("OnClick"));
    {
        TVariable::TSectionLock lock;
        flag->SetEnabled(false);
    }
    Binder->ForceBindingEvents(flag, &pageBox);
    ASSERT_FALSE(pageBox.isChecked());
    TOrvexController::TAllowsBindings allows;
    TVariable* map = DataRecorder->GetUIVariable(QStringLiteral("OBDMAP"));
    ASSERT_NE(map, nullptr);
    allows[map] = binding;
    OrvexControllerVcl->FAllowsBindings = &allows;

    MakeSmall();
    TCtlReadingsDisplay* ctl = Small->CtlReadingsDisplay();
    ctl->FOnObdCompatible = [] { return true; };
    // A language change with the box off leaves it off.
    Choose(ctl, 1, "RealPcol");
    ctl->RetranslateUI();
    EXPECT_FALSE(pageBox.isChecked());
    EXPECT_TRUE(ctl->Display(1).CAllow->isHidden());

    // The page shows the box grey (a reading the car did not report yet): still not checked.
    pageBox.setTristate(true);
    {
        const QSignalBlocker quiet(&pageBox);
        pageBox.setCheckState(Qt::PartiallyChecked);
    }
    Choose(ctl, 0, "OBDMAP");
    EXPECT_EQ(pageBox.checkState(), Qt::Checked);
    EXPECT_TRUE(flag->Enabled());
    EXPECT_EQ(clicks, 1);
    const TReadingsDisplayInfo& info = ctl->Display(0);
    EXPECT_EQ(info.OAllow.data(), &pageBox);
    EXPECT_FALSE(info.CAllow->isHidden());
    EXPECT_TRUE(info.CAllow->isChecked());
    EXPECT_EQ(info.CAllow->toolTip(), "Read from OBD");

    // Off on the page; a language change sets the box up again without switching it on.
    pageBox.setChecked(false);
    EXPECT_FALSE(flag->Enabled());
    ctl->RetranslateUI();
    EXPECT_FALSE(pageBox.isChecked());
    EXPECT_FALSE(flag->Enabled());
    EXPECT_FALSE(info.CAllow->isChecked());

    // Without the map no box shows.
    OrvexControllerVcl->FAllowsBindings = nullptr;
    Small.reset();
    MakeSmall();
    Small->CtlReadingsDisplay()->FOnObdCompatible = [] { return true; };
    Choose(Small->CtlReadingsDisplay(), 0, "OBDMAP");
    EXPECT_TRUE(Small->CtlReadingsDisplay()->Display(0).CAllow->isHidden());
    EXPECT_FALSE(pageBox.isChecked());
    Binder->Unbind(&pageBox);
}

TEST(ReadingsWindowsPosition, TheSmallWindowLiesOverTheBottomCornerOnThePanelsSide) {
    // Equal frames of 4 pixels left and 30 top on both windows.
    const QRect main(100, 50, 1200, 800);
    const QPoint mainClient(104, 80);
    const QRect own(0, 0, 230, 370);
    const QPoint ownClient(4, 30);
    EXPECT_EQ(TDlgReadingsSmall::DefaultPosition(main, mainClient, own, ownClient, false), QPoint(1070, 480));
    EXPECT_EQ(TDlgReadingsSmall::DefaultPosition(main, mainClient, own, ownClient, true), QPoint(100, 480));
    // A thicker main-window frame moves the window inwards by the difference.
    EXPECT_EQ(TDlgReadingsSmall::DefaultPosition(main, QPoint(110, 90), own, ownClient, false),
              QPoint(1064, 470));
}

TEST_F(ReadingsWindows, BrokenContractsRaiseTheirProgrammingErrors) {
    MakeSmall();
    TCtlReadingsDisplay* ctl = Small->CtlReadingsDisplay();
    const auto message = [](const std::function<void()>& Call) {
        try {
            Call();
        } catch (const EProgrammingError& E) {
            // Without the programming-error mark.
            return E.Message().mid(E.Message().indexOf(QLatin1Char(' '))).trimmed();
        }
        return QString();
    };
    EXPECT_EQ(message([&] { ctl->PrepareDisplayInfo(-1); }), "Control number cannot be less than 0");
    EXPECT_EQ(message([&] { ctl->PrepareDisplay("LABEL", 0); }), "Display index 0 already used");
    EXPECT_EQ(message([&] { ctl->PrepareDisplay("FOO", 7); }),
              "Unable to find readings prototype for template: \"FOO\"");
    EXPECT_EQ(message([&] { ctl->PrepareBinding(9, nullptr); }), "Unable to access Display info at index 9");
    EXPECT_EQ(message([&] { ctl->PrepareBinding(1, ctl->Display(1).Variable); }),
              "Display binding already exists at index 1");
    ctl->DestroyBinding(1);
    EXPECT_EQ(message([&] { ctl->DestroyBinding(1); }), "Display binding already removed at index 1");
    EXPECT_EQ(message([&] { ctl->DefaultVariableIndex(100000); }),
              "Unable to find recorder variable for control number: 100000");
}

}  // namespace
