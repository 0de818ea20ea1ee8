// labels: e2e
// The whole program offscreen, OFF-LINE, started twice over one INI file: the auto-setup, model and
// map split pages each keep their sub-view (the recorder chart, the map or the model page) and
// splitter sizes in their own section ("SplitViews_AutoSetup", "SplitViews_Model",
// "SplitViews_Map"), written at the end and shown again at the next start; the model chart on the
// model split page jumps to the working point, the one under the map split page never does. Each
// split page opens from its action without a beep.

#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.BaseView.h"
#include "Lib.OrvexControllerVcl.h"
#include "MainWindowScenario.h"
#include "Platform.IniFiles.h"
#include "RActions.h"
#include "RwNotebook.h"
#include "TestApplication.h"
#include "Win.CtlModelChart.h"
#include "Win.FormMain.h"
#include "Win.PageModel.h"
#include "Win.SplitPageAutoSetup.h"
#include "Win.SplitPageMap.h"
#include "Win.SplitPageModel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

namespace {

template <class T>
T* FindView() {
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* view = qobject_cast<T*>(widget)) {
            return view;
        }
    }
    return nullptr;
}

struct TSeen {
    QString IniPath;
    QStringList SubViews;  // the shown sub-view of the auto-setup, model and map split pages
    bool ModelSplitJumps = false;
    bool MapSplitModelJumps = true;
};

// Runs the program once, OFF-LINE, and notes what the split pages show.
void RunOnce(TSeen& Seen) {
    TOrvexApplication& app = TestApplication("WinSplitPagesE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    QTimer answer;
    AnswerModalDialogs(answer);
    TFormMainOrvex* form = nullptr;
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        Seen.IniPath = Config->IniFilePath();
        auto* autoSetup = FindView<TSplitPageAutoSetup>();
        auto* model = FindView<TSplitPageModel>();
        auto* map = FindView<TSplitPageMap>();
        ASSERT_TRUE(autoSetup && model && map);
        Seen.SubViews = {autoSetup->Notebook()->ActivePage(), model->Notebook()->ActivePage(),
                         map->Notebook()->ActivePage()};
        Seen.ModelSplitJumps = model->TopView()->CtlModel()->AllowAutoJumpForView();
        for (TBaseView* sub : map->SubViews()) {
            if (auto* page = qobject_cast<TPageModel*>(sub)) {
                Seen.MapSplitModelJumps = page->CtlModel()->AllowAutoJumpForView();
            }
        }
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown), 0);
    answer.stop();
    TOrvexApplication::OnShowException = nullptr;
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
}

TEST(SplitPagesE2E, EachKeepsItsSubViewAndSizesAndOnlyTheModelSplitPageJumps) {
    // A home of its own: the INI file edited here is not the one other tests write meanwhile.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());

    TSeen first;
    RunOnce(first);
    // Nothing stored: the first sub-view of each, written at the end.
    EXPECT_EQ(first.SubViews, QStringList({"TCtlRecorderChart", "TCtlRecorderChart", "TPageModel"}));
    EXPECT_TRUE(first.ModelSplitJumps);
    EXPECT_FALSE(first.MapSplitModelJumps);
    ASSERT_FALSE(first.IniPath.isEmpty());
    const char* const sections[] = {"SplitViews_AutoSetup", "SplitViews_Model", "SplitViews_Map"};
    {
        TMemIniFile ini(first.IniPath);
        for (const char* section : sections) {
            EXPECT_EQ(ini.ReadSection(QLatin1String(section)),
                      QStringList({"ActivePage", "ViewSize", "SplitSize"}))
                << section;
        }
        EXPECT_EQ(ini.ReadString("SplitViews_Map", "ActivePage", "?"), QStringLiteral("TPageModel"));
        // Another sub-view and other sizes, as a user's choices leave them.
        ini.WriteString("SplitViews_Model", "ActivePage", "TPageMap");
        ini.WriteInteger("SplitViews_Model", "ViewSize", 600);
        ini.WriteInteger("SplitViews_Model", "SplitSize", 150);
        ini.WriteString("SplitViews_Map", "ActivePage", "TCtlRecorderChart");
        ini.UpdateFile();
    }

    TSeen second;
    RunOnce(second);
    EXPECT_EQ(second.IniPath, first.IniPath);
    EXPECT_EQ(second.SubViews, QStringList({"TCtlRecorderChart", "TPageMap", "TCtlRecorderChart"}));
    TMemIniFile ini(first.IniPath);
    EXPECT_EQ(ini.ReadString("SplitViews_Model", "ActivePage", "?"), QStringLiteral("TPageMap"));
    EXPECT_EQ(ini.ReadString("SplitViews_Map", "ActivePage", "?"), QStringLiteral("TCtlRecorderChart"));
    EXPECT_EQ(ini.ReadString("SplitViews_AutoSetup", "ActivePage", "?"), QStringLiteral("TCtlRecorderChart"));
    for (const char* section : sections) {
        EXPECT_GT(ini.ReadInteger(QLatin1String(section), "ViewSize", 0), 0) << section;
        EXPECT_GT(ini.ReadInteger(QLatin1String(section), "SplitSize", 0), 0) << section;
    }
    // The window's rescaling after the start keeps the restored split: its ratio comes back.
    const double ratio = double(ini.ReadInteger("SplitViews_Model", "SplitSize", 0)) /
                         double(ini.ReadInteger("SplitViews_Model", "ViewSize", 1));
    EXPECT_NEAR(ratio, 0.25, 0.01);
}

TEST(SplitPagesE2E, EachOpensFromItsActionWithoutTheBeepOfARefusedChange) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    TOrvexApplication& app = TestApplication("WinSplitPagesE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    QTimer answer;
    AnswerModalDialogs(answer);
    auto* startup = new TBeepRecordingStartup;
    TFormMainOrvex* form = nullptr;
    struct TCase {
        const char* Action;
        const char* Page;
    };
    const TCase cases[] = {
        {.Action = "ActAutoSetup", .Page = "PageAutoSetup"},
        {.Action = "ActModel", .Page = "PageModel"},
        {.Action = "ActMap", .Page = "PageMap"},
        {.Action = "ActCorrsMap", .Page = "PageCorrsMap"},
        {.Action = "ActLinearCorrs", .Page = "PageLinearCorrs"},
    };
    QStringList refused;
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        for (const TCase& c : cases) {
            // From another page each time: the split page is changed to, not kept.
            OrvexControllerVcl->Action("ActStatus")->Execute();
            startup->Beeper->Beeps.clear();
            OrvexControllerVcl->Action(c.Action)->Execute();
            if (!startup->Beeper->Beeps.isEmpty() || !ViewSwitcher->HasActiveView(QLatin1String(c.Page))) {
                refused << QStringLiteral("%1: beeps [%2], %3 shown %4")
                               .arg(QLatin1String(c.Action), startup->Beeper->Beeps.join(','),
                                    QLatin1String(c.Page))
                               .arg(ViewSwitcher->HasActiveView(QLatin1String(c.Page)));
            }
        }
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();
    TOrvexApplication::OnShowException = nullptr;
    EXPECT_TRUE(refused.isEmpty()) << refused.join('\n').toStdString();
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
}

}  // namespace
