// labels: ui
// The event engine: an engine form's handlers and recorded bindings wired onto the same-named
// controls of several pages, the target page inside a handler, the mismatch and order errors, and
// a handler that throws leaving the engine ready for the next event.

#include "Lib.Binder.h"
#include "Lib.ControlRttiWidgets.h"
#include "Lib.DataState.h"
#include "Lib.EventEngine.h"
#include "Lib.Variables.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

namespace {

// A menu binding that records what the engine hands it.
class TRecordingMenuBinding : public TBinding {
public:
    using TBinding::TBinding;
    // The menu arrays are recorded so the test can see what replay hands them. Returning this
    // keeps the chained calls on a binding working. The unnamed and plain double parameters are
    // ignored.
    TBinding* SetMenuValueArray(const std::vector<double>& Values, const QString& Format, const QString&,
                                const QString& Disabled, const QString&, double, double) override {
        MenuValues = Values;
        MenuFormat = Format;
        MenuDisabled = Disabled;
        return this;
    }
    TBinding* SetMenuStringArray(const QStringList& Strings) override {
        MenuStrings = Strings;
        return this;
    }
    std::vector<double> MenuValues;
    QString MenuFormat, MenuDisabled;
    QStringList MenuStrings;
};

// Option and Level exist in matching device and UI lists. A page built by Page has controls named
// like the engine's, so wiring can pair them by name.
struct EventEngineTest : ::testing::Test {
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "LibEventEngineTest";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }
    void SetUp() override {
        RegisterWidgetRtti();
        for (TVariableList* l : {&DevModule, &Module}) {
            TBoolByteVariable::CreateParam(l, "S:Option", 0);
            TByteVariable::CreateParam(l, "S:Level", 10);
        }
        // Option is index 0 and Level index 1, in the order they were created.
        Option = Module.GetVariableByIndex(0);
        Level = Module.GetVariableByIndex(1);
        Dev.Append(&DevModule, 0, -1);
        UI.Append(&Module, 0, -1);
        UI.SyncEvents(&Dev);
        UI.SetOnVariableChange([this](TVariable* V) { B.MarkBindingsForUpdate(V); });
        // The engine's object name appears in its error messages, for example in
        // "EngineConfiguration is already registered".
        Engine.setObjectName("EngineConfiguration");
    }
    void TearDown() override {
        UI.SetOnVariableChange({});
        // The menu binding factory is set through TBinder itself, not through one binder. It is
        // reset so a lambda holding a finished test's locals is not called later.
        TBinder::SetMenuBindingFactory({});
    }
    // A page with the engine's two controls.
    std::unique_ptr<QWidget> Page(const QString& Name) {
        // The unique_ptr owns the page, and the page owns both controls through Qt parenting.
        auto page = std::make_unique<QWidget>();
        page->setObjectName(Name);
        (new QCheckBox(page.get()))->setObjectName("ChBOption");
        (new QSlider(page.get()))->setObjectName("TrBLevel");
        return page;
    }

    TGlobalDevState Dev;
    TGlobalUIState UI;
    TVariableList DevModule, Module;
    TBinder B;
    TEventEngine EE;
    TBaseEvents Engine;
    TVariable* Option = nullptr;
    TVariable* Level = nullptr;
};

// One handler on the engine's checkbox is wired onto the same-named checkbox of two pages. Each
// firing sees the page control that fired as its target. Outside the handler there is no current
// engine and no target page.
TEST_F(EventEngineTest, TwoPagesGetTheHandlerAndTheFiringPageIsTheTarget) {
    auto* engineBox = new QCheckBox(&Engine);
    engineBox->setObjectName("ChBOption");
    std::vector<QObject*> found;
    // The handler brackets its work with BeginEvent and EndEvent, and looks up the target control
    // between the two calls.
    ControlRtti::SetEvent(engineBox, "OnClick", TNotifyEvent([&](QObject* Sender) {
                              EE.BeginEvent(&Engine, Sender);
                              found.push_back(Engine.FindTargetPageControl(Sender));
                              EE.EndEvent(&Engine, Sender);
                          }));
    EE.RegisterEvents(&Engine);
    auto first = Page("PageConfigBasic");
    auto second = Page("PageConfigAdvanced");
    EE.WireEvents(first.get());
    EE.WireEvents(second.get());
    EXPECT_EQ(EE.CurrentEngine(), nullptr);

    auto* box1 = first->findChild<QCheckBox*>("ChBOption");
    auto* box2 = second->findChild<QCheckBox*>("ChBOption");
    // Checking a page box fires the wired OnClick. Box2 goes first, so the found list must hold
    // box2 before box1.
    box2->setChecked(true);
    box1->setChecked(true);
    EXPECT_EQ(found, (std::vector<QObject*>{box2, box1}));
    EXPECT_EQ(Engine.TargetPage(), nullptr);
    EXPECT_EQ(EE.Events().size(), 2u);  // one event info per (handler, page control)
}

// A wired page answers the engines' look-ups by name from its controls at wiring: the first of a
// name, none for a name it lacks, and the tree's present control when the wired one has gone or
// been renamed. A page never wired is searched.
TEST_F(EventEngineTest, LookUpsOnAWiredPageFollowItsControlsAtWiring) {
    // BtnElsewhere has no counterpart on the page, which shows the answer for a name the page
    // lacks.
    auto* engineBox = new QCheckBox(&Engine);
    engineBox->setObjectName("ChBOption");
    auto* engineSlider = new QSlider(&Engine);
    engineSlider->setObjectName("TrBLevel");
    auto* engineOther = new QPushButton(&Engine);
    engineOther->setObjectName("BtnElsewhere");
    EE.RegisterEvents(&Engine);
    auto page = Page("PageConfigBasic");
    auto* inner = new QWidget(page.get());
    (new QCheckBox(inner))->setObjectName("ChBOption");  // a second of the name, later in the tree
    EE.WireEvents(page.get());
    // Only direct children are searched here, so this is the page's own ChBOption and not the one
    // inside inner.
    auto* box = page->findChild<QCheckBox*>("ChBOption", Qt::FindDirectChildrenOnly);
    auto* slider = page->findChild<QSlider*>("TrBLevel");

    Engine.SetTargetPage(page.get());
    // At wiring the first control with the name is the page's own checkbox.
    EXPECT_EQ(Engine.FindTargetPageControl(engineBox), box);
    EXPECT_EQ(Engine.FindTargetPageControl(engineSlider), slider);
    EXPECT_EQ(Engine.FindTargetPageControl(engineOther), nullptr);
    EXPECT_FALSE(Engine.HasTargetPageControl(engineOther));
    Engine.FindTargetPageControl(engineOther);  // empties the one-entry cache
    // The wired box is gone. The lookup searches the tree, where inner comes before the
    // replacement among the page's children, so inner's checkbox is found.
    delete box;
    auto* replacement = new QCheckBox(page.get());
    replacement->setObjectName("ChBOption");
    EXPECT_EQ(Engine.FindTargetPageControl(engineBox), inner->findChild<QCheckBox*>("ChBOption"));
    // Renamed, the wired slider no longer matches, and no other slider carries the name, so the
    // lookup gives null.
    slider->setObjectName("TrBRenamed");
    EXPECT_EQ(Engine.FindTargetPageControl(engineSlider), nullptr);
    Engine.SetTargetPage(nullptr);

    auto unwired = Page("PageConfigAdvanced");
    Engine.SetTargetPage(unwired.get());
    // A page that was never wired is searched directly and still finds its slider.
    EXPECT_EQ(Engine.FindTargetPageControl(engineSlider), unwired->findChild<QSlider*>("TrBLevel"));
    Engine.SetTargetPage(nullptr);
}

// The engine's bindings are recorded by EE.Bind and created again on the page's same-named
// controls at WireEvents, keeping the value table and menu arrays.
TEST_F(EventEngineTest, RecordedBindingsAreReplayedWithTheirTablesAndMenus) {
    auto* engineSlider = new QSlider(&Engine);
    engineSlider->setObjectName("TrBLevel");
    auto* engineButton = new QPushButton(&Engine);
    engineButton->setObjectName("GwBLevel");
    EE.RegisterEvents(&Engine);
    EE.Bind(Level, engineSlider, "Position", {boReadWrite, boIntArray}, "OnChange")
        ->SetArray(std::vector<int>{5, 10, 20}, 10);
    std::vector<TRecordingMenuBinding*> menus;
    // The factory is installed after the first Bind. Exactly one menu binding comes out of it, for
    // the page button at wiring, so recording the engine's binding did not create one through it.
    TBinder::SetMenuBindingFactory([&](QObject* C, TVariable* V, const QString& Cat, const TPropertyInfo* P,
                                       QObject* I, const TBindOptions& O) {
        auto binding = std::make_unique<TRecordingMenuBinding>(C, V, Cat, P, I, O);
        menus.push_back(binding.get());
        return binding;
    });
    EE.Bind(Level, engineButton, "Caption", {boReadWrite, boValueMenu}, "")
        ->SetMenuValueArray({1, 2}, "%.0f", "%.0f", "Off", "", 1, 0);

    QWidget page;
    page.setObjectName("PageConfigBasic");
    auto* slider = new QSlider(&page);
    slider->setObjectName("TrBLevel");
    auto* button = new QPushButton(&page);
    button->setObjectName("GwBLevel");
    EE.WireEvents(&page);

    // This pushes Level's current value to every control bound to it, including the replayed
    // slider.
    B.ForceBindingEvents(Level);
    EXPECT_EQ(slider->value(), 1);  // 10 is entry 1 of the table
    slider->setValue(2);
    EXPECT_EQ(Level->IntValue(), 20);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0]->Control(), button);
    EXPECT_EQ(menus[0]->MenuValues, (std::vector<double>{1, 2}));
    EXPECT_EQ(menus[0]->MenuDisabled, "Off");
}

TEST_F(EventEngineTest, MismatchesAndOrderErrorsSayWhatIsWrong) {
    // The lambda returns the problem's message, or an empty string when nothing is thrown.
    auto message = [](const std::function<void()>& Fn) {
        try {
            Fn();
        } catch (const EEventEngineProblem& e) {
            return e.Message();
        }
        return QString();
    };
    QCheckBox loose;
    loose.setObjectName("ChBLoose");
    // Binding before any engine is registered is refused.
    EXPECT_EQ(message([&] { EE.BindReadOnly(Option, &loose, [](const TVariableChange&) {}); }),
              "$$$$  Unknown event engine, please call RegisterEvent() first");

    // The engine's ChBOption is a radio button while the page's is a checkbox. Wiring refuses the
    // pair even though the names match.
    auto* radio = new QRadioButton(&Engine);
    radio->setObjectName("ChBOption");
    ControlRtti::SetEvent(radio, "OnClick", TNotifyEvent([](QObject*) {}));
    EE.RegisterEvents(&Engine);
    // Registering the same engine a second time is refused.
    EXPECT_EQ(message([&] { EE.RegisterEvents(&Engine); }),
              "$$$$ Event engine: EngineConfiguration is already registered");

    auto page = Page("PageConfigBasic");
    EXPECT_EQ(message([&] { EE.WireEvents(page.get()); }),
              "$$$$ Found component ChBOption: QCheckBox, but it differs from ChBOption: QRadioButton");
    EXPECT_EQ(EE.CurrentEngine(), nullptr);  // cleared after the error too

    QCheckBox stranger;
    EXPECT_EQ(message([&] { EE.BeginEvent(&Engine, &stranger); }),
              "$$$$ BeginEvent was unable to find TEventInfo for ");
    // There is no current engine, so EndEvent cannot find a matching BeginEvent.
    EXPECT_EQ(message([&] { EE.EndEvent(&Engine, &stranger); }),
              "$$$$  CurrentEngine not assigned - EndEvent called without calling BeginEvent?");
}

// A bound control with no handler is still checked by class. Its message says "control", where a
// handler's says "component".
TEST_F(EventEngineTest, ABindingOnAControlOfAnotherClassIsRefused) {
    auto* engineBox = new QRadioButton(&Engine);
    engineBox->setObjectName("ChBOption");
    EE.RegisterEvents(&Engine);
    EE.Bind(Option, engineBox, "Checked", {boReadWrite, boBoolValue}, "OnClick");
    auto page = Page("PageConfigBasic");
    try {
        EE.WireEvents(page.get());
        FAIL() << "no exception";
    } catch (const EEventEngineProblem& e) {
        EXPECT_EQ(e.Message(),
                  "$$$$ Found control ChBOption: QCheckBox, but it differs from ChBOption: QRadioButton");
    }
}

// The first run throws between BeginEvent and EndEvent. The engine must still be cleared, or the
// second BeginEvent would start inside a stale event.
TEST_F(EventEngineTest, AHandlerThatThrowsStillEndsItsEvent) {
    auto* engineBox = new QCheckBox(&Engine);
    engineBox->setObjectName("ChBOption");
    int runs = 0;
    ControlRtti::SetEvent(engineBox, "OnClick", TNotifyEvent([&](QObject* Sender) {
                              EE.BeginEvent(&Engine, Sender);
                              if (++runs == 1) {
                                  throw EProgrammingError(QStringLiteral("handler failed"));
                              }
                              EE.EndEvent(&Engine, Sender);
                          }));
    EE.RegisterEvents(&Engine);
    auto page = Page("PageConfigBasic");
    EE.WireEvents(page.get());
    auto* box = page->findChild<QCheckBox*>("ChBOption");
    // The page box's wired OnClick is read back as a handler variant and called directly with the
    // page box as sender.
    const TEventHandler handler = ControlRtti::GetEvent(box, "OnClick");
    EXPECT_THROW(std::get<TNotifyEvent>(handler)(box), EProgrammingError);
    EXPECT_EQ(EE.CurrentEngine(), nullptr);
    EXPECT_EQ(Engine.TargetPage(), nullptr);
    std::get<TNotifyEvent>(handler)(box);  // the next event starts cleanly
    EXPECT_EQ(runs, 2);
}

// The combo box carries both OnChange and OnSelect, so registering the engine throws.
TEST_F(EventEngineTest, ASecondHandlerOnOneEngineComponentIsRefused) {
    auto* combo = new QComboBox(&Engine);
    combo->setObjectName("CmbLevel");
    ControlRtti::SetEvent(combo, "OnChange", TNotifyEvent([](QObject*) {}));
    ControlRtti::SetEvent(combo, "OnSelect", TNotifyEvent([](QObject*) {}));
    try {
        EE.RegisterEvents(&Engine);
        FAIL() << "no exception";
    } catch (const EEventEngineProblem& e) {
        EXPECT_TRUE(
            e.Message().startsWith("$$$$ Event engine: EngineConfiguration.CmbLevel has a second handler"))
            << e.Message().toStdString();
    }
}

// The engines' view operations reach a page through its wrapper, with the page as their target.
class TCountingEngine : public TBaseEvents {
public:
    // Each call records the target page it sees, so the test can check what the wrapper set during
    // the call.
    void UpdateCyclicValues() override { Targets.push_back(TargetPage()); }
    std::vector<QObject*> Targets;
};

// A page's wrapper is made once and handed back on later asks. Through it, UpdateCyclicValues runs
// with the page as target, and the target is reset afterwards. SetThreadOptions through the
// wrapper is refused.
TEST_F(EventEngineTest, APageForwardsItsViewOperationsToTheEngines) {
    TCountingEngine counting;
    counting.setObjectName("EngineDI");
    EE.RegisterEvents(&counting);
    EE.RegisterEvents(&Engine);
    auto page = Page("PageDIConfig");
    TBaseViewWrapper* wrapper = EE.Wrapper(page.get());
    EXPECT_EQ(EE.Wrapper(page.get()), wrapper);
    wrapper->UpdateCyclicValues();
    EXPECT_EQ(counting.Targets, std::vector<QObject*>{page.get()});
    EXPECT_EQ(counting.TargetPage(), nullptr);
    try {
        wrapper->SetThreadOptions(true);
        FAIL() << "no exception";
    } catch (const EEventEngineProblem& e) {
        EXPECT_EQ(e.Message(),
                  "$$$$ Do not call TBaseViewWrapper.SetThreadOptions from QWidget.SetThreadOptions");
    }
    // On the plain TBaseEvents engine, UpdateUI throws.
    EXPECT_THROW(Engine.UpdateUI(true), EProgrammingError);
}

}  // namespace
