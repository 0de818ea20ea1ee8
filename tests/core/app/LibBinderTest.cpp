// labels: core threads
// The binder over plain controls: marking from any thread and updating on the main thread, the
// category filter, unbinding (also from inside an update), property paths, the up/down event and
// the binder's error texts. The option matrix over real widgets is in LibBinderWidgetsTest.

#include "Lib.Binder.h"
#include "Lib.DataState.h"
#include "Lib.Variables.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPoint>
#include <atomic>
#include <thread>

namespace {

// Sub-object reached through TTestControl's Brush property, so a dotted binding path such as
// "Brush.Color" has a second level to walk; Color is a plain int property with no event of its
// own.
class TTestBrush : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Color READ Color WRITE SetColor)
public:
    using QObject::QObject;
    int Color() const { return FColor; }
    void SetColor(int Value) { FColor = Value; }

private:
    // Starts at 0, so finding 255 after the update pass can only come from the binder's write
    // through the path.
    int FColor = 0;
};

// A control with one property of each kind. Position fires OnChange when set, as a track bar does.
class TTestControl : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Position READ Position WRITE SetPosition)
    Q_PROPERTY(double Value READ Value WRITE SetValue)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(QObject* Brush READ Brush)
    Q_PROPERTY(QObject* Nothing READ Nothing)
    Q_PROPERTY(QPoint Shade READ Shade WRITE SetShade)
public:
    // FBrush is built with this as its parent, making it a child QObject that lives inside the
    // control; the name becomes objectName, which the binder's error texts quote, as in "control
    // Ctl (TTestControl)".
    explicit TTestControl(const QString& Name, QObject* Parent = nullptr) : QObject(Parent), FBrush(this) {
        setObjectName(Name);
    }
    int Position() const { return FPosition; }
    // Every set counts a write and fires OnChange, but only when TControlEvents::Find returns an
    // event record for this control. A write made by the binder during an update therefore raises
    // the same notification as a user's move, which is the loop
    // AnUpdateThatChangesTheControlDoesNotScheduleAnother checks.
    void SetPosition(int Value) {
        FPosition = Value;
        ++Writes;
        if (auto* events = TControlEvents::Find(this)) {
            events->FireNotify(QStringLiteral("OnChange"));
        }
    }
    double Value() const { return FValue; }
    void SetValue(double Value) { FValue = Value; }
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value) { FChecked = Value; }
    QString Text() const { return FText; }
    void SetText(const QString& Value) { FText = Value; }
    // Read-only property with no setter: a binding can only change the brush's own properties
    // through the path, never replace the object.
    QObject* Brush() { return &FBrush; }
    // Always null, so binding to it yields the "empty property value" error in the error table.
    QObject* Nothing() { return nullptr; }
    // A QPoint is a record kind the binder refuses; the error table expects "tkRecord" for it.
    QPoint Shade() const { return FShade; }
    void SetShade(const QPoint& Value) { FShade = Value; }

    // The user moves the control.
    void UserSets(int Value) { SetPosition(Value); }
    // Fires the up/down click event with the button but leaves Position alone, so callers set
    // Position first to choose the value the click should write.
    void UserClicks(TUDBtnType Button) {
        TControlEvents::Of(this)->FireUDClick(QStringLiteral("OnClick"), Button);
    }

    // Counts every SetPosition call from any source, user or binder, so an unchanged count across
    // a pass shows the binder wrote nothing.
    int Writes = 0;

private:
    int FPosition = 0;
    double FValue = 0;
    bool FChecked = false;
    QString FText;
    QPoint FShade;
    TTestBrush FBrush;
};

// SetUp calls this for every test, but the static local's initializer runs once per process
// (thread-safe under C++11), so the class is registered once and its event list gets no
// duplicates. It declares three events: a notify event, an up/down click event, and an ekOther key
// event that exists only to draw the "Unsupported event type TKeyEvent" error. ClassName is the
// text the error messages print after the control's name.
void RegisterTestControl() {
    static const bool done = [] {
        TControlClassInfo& c = ControlRtti::Register(&TTestControl::staticMetaObject);
        c.ClassName = QStringLiteral("TTestControl");
        TControlEventInfo change;
        change.Name = QStringLiteral("OnChange");
        change.Kind = ekNotify;
        change.TypeName = QStringLiteral("TNotifyEvent");
        c.Events.push_back(change);
        TControlEventInfo click;
        click.Name = QStringLiteral("OnClick");
        click.Kind = ekUDClick;
        click.TypeName = QStringLiteral("TUDClickEvent");
        c.Events.push_back(click);
        TControlEventInfo key;
        key.Name = QStringLiteral("OnKeyDown");
        key.Kind = ekOther;
        key.TypeName = QStringLiteral("TKeyEvent");
        c.Events.push_back(key);
        return true;
    }();
    (void)done;
}

// Number of T:V variables in each list, and also the number of controls each stress cycle creates
// and binds.
constexpr int kStressVariables = 16;

// The UI state wired to the binder as the logic does it: every variable change marks.
struct BinderFixture : ::testing::Test {
    // Dev and UI are the two states the variable lists are appended to; B is declared after UI, so
    // it is destroyed before UI and the lists.
    TGlobalDevState Dev;
    TGlobalUIState UI;
    TVariableList DevModule, Module;
    TBinder B;
    TVariable* Speed = nullptr;
    TVariable* Flag = nullptr;
    TVariable* Name = nullptr;
    std::vector<TVariable*> StressVars;

    // Both lists get the same variables in the same order, so index 0 is Speed, 1 is Flag, 2 is
    // Name and 3 onward are the stress variables; the fixture's pointers are taken from Module,
    // the list appended to UI. Because the change callback calls MarkBindingsForUpdate, a
    // SetIntValue on any of them marks its bindings without updating anything until a pass runs.
    void SetUp() override {
        RegisterTestControl();
        for (TVariableList* l : {&DevModule, &Module}) {
            TWordVariable::CreateParam(l, "S:Speed", 0);
            TBoolByteVariable::CreateParam(l, "S:Flag", 0);
            TStringVariable::CreateParam(l, "S:Name", "", "", 8);
            for (int i = 0; i < kStressVariables; ++i) {
                TWordVariable::CreateParam(l, QStringLiteral("T:V%1").arg(i), 0);
            }
        }
        Speed = Module.GetVariableByIndex(0);
        Flag = Module.GetVariableByIndex(1);
        Name = Module.GetVariableByIndex(2);
        for (int i = 0; i < kStressVariables; ++i) {
            StressVars.push_back(Module.GetVariableByIndex(3 + i));
        }
        Dev.Append(&DevModule, 0, -1);
        UI.Append(&Module, 0, -1);
        UI.SyncEvents(&Dev);
        UI.SetOnVariableChange([this](TVariable* V) { B.MarkBindingsForUpdate(V); });
    }
    // Members are destroyed in reverse order, B before UI, so clearing the callback first keeps
    // any later change notification from UI from reaching a destroyed binder.
    void TearDown() override { UI.SetOnVariableChange({}); }
};

using BinderTest = BinderFixture;

// Marks coalesce: ten sets leave one mark, and the single pass reads the variable's current value,
// 10 * 100 = 1000, not any of the earlier ones.
TEST_F(BinderTest, TenChangesBetweenTwoTicksGiveOneUpdate) {
    TTestControl control("Ctl");
    int updates = 0;
    int shown = -1;
    B.BindReadOnly(Speed, &control, [&](const TVariableChange& C) {
        ++updates;
        shown = C.Variable->IntValue();
        EXPECT_EQ(C.Control, &control);
        EXPECT_EQ(C.Reason, crInternal);
    });
    for (int i = 1; i <= 10; ++i) {
        Speed->SetIntValue(i * 100);
    }
    EXPECT_EQ(updates, 0);  // marking only
    B.ProcessBindingEvents(QString());
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(shown, 1000);
    B.ProcessBindingEvents(QString());
    EXPECT_EQ(updates, 1);  // nothing marked any more
    // A quiet tick with nothing marked; the later change must still be caught even though passes
    // have found nothing for a while.
    B.ProcessBindingEvents(QString());
    // A change after quiet ticks is still shown at the next one.
    Speed->SetIntValue(7);
    B.ProcessBindingEvents(QString());
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(shown, 7);
}

// A pass updates in binding order, whatever order the changes came in.
TEST_F(BinderTest, APassUpdatesInTheOrderOfBindingNotOfChange) {
    TTestControl first("First"), second("Second");
    QStringList updated;
    B.BindReadOnly(Speed, &first, [&](const TVariableChange&) { updated << QStringLiteral("Speed"); });
    B.BindReadOnly(Flag, &second, [&](const TVariableChange&) { updated << QStringLiteral("Flag"); });
    Flag->SetIntValue(1);
    Speed->SetIntValue(2);
    B.ProcessBindingEvents(QString());
    EXPECT_EQ(updated, (QStringList{QStringLiteral("Speed"), QStringLiteral("Flag")}));
}

// The middle of three bindings on Speed throws; the pass still updates the one after it, and the
// broken binding's mark is cleared, so the next pass does not call it again (brokenCalls stays 1).
// Called directly, UpdateControl rethrows an EBindingError whose text adds "UpdateControl" before
// the handler's own message.
TEST_F(BinderTest, AThrowingUpdateIsUnmarkedAndTheOthersStillUpdate) {
    TTestControl first("First"), broken("Broken"), last("Last");
    int firstUpdates = 0, brokenCalls = 0, lastUpdates = 0;
    B.BindReadOnly(Speed, &first, [&](const TVariableChange&) { ++firstUpdates; });
    TBinding* bad = B.BindReadOnly(Speed, &broken, [&](const TVariableChange&) {
        ++brokenCalls;
        throw EBindingError(QStringLiteral("broken handler"));
    });
    B.BindReadOnly(Speed, &last, [&](const TVariableChange&) { ++lastUpdates; });

    Speed->SetIntValue(5);
    B.ProcessBindingEvents(QString());
    EXPECT_EQ(firstUpdates, 1);
    EXPECT_EQ(brokenCalls, 1);
    EXPECT_EQ(lastUpdates, 1);
    EXPECT_FALSE(bad->RequiresUpdate());
    B.ProcessBindingEvents(QString());
    EXPECT_EQ(brokenCalls, 1);

    // The failure is reworded for whoever calls the update directly.
    try {
        bad->UpdateControl();
        FAIL() << "no exception";
    } catch (const EBindingError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("UpdateControl $$$$  broken handler")))
            << e.Message().toStdString();
    }
}

// The update writes 42 into Position; SetPosition then fires OnChange, which would write 42 back
// into Speed and mark the binding again. The checks show the mark is gone after the pass and a
// second pass adds no writes. A user's move, by contrast, reaches Speed at once through OnChange,
// with no pass needed.
TEST_F(BinderTest, AnUpdateThatChangesTheControlDoesNotScheduleAnother) {
    // A track-bar-like control writes its value back when set; the mark this leaves is cleared
    // with the update.
    TTestControl bar("TrB");
    TBinding* binding = B.Bind(Speed, &bar, "Position", {boReadWrite, boIntValue}, "OnChange");
    Speed->SetIntValue(42);
    B.ProcessBindingEvents(QString());
    EXPECT_EQ(bar.Position(), 42);
    EXPECT_EQ(Speed->IntValue(), 42);
    EXPECT_FALSE(binding->RequiresUpdate());
    const int writes = bar.Writes;
    B.ProcessBindingEvents(QString());
    EXPECT_EQ(bar.Writes, writes);

    bar.UserSets(7);
    EXPECT_EQ(Speed->IntValue(), 7);
}

// a and b get explicit categories; shared gets none. Trace: Process("PageA") updates a and shared
// (1,0,1); the unfiltered pass then takes b (1,1,1); Force("PageB") updates b and shared without
// marks (1,2,2); MarkAll("PageA") plus a full pass reaches a and shared (2,2,3). Marking nullptr
// updates all three at once (3,3,4); forcing Speed on b touches b alone; ForceUpdateControls with
// a listed twice updates a twice, 3 to 5, so duplicates are not merged.
TEST_F(BinderTest, CategoriesFilterProcessingAndForcing) {
    QObject pageA, pageB;
    TTestControl a("A", &pageA), b("B", &pageB), shared("Shared");
    int ua = 0, ub = 0, us = 0;
    B.BindReadOnly(
        Speed, &a, [&](const TVariableChange&) { ++ua; }, "PageA");
    B.BindReadOnly(
        Speed, &b, [&](const TVariableChange&) { ++ub; }, "PageB");
    B.BindReadOnly(Speed, &shared, [&](const TVariableChange&) { ++us; });

    Speed->SetIntValue(1);
    B.ProcessBindingEvents("PageA");
    EXPECT_EQ(std::tuple(ua, ub, us), std::tuple(1, 0, 1));
    B.ProcessBindingEvents("PageA");    // leaves page B's mark for its own pass
    B.ProcessBindingEvents(QString());  // the rest of the marks
    EXPECT_EQ(std::tuple(ua, ub, us), std::tuple(1, 1, 1));

    B.ForceBindingEvents(QStringLiteral("PageB"));
    EXPECT_EQ(std::tuple(ua, ub, us), std::tuple(1, 2, 2));

    B.MarkAllBindingsForUpdate("PageA");
    B.ProcessBindingEvents(QString());
    EXPECT_EQ(std::tuple(ua, ub, us), std::tuple(2, 2, 3));

    // nil updates every bound control at once.
    B.MarkBindingsForUpdate(nullptr);
    EXPECT_EQ(std::tuple(ua, ub, us), std::tuple(3, 3, 4));

    B.ForceBindingEvents(Speed, &b);
    EXPECT_EQ(std::tuple(ua, ub, us), std::tuple(3, 4, 4));
    B.ForceUpdateControls({&a, &a});
    EXPECT_EQ(ua, 5);
}

// SetCategoryHolderTest sets a predicate shared by every binder, here "has a true holder
// property". inner sits in panel, which sits in form, so its default category is form's objectName
// "FormX"; loose has no parent and gets an empty category; an explicit category overrides the
// search.
TEST_F(BinderTest, TheDefaultCategoryIsTheNearestHolder) {
    TBinder::SetCategoryHolderTest([](const QObject* O) { return O->property("holder").toBool(); });
    QObject form;
    form.setObjectName("FormX");
    form.setProperty("holder", true);
    QObject panel(&form);
    TTestControl inner("Inner", &panel), loose("Loose");
    EXPECT_EQ(B.BindReadOnly(Speed, &inner, [](const TVariableChange&) {})->Category(), "FormX");
    EXPECT_EQ(B.BindReadOnly(Speed, &loose, [](const TVariableChange&) {})->Category(), "");
    EXPECT_EQ(B.BindReadOnly(
                   Speed, &inner, [](const TVariableChange&) {}, "Given")
                  ->Category(),
              "Given");
    // The predicate is shared, so it is reset for later tests; EXPECT_EQ does not stop the test,
    // so this line is always reached.
    TBinder::SetCategoryHolderTest({});
}

// Binding hooks OnChange and chains any handler the control already had, so one user move writes
// Speed and also calls the own handler. After Unbind the earlier handler is back: the move to 9
// calls it again (ownCalls 2) but leaves Speed at 3. The bind info for Speed outlives its
// bindings, with a count of 0.
TEST_F(BinderTest, UnbindGivesTheControlItsOwnHandlerBack) {
    TTestControl withHandler("With"), without("Without");
    int ownCalls = 0;
    ControlRtti::SetEvent(&withHandler, "OnChange", TNotifyEvent([&](QObject*) { ++ownCalls; }));
    B.Bind(Speed, &withHandler, "Position", {boReadWrite, boIntValue}, "OnChange");
    B.Bind(Speed, &without, "Position", {boReadWrite, boIntValue}, "OnChange");

    withHandler.UserSets(3);  // the binding writes, then calls the control's own handler
    EXPECT_EQ(Speed->IntValue(), 3);
    EXPECT_EQ(ownCalls, 1);

    B.Unbind(&withHandler);
    B.Unbind(&without);
    withHandler.UserSets(9);
    without.UserSets(9);
    EXPECT_EQ(Speed->IntValue(), 3);
    EXPECT_EQ(ownCalls, 2);
    // No handler before binding: an empty one stays in the event.
    EXPECT_TRUE(EventAssigned(ControlRtti::GetEvent(&without, "OnChange")));
    EXPECT_EQ(B.FindBindInfo(Speed)->BindingCount(), 0);
}

// kept is a copy of the handler the binder installed; after Unbind, calling it directly leaves
// Speed at 4 even though Position is now 7, so the copy no longer reaches the removed binding.
TEST_F(BinderTest, AHandlerKeptPastItsBindingDoesNothing) {
    // A copy of the hooked handler outlives the binding.
    TTestControl notify("Notify");
    B.Bind(Speed, &notify, "Position", {boReadWrite, boIntValue}, "OnChange");
    const TEventHandler kept = ControlRtti::GetEvent(&notify, "OnChange");
    ASSERT_TRUE(std::holds_alternative<TNotifyEvent>(kept));
    notify.UserSets(4);
    EXPECT_EQ(Speed->IntValue(), 4);

    B.Unbind(&notify);
    notify.SetPosition(7);
    std::get<TNotifyEvent>(kept)(&notify);
    EXPECT_EQ(Speed->IntValue(), 4);
}

// UnbindControls removes the parent itself (page was bound too), its direct child and a
// grandchild, and keeps the control under the sibling object. The heap objects are deleted with
// form, their parent, at the end of the scope.
TEST_F(BinderTest, UnbindControlsTakesWhatIsBelowTheParentAndNothingElse) {
    QObject form;
    auto* page = new QObject(&form);
    auto* panel = new QObject(page);
    auto* other = new QObject(&form);
    auto* direct = new TTestControl("Direct", page);
    auto* deep = new TTestControl("Deep", panel);
    auto* outside = new TTestControl("Outside", other);
    for (QObject* control : {static_cast<QObject*>(direct), static_cast<QObject*>(deep),
                             static_cast<QObject*>(outside), static_cast<QObject*>(page)}) {
        B.BindReadOnly(Speed, control, [](const TVariableChange&) {});
    }
    B.UnbindControls(page);
    ASSERT_EQ(B.FindBindInfo(Speed)->BindingCount(), 1);
    EXPECT_EQ(B.FindBindInfo(Speed)->GetBinding(0)->Control(), outside);
}

// first's update unbinds the whole dialog while the pass is running; second's two bindings come
// later in the pass and are still marked, yet neither may run. The counts afterwards show all
// three bindings gone, and a fresh change produces no update.
TEST_F(BinderTest, AControlUnboundDuringAnUpdatePassIsNotTouchedAgain) {
    QObject dialog;
    auto* first = new TTestControl("First", &dialog);
    auto* second = new TTestControl("Second", &dialog);
    int secondUpdates = 0;
    B.BindReadOnly(Speed, first, [&](const TVariableChange&) { B.UnbindControls(&dialog); });
    B.BindReadOnly(Speed, second, [&](const TVariableChange&) { ++secondUpdates; });
    B.BindReadOnly(Flag, second, [&](const TVariableChange&) { ++secondUpdates; });
    Speed->SetIntValue(1);
    Flag->SetIntValue(1);
    B.ProcessBindingEvents(QString());  // ASan: the removed bindings must not be freed under the pass
    EXPECT_EQ(secondUpdates, 0);
    EXPECT_EQ(B.FindBindInfo(Speed)->BindingCount(), 0);
    EXPECT_EQ(B.FindBindInfo(Flag)->BindingCount(), 0);
    Speed->SetIntValue(2);
    B.ProcessBindingEvents(QString());
    EXPECT_EQ(secondUpdates, 0);
}

// Stack objects are destroyed in reverse order of declaration, so c, b, a and panel go before
// other and dialog; each child dies before its parent, and Qt never deletes a stack object a
// second time.
TEST_F(BinderTest, UnbindControlsTakesTheWholeTreeAndNothingElse) {
    QObject dialog, other;
    QObject panel(&dialog);
    TTestControl a("A", &panel), b("B", &dialog), c("C", &other);
    for (QObject* o : {static_cast<QObject*>(&a), static_cast<QObject*>(&b), static_cast<QObject*>(&c)}) {
        B.BindReadOnly(Speed, o, [](const TVariableChange&) {});
    }
    B.UnbindControls(&dialog);
    ASSERT_EQ(B.FindBindInfo(Speed)->BindingCount(), 1);
    EXPECT_EQ(B.FindBindInfo(Speed)->GetBinding(0)->Control(), &c);
}

// The path goes through the object Brush returns and writes Color on it; the control itself has no
// Color property.
TEST_F(BinderTest, APathLeadsThroughSubObjects) {
    TTestControl shape("ShpLed");
    B.Bind(Speed, &shape, "Brush.Color", {boReadOnly, boIntValue});
    Speed->SetIntValue(255);
    B.ProcessBindingEvents(QString());
    EXPECT_EQ(static_cast<TTestBrush*>(shape.Brush())->Color(), 255);
}

// boOneBased and boDisabledItem are given, yet a click writes Position unchanged: 0 stays 0 and 5
// stays 5. The control's own click handler still receives each button in order, so the binding
// chains it as OnChange chaining does.
TEST_F(BinderTest, UpDownClicksWriteThePositionAsItIs) {
    TTestControl upDown("UpD");
    std::vector<TUDBtnType> ownClicks;
    ControlRtti::SetEvent(&upDown, "OnClick",
                          TUDClickEvent([&](QObject*, TUDBtnType Button) { ownClicks.push_back(Button); }));
    B.Bind(Speed, &upDown, "Position", {boReadWrite, boIntValue, boOneBased, boDisabledItem}, "OnClick");
    upDown.SetPosition(0);
    upDown.UserClicks(btPrev);
    // Neither the one-based shift nor the disabled item applies to up/down clicks.
    EXPECT_EQ(Speed->IntValue(), 0);
    upDown.SetPosition(5);
    upDown.UserClicks(btNext);
    EXPECT_EQ(Speed->IntValue(), 5);
    EXPECT_EQ(ownClicks, (std::vector<TUDBtnType>{btPrev, btNext}));
}

// A user move calls the user-change handler with crUserChange, Speed as the variable and Tag 0;
// ForceUpdateControl calls the update handler with crInternal. OverrideCustomHandler replaces the
// handler a user move calls, and the binding records this in its details as
// bdOverridenCustomHandler.
TEST_F(BinderTest, CustomHandlersGetTheUserChange) {
    TTestControl control("Ctl");
    std::vector<TChangeReason> reasons;
    TBinding* binding = B.BindReadWrite(
        Speed, &control, [&](const TVariableChange& C) { reasons.push_back(C.Reason); },
        [&](const TVariableChange& C) {
            reasons.push_back(C.Reason);
            EXPECT_EQ(C.Variable, Speed);
            EXPECT_EQ(C.Tag, 0);
        },
        "OnChange");
    control.UserSets(1);
    B.ForceUpdateControl(&control);
    EXPECT_EQ(reasons, (std::vector<TChangeReason>{crUserChange, crInternal}));

    int overridden = 0;
    binding->OverrideCustomHandler([&](const TVariableChange&) { ++overridden; });
    control.UserSets(2);
    EXPECT_EQ(overridden, 1);
    EXPECT_TRUE(binding->Details().Contains(bdOverridenCustomHandler));
}

// The section argument filters which variables of the list are marked: snTarvoConfig marks none of
// these, while snUnknown marks all of them, giving one update for the single binding.
TEST_F(BinderTest, RefreshVariablesMarksOnlyTheSectionAsked) {
    TTestControl control("Ctl");
    int updates = 0;
    B.BindReadOnly(Speed, &control, [&](const TVariableChange&) { ++updates; });
    B.RefreshVariables(&Module, true, snTarvoConfig);  // another section
    B.ProcessBindingEvents(QString());
    EXPECT_EQ(updates, 0);
    B.RefreshVariables(&Module, true, snUnknown);  // no section text: every variable
    B.ProcessBindingEvents(QString());
    EXPECT_EQ(updates, 1);
}

// With true, a variable with extra text gets it into its hint, so Speed's hint now contains "Long
// text"; Flag has none and keeps its hint. With false, Speed has no real-value hint, so its hint
// becomes empty, while Flag's is again left alone.
TEST_F(BinderTest, ExtraHintsTakeTheLongTextOrTheRealValuesHint) {
    TTestControl control("Ctl");
    B.BindReadOnly(Speed, &control, [](const TVariableChange&) {});
    B.BindReadOnly(Flag, &control, [](const TVariableChange&) {});
    Speed->PutVarExtra("Long text");
    Speed->PutVarHint("old");
    Flag->PutVarHint("kept");
    B.UpdateBindingsForExtraHints(true);
    EXPECT_TRUE(Speed->VarHint().contains("Long text"));
    EXPECT_EQ(Flag->VarHint(), "kept");
    B.UpdateBindingsForExtraHints(false);
    EXPECT_EQ(Speed->VarHint(), "");  // no real-value hint
    EXPECT_EQ(Flag->VarHint(), "kept");
}

// --- the binder's error texts

struct BindErrorCase {
    // Property may be empty, as the custom-handler cases require; Event is empty for read-only
    // bindings; Message is compared exactly, spacing included.
    const char* Name;
    const char* Property;
    TBindOptions Options;
    const char* Event;
    int VariableKind;  // 0 the word, 1 the text
    const char* Message;
};

// Each row pairs a wrong property, option set or event with the exact EBindingError text Bind must
// throw for it. After every row the binder must hold no binding for the variable and must not have
// hooked OnChange, so a refused Bind changes nothing.
TEST_F(BinderTest, EachWrongBindingSaysWhatToDo) {
    const BindErrorCase cases[] = {
        {"empty path without handler",
         "",
         {boReadOnly},
         "",
         0,
         "$$$$  No required boCustomHandler option specified, while binding property is empty"},
        {"misspelt path",
         "Brush.Colour",
         {boReadOnly, boIntValue},
         "",
         0,
         "$$$$ Not found property Brush.Colour for control Ctl (TTestControl)"},
        {"empty value",
         "Nothing",
         {boReadOnly},
         "",
         0,
         "$$$$ Error: empty property value for property Nothing"},
        {"integer without option",
         "Position",
         {boReadOnly},
         "",
         0,
         "$$$$  No required binding option specified for Integer property, use one of: boFormatted, boIntValue, "
         "boBoolValue"},
        {"formatted written back",
         "Position",
         {boReadWrite, boFormatted},
         "OnChange",
         0,
         "$$$$ Unable to bind Formatted to property Position (int), use boIntValue instead"},
        {"array on an up/down",
         "Position",
         {boReadWrite, boIntArray},
         "OnClick",
         0,
         "$$$$ Unsupported event type TUDClickEvent (Position)"},
        {"custom on a key event",
         "",
         {boReadWrite, boCustomHandler},
         "OnKeyDown",
         0,
         "$$$$ Unsupported event type TKeyEvent ()"},
        {"real without option",
         "Value",
         {boReadOnly, boIntValue},
         "",
         0,
         "$$$$  No required binding option specified for Float property, use one of: boDoubleValue"},
        {"enumeration without option",
         "Checked",
         {boReadOnly, boFormatted},
         "",
         0,
         "$$$$  No required binding option specified for Enumeration property, use one of: boIntValue, "
         "boBoolValue, boBoolInverted"},
        {"text as integer",
         "Text",
         {boReadOnly, boIntValue},
         "",
         0,
         "$$$$ Unable to bind IntValue to property Text (QString), use boFormatted instead"},
        {"text without option",
         "Text",
         {boReadOnly, boOneBased},
         "",
         0,
         "$$$$  Unsupported combination of binding options"},
        {"string value of a number",
         "Text",
         {boReadOnly, boStringValue},
         "",
         0,
         "$$$$ Unable to bind StringValue (read mode) for variable Speed (TWordVariable), it is not a TStringVariable"},
        {"text written back unsupported",
         "Text",
         {boReadWrite, boVarDesc},
         "OnChange",
         1,
         "$$$$ Unable to bind property Text for variable Name (TStringVariable), use boStringValue instead"},
        {"record kind",
         "Shade",
         {boReadOnly},
         "",
         0,
         "$$$$ Binding not implemented for property: Shade of type: tkRecord"},
    };
    BinderTest& f = *this;
    TTestControl control("Ctl");
    for (const BindErrorCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Only the boVarDesc row uses 1: its message names a TStringVariable, so it needs Name
        // rather than the word variable Speed.
        TVariable* variable = c.VariableKind == 0 ? f.Speed : f.Name;
        try {
            f.B.Bind(variable, &control, c.Property, c.Options, c.Event);
            ADD_FAILURE() << "no exception";
        } catch (const EBindingError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message));
        }
        // A refused binding leaves nothing behind and no event hooked.
        TVariableBindInfo* info = f.B.FindBindInfo(variable);
        // info may be null when the variable was never bound in this test; a bind info left with
        // zero bindings passes as well.
        EXPECT_TRUE(!info || info->BindingCount() == 0);
        EXPECT_FALSE(EventAssigned(ControlRtti::GetEvent(&control, "OnChange")));
    }
    // A null variable or null control must throw too; the two try blocks that follow check the
    // wording of each message.
    EXPECT_THROW(f.B.Bind(nullptr, &control, "Position", {boReadOnly, boIntValue}), EBindingError);
    EXPECT_THROW(f.B.Bind(f.Speed, nullptr, "Position", {boReadOnly, boIntValue}), EBindingError);
    try {
        f.B.Bind(nullptr, &control, "Position", {boReadOnly, boIntValue});
    } catch (const EBindingError& e) {
        EXPECT_EQ(e.Message(), "$$$$  Variable passed to TBinder.Bind is not assigned");
    }
    try {
        f.B.Bind(f.Speed, nullptr, "Position", {boReadOnly, boIntValue});
    } catch (const EBindingError& e) {
        EXPECT_EQ(e.Message(), "$$$$  Control passed to TBinder.Bind is not assigned");
    }
}

// SetArray is refused on a binding made without the matching array option, one message each for
// int and double. With the option set, the default value must be one of the array's entries: 3 is
// not in {1, 2}, and 2.0 is not in {1.5}, which the message prints with two decimals, "2.00".
TEST_F(BinderTest, TablesGoOnlyToTheirOwnBindings) {
    TTestControl control("Ctl");
    TBinding* plain = B.Bind(Speed, &control, "Position", {boReadOnly, boIntValue});
    auto message = [](const std::function<void()>& Fn) {
        try {
            Fn();
        } catch (const EBindingError& e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_EQ(
        message([&] { plain->SetArray(std::vector<int>{1}, 1); }),
        "$$$$ Unable to set Integer array-index information for TBinding, use boIntArray if you need this");
    EXPECT_EQ(
        message([&] { plain->SetArray(std::vector<double>{1.0}, 1.0); }),
        "$$$$ Unable to set Double array-index information for TBinding, use boDoubleArray if you need this");
    TBinding* ints = B.Bind(Speed, &control, "Position", {boReadOnly, boIntArray});
    EXPECT_EQ(message([&] {
                  ints->SetArray(std::vector<int>{1, 2}, 3);
              }),
              "$$$$ Default value (3) not found in passed IntArray");
    TBinding* reals = B.Bind(Speed, &control, "Position", {boReadOnly, boDoubleArray});
    EXPECT_EQ(message([&] { reals->SetArray(std::vector<double>{1.5}, 2.0); }),
              "$$$$ Default value (2.00) not found in passed DoubleArray");
}

// The binder finds a variable's bindings through its own index: it must stay in step with the
// list of bound variables however many are added (the index grows several times here).
TEST_F(BinderTest, EveryBoundVariableIsFoundAndUpdatedAloneAmongThousands) {
    // These variables are in a list never appended to UI, so changing them marks nothing; the
    // marks below are made by calling MarkBindingsForUpdate directly.
    constexpr int kMany = 3000;
    TVariableList many;
    std::vector<TVariable*> vars;
    for (int i = 0; i < kMany; ++i) {
        vars.push_back(TWordVariable::CreateParam(&many, QStringLiteral("M:V%1").arg(i), 0));
    }
    TTestControl control("Ctl");
    std::vector<int> updates(kMany, 0);
    // Each variable is bound twice, giving 6000 bindings over 3000 bound variables, and
    // BoundVariable(i) is expected to follow the order of each variable's first binding.
    for (int round = 0; round < 2; ++round) {  // the second binding of each finds the first's info
        for (int i = 0; i < kMany; ++i) {
            B.BindReadOnly(vars[std::size_t(i)], &control,
                           [&updates, i](const TVariableChange&) { ++updates[std::size_t(i)]; });
        }
    }
    ASSERT_EQ(B.BoundVariableCount(), kMany);
    for (int i = 0; i < kMany; ++i) {
        TVariableBindInfo* info = B.FindBindInfo(vars[std::size_t(i)]);
        ASSERT_NE(info, nullptr) << i;
        EXPECT_EQ(info, B.BoundVariable(i)) << i;
        EXPECT_EQ(info->Variable(), vars[std::size_t(i)]);
        EXPECT_EQ(info->BindingCount(), 2);
    }
    // Speed is never bound in this test, so its lookup is null, and a null variable also returns
    // null rather than failing.
    EXPECT_EQ(B.FindBindInfo(Speed), nullptr);
    EXPECT_EQ(B.FindBindInfo(nullptr), nullptr);

    for (const int i : {0, 1, 777, kMany - 1}) {
        B.MarkBindingsForUpdate(vars[std::size_t(i)]);
    }
    B.ProcessBindingEvents(QString());
    for (int i = 0; i < kMany; ++i) {
        const bool marked = i == 0 || i == 1 || i == 777 || i == kMany - 1;
        // Each marked variable has two bindings, so it gets 2 updates; the other 2996 get none.
        EXPECT_EQ(updates[std::size_t(i)], marked ? 2 : 0) << i;
    }
}

// A worker changes variables (the polling thread's reads) while the main thread binds and
// unbinds a dialog's controls and runs the update passes.
TEST_F(BinderTest, MarkingFromAWorkerWhileTheMainThreadBindsAndUnbinds) {
    // The worker writes the stress variables in turn, always under TSectionLock, with values kept
    // below 60000; each write marks through the UI callback from the worker's thread, while the
    // main thread binds, runs passes and unbinds.
    constexpr int kVariables = kStressVariables;
    const std::vector<TVariable*>& vars = StressVars;

    std::atomic<bool> stop{false};
    std::atomic<int> changes{0};
    std::thread worker([&] {
        int round = 0;
        while (!stop.load()) {
            TVariable* v = vars[static_cast<std::size_t>(round % kVariables)];
            {
                TVariable::TSectionLock lock("test worker");
                v->SetIntValue(round % 60000);
            }
            ++round;
            changes.fetch_add(1);
        }
    });

    std::atomic<int> updates{0};
    // Every cycle binds each control read-write to variable i and read-only to variable i + 1
    // (wrapping), so every variable carries two bindings. It runs a pass, makes one user move,
    // forces the category named after the dialog and unbinds the whole tree before the dialog and
    // its controls are destroyed.
    for (int cycle = 0; cycle < 300; ++cycle) {
        QObject dialog;
        dialog.setObjectName("DlgStress");
        std::vector<TTestControl*> controls;
        for (int i = 0; i < kVariables; ++i) {
            auto* c = new TTestControl(QStringLiteral("Ctl%1").arg(i), &dialog);
            controls.push_back(c);
            B.Bind(vars[static_cast<std::size_t>(i)], c, "Position", {boReadWrite, boIntValue}, "OnChange");
            B.BindReadOnly(vars[static_cast<std::size_t>((i + 1) % kVariables)], c,
                           [&updates](const TVariableChange&) { updates.fetch_add(1); });
        }
        B.ProcessBindingEvents(QString());
        controls[static_cast<std::size_t>(cycle % kVariables)]->UserSets(cycle);
        B.ForceBindingEvents(QStringLiteral("DlgStress"));
        B.UnbindControls(&dialog);
    }
    stop.store(true);
    worker.join();

    // Both counts above zero show the worker made changes and the read-only handlers ran. Each
    // variable's bind info must remain with no bindings, as FindBindInfo is dereferenced without a
    // null check.
    EXPECT_GT(changes.load(), 0);
    EXPECT_GT(updates.load(), 0);
    for (TVariable* v : vars) {
        EXPECT_EQ(B.FindBindInfo(v)->BindingCount(), 0);
    }
}

}  // namespace

#include "LibBinderTest.moc"
