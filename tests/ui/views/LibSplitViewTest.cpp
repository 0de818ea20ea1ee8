// labels: e2e
// A split page and a tool window in the real main window and its view switcher: the sub-views'
// notebook pages carry the registered class names, the layout comes back from the INI file on
// "RESIZE_HELPER_READY" (the stored page, the splitter ratio, at least one pixel, never more than
// the view), showing the page activates its top view and current sub-view, a choice from the
// splitter's menu swaps the active sub-view and rewrites only its own section of the INI file; a
// one-page tool window closes on a page change, a multi-page one hides and comes back, and Esc
// closes a docked one.

#include "AdvMenus.h"
#include "AdvSplitter.h"
#include "App.Startup.h"
#include "Lib.BaseView.h"
#include "Lib.Common.h"
#include "Lib.MessageQueue.h"
#include "Lib.SplitView.h"
#include "Lib.Types.h"
#include "Platform.IniFiles.h"
#include "RwNotebook.h"
#include "Win.DlgToolWindow.h"
#include "Win.FormMain.h"

#include "TestApplication.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// A part of the split page; counts its activations.
class TPart : public TBaseView {
    Q_OBJECT
public:
    TPart(QObject* AOwner, bool AutoCreate) : TBaseView(AOwner, AutoCreate) {}
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override {}
    void UpdateControlSize(QWidget*) override {}
    void RetranslateUI() override {}
    void SetThreadOptions(bool Active) override { ThreadOptions += Active ? 1 : 0; }
    void UpdateCyclicValues() override {}
    void UpdateGUIToHardware() override {}
    void UpdateUI(bool) override {}
    int ThreadOptions = 0;
};

class TTopPart : public TPart {
    Q_OBJECT
public:
    using TPart::TPart;
};
class TModelPart : public TPart {
    Q_OBJECT
public:
    using TPart::TPart;
};
class TRecorderPart : public TPart {
    Q_OBJECT
public:
    using TPart::TPart;
};

// Another page to change to.
class TStatusPage : public TPart {
    Q_OBJECT
public:
    TStatusPage(QObject* AOwner, bool AutoCreate) : TPart(AOwner, AutoCreate) {
        setObjectName(QStringLiteral("PageStatus"));
        setWindowTitle(QStringLiteral("PageStatus"));
    }
};

// Stands in for the map's split page: the map's top view over the model and the recorder.
class TTestSplitPage : public TSplitView {
    Q_OBJECT
public:
    TTestSplitPage(QObject* AOwner, bool AutoCreate) : TSplitView(AOwner, AutoCreate) {
        setObjectName(QStringLiteral("SplitPageMap"));
        setWindowTitle(QStringLiteral("PageMap"));
        TBaseView* top = nullptr;
        ViewSwitcher->CreateBaseView(TBaseView::ClassOf<TTopPart>(), top, this, false);
        AddView(top);
        InitCategoryViews(QStringLiteral("SplitViews_Map"));
    }
};

class TTestTool : public TDlgToolWindow {
    Q_OBJECT
public:
    TTestTool(TToolWindowType Type, TToolWindowChangeViewAction Action) : FType(Type), FAction(Action) {
        resize(120, 80);
    }
    TToolWindowType GetWindowType() const override { return FType; }
    bool CanShowForPage(const QString& PageName) const override { return PageName == "PageMap"; }
    TToolWindowChangeViewAction GetChangeViewAction() const override { return FAction; }

private:
    TToolWindowType FType;
    TToolWindowChangeViewAction FAction;
};

class SplitPage : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication("LibSplitViewTest");
        ASSERT_TRUE(Home.isValid());
        // The INI file lies in the test's own folder.
        qputenv("HOME", Home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (Home.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (Home.path() + "/config").toUtf8());
        TOrvexApplication::OnShowException = [this](const QString& Text) { Shown << Text; };
        RegisterSplitViewClass<TModelPart>(QStringLiteral("TPageModel"));
        RegisterSplitViewClass<TRecorderPart>(QStringLiteral("TCtlRecorderChart"));
        Startup = std::make_unique<TStartup>();
        Startup->DataModuleCreate();
        Form = new TFormMainOrvexQuarn;
        Startup->SetMainForm(Form);
        Page = TBaseView::Create<TTestSplitPage>(nullptr, true);
        Status = TBaseView::Create<TStatusPage>(nullptr, true);
    }

    // The rest of the start with this INI file, up to the layout's restoring.
    void Start(const QByteArray& Ini) {
        const QString product = Common->GetVerFileDescription().trimmed();
        Startup->ConfigObject()->Init(product.isEmpty() ? QStringLiteral("ORVEX") : product);
        IniPath = Startup->ConfigObject()->IniFilePath();
        QFile file(IniPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(Ini);
        file.close();
        Startup->ProgramStart();
        MessageQueue->TimerMessages->start();  // the controller starts it when it initialises
        MessageQueue->DispatchNow();
        MessageQueue->TimerMessages->stop();
    }

    void TearDown() override {
        Status->deleteLater();
        QCoreApplication::sendPostedEvents(Status, QEvent::DeferredDelete);
        Page->deleteLater();
        QCoreApplication::sendPostedEvents(Page, QEvent::DeferredDelete);
        Form->deleteLater();
        QCoreApplication::sendPostedEvents(Form, QEvent::DeferredDelete);
        Startup->DataModuleDestroy();
        Startup.reset();
        UnregisterSplitViewClass(QStringLiteral("TPageModel"));
        UnregisterSplitViewClass(QStringLiteral("TCtlRecorderChart"));
        TOrvexApplication::OnShowException = nullptr;
        EXPECT_TRUE(Shown.isEmpty()) << Shown.join('\n').toStdString();
    }

    QByteArray IniBytes() const {
        QFile file(IniPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList PageNames() const {
        QStringList names;
        for (int i = 0; i < Page->Notebook()->PageCount(); ++i) {
            names << Page->Notebook()->Page(i)->Caption();
        }
        return names;
    }
    bool IsActive(TBaseView* View) const {
        const auto& active = static_cast<TViewSwitcher*>(ViewSwitcher)->ActiveViews();
        return std::count(active.begin(), active.end(), View) == 1;
    }

    QTemporaryDir Home;
    QStringList Shown;
    QString IniPath;
    std::unique_ptr<TStartup> Startup;
    TFormMainOrvex* Form = nullptr;
    TTestSplitPage* Page = nullptr;
    TStatusPage* Status = nullptr;
};

TEST_F(SplitPage, RestoresTheStoredSubViewAndAMenuChoiceRewritesOnlyItsSection) {
    // Another split section, a foreign one and a short "Settings" section: a save of the whole file
    // would add the settings' missing keys.
    Start(
        "[Settings]\r\nLanguage=en\r\n"
        "[SplitViews_Map]\r\nActivePage=TCtlRecorderChart\r\nViewSize=600\r\nSplitSize=150\r\n"
        "[SplitViews_Model]\r\nActivePage=TPageMap\r\nViewSize=10\r\nSplitSize=5\r\n"
        "[Elsewhere]\r\nKey = a  b \r\n");
    // Named after the registered classes; the design page "Default" took the first one's name.
    EXPECT_EQ(PageNames(), (QStringList{"TPageModel", "TCtlRecorderChart"}));
    ASSERT_EQ(Page->SubViews().size(), 2u);
    auto* model = qobject_cast<TModelPart*>(Page->SubViews()[0]);
    auto* recorder = qobject_cast<TRecorderPart*>(Page->SubViews()[1]);
    ASSERT_TRUE(model && recorder);
    EXPECT_EQ(Page->Notebook()->ActivePage(), QStringLiteral("TCtlRecorderChart"));

    // Shown: the top view and the recorder are the active views, the split form itself is not.
    ViewSwitcher->ChangeView(QStringLiteral("PageMap"), nullptr, true);
    auto* top = qobject_cast<TTopPart*>(Page->Views().front());
    EXPECT_TRUE(IsActive(top));
    EXPECT_TRUE(IsActive(recorder));
    EXPECT_FALSE(IsActive(model));
    EXPECT_FALSE(IsActive(Page));

    const QByteArray before = IniBytes();
    ASSERT_TRUE(before.contains("[Elsewhere]"));
    const int topOptions = top->ThreadOptions;
    // Right click on the splitter, "Model" from its menu.
    QTest::mousePress(Page->Splitter(), Qt::RightButton, {}, QPoint(20, 5));
    TAdvPopupMenu* menu = Page->PopMnAdvSplitter();
    QStringList captions;
    QAction* modelItem = nullptr;
    for (QAction* item : menu->actions()) {
        captions << item->text() + (item->isChecked() ? "*" : "");
        if (item->text() == QStringLiteral("Model")) {
            modelItem = item;
        }
    }
    EXPECT_EQ(captions, (QStringList{"Model", "Recorder*"}));
    ASSERT_NE(modelItem, nullptr);
    modelItem->trigger();
    menu->hide();

    EXPECT_TRUE(IsActive(model));
    EXPECT_FALSE(IsActive(recorder));
    EXPECT_TRUE(IsActive(top));
    EXPECT_GT(top->ThreadOptions, topOptions);
    const QString sizes = QStringLiteral("ViewSize=%1\r\nSplitSize=%2\r\n")
                              .arg(Page->PnlView()->height())
                              .arg(Page->PnlSplitViewBottom()->height());
    QByteArray expected = before;
    const qsizetype from = expected.indexOf("[SplitViews_Map]\r\n");
    const qsizetype to = expected.indexOf("[SplitViews_Model]");
    ASSERT_TRUE(from >= 0 && to > from);
    expected.replace(from, to - from, "[SplitViews_Map]\r\nActivePage=TPageModel\r\n" + sizes.toLatin1());
    EXPECT_EQ(IniBytes(), expected);
}

TEST_F(SplitPage, WithoutAStoredPageTheFirstSubViewIsShownAndWrittenAtTheNextSave) {
    Start("[SplitViews_Map]\r\nViewSize=0\r\n");
    EXPECT_EQ(Page->Notebook()->PageIndex(), 0);
    EXPECT_EQ(Page->SplitViewSettings()->ActivePage(), QStringLiteral("TPageModel"));
    // No stored position: the current sizes are taken as they are.
    EXPECT_EQ(Page->SplitViewSettings()->ViewSize(), Page->PnlView()->height());
    EXPECT_EQ(Page->SplitViewSettings()->SplitSize(), 140);
    Config->SaveIniFile();
    TMemIniFile ini(IniPath);
    EXPECT_EQ(ini.ReadString("SplitViews_Map", "ActivePage", "?"), QStringLiteral("TPageModel"));
}

TEST_F(SplitPage, TheSplitterRatioComesBackScaledToTheViewAtLeastOnePixelAndNeverMore) {
    Start({});
    const struct {
        int ViewSize, SplitSize, ViewHeight, Bottom;
    } rows[] = {
        {600, 150, 400, 100},  // a quarter of the view
        {1000, 1, 400, 1},     // 0.4 pixels rounds to 0: at least 1
        {800, 5, 400, 2},      // 2.5 rounds half to even
        {800, 7, 400, 4},      // 3.5 rounds half to even
        {100, 300, 400, 400},  // an edited ratio beyond the view: the view's height
    };
    for (const auto& row : rows) {
        Page->PnlView()->resize(Page->PnlView()->width(), row.ViewHeight);
        TMemIniFile ini(QString{});
        ini.WriteInteger("SplitViews_Map", "ViewSize", row.ViewSize);
        ini.WriteInteger("SplitViews_Map", "SplitSize", row.SplitSize);
        // Loading the section restores the layout at once, as the split view owns it by now.
        Page->SplitViewSettings()->Load(ini);
        EXPECT_EQ(Page->PnlSplitViewBottom()->height(), row.Bottom) << row.ViewSize << "/" << row.SplitSize;
        EXPECT_EQ(Page->PnlSplitViewBottom()->geometry().bottom(), row.ViewHeight - 1);
        EXPECT_EQ(Page->Splitter()->geometry().bottom() + 1, Page->PnlSplitViewBottom()->y());
    }
}

TEST_F(SplitPage, ToolWindowsFollowThePageChangesAndEscClosesADockedOne) {
    Start({});
    ViewSwitcher->ChangeView(QStringLiteral("PageMap"), nullptr, true);
    auto* activator = new QPushButton(Page->PnlSplitViewTop());
    activator->setGeometry(10, 10, 60, 24);
    activator->show();
    QPointer<TTestTool> onePage = new TTestTool(TWT_ONE_PAGE, TWCVA_CLOSE);
    ASSERT_TRUE(TDlgToolWindow::BeforeShowToolWindow(activator));
    onePage->AttachToActivator(activator);
    onePage->show();
    EXPECT_EQ(onePage->window(), Form);  // floats inside the main window, beside its button
    QPointer<TTestTool> multi = new TTestTool(TWT_MULTI_PAGE, TWCVA_HIDE_RESTORE);
    multi->SetDialogBorder(true);
    multi->show();

    ViewSwitcher->ChangeView(QStringLiteral("PageStatus"), nullptr, true);
    EXPECT_TRUE(onePage.isNull());
    ASSERT_FALSE(multi.isNull());
    EXPECT_TRUE(multi->isHidden());
    ViewSwitcher->ChangeView(QStringLiteral("PageMap"), nullptr, true);
    EXPECT_FALSE(multi->isHidden());

    // Esc in the main window: the application's key filter closes the docked window first.
    QPointer<TTestTool> docked = new TTestTool(TWT_ONE_PAGE, TWCVA_CLOSE);
    docked->AttachToActivator(activator);
    docked->show();
    QTest::keyClick(Form, Qt::Key_Escape);
    EXPECT_TRUE(docked.isNull());
    EXPECT_FALSE(multi.isNull());
    ViewSwitcher->CloseAllToolWindows();
    EXPECT_TRUE(multi.isNull());
}

}  // namespace

#include "LibSplitViewTest.moc"
