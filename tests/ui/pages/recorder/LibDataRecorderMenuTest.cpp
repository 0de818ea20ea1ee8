// labels: ui
// The recorder channel menu: which recorder variables may be offered with the connected hardware,
// and the menu built from a small catalogue (category tree, checked path, the OBD placeholder, the
// optional commands), the same on every build.

#include "Lib.DataRecorderMenu.h"

#include "FakeModuleHost.h"
#include "Lib.DataState.h"
#include "Lib.Variables.h"
#include "Modules.Tarvo.Data.h"
#include "SimObd.h"
#include "SimTarvo.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QMenu>

#include <memory>
#include <vector>

namespace {

// A single QApplication is built on the first call and returned on every later one; argc and argv
// are static because Qt requires them to stay valid for as long as the application object lives.
QApplication& App() {
    static int argc = 1;
    static char name[] = "LibDataRecorderMenuTest";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Descriptors over variables of their own.
struct TCatalogue {
    // Each record's Source is created in this list, so a variable's name can also be looked up
    // here, as the masked bit in the availability test is.
    TVariableList Variables;
    // Records in the order they were added; the menu tests index them, and each channel item's tag
    // is its index plus one (Recs[5], "OBDRPM", shows as "obdrpm {6}").
    std::vector<std::unique_ptr<TVariableRec>> Recs;

    TVariableRec* Add(const QString& Name, const QString& Top, const QString& Category, bool Visible = true,
                      bool Permanent = false, const QString& Section = QString()) {
        // A section turns the variable's name into "section:name", so two records can share a bare
        // name while only the one in the debug-readings section is treated as a debug counter.
        const QString full = Section.isEmpty() ? Name : Section + QLatin1Char(':') + Name;
        auto rec = std::make_unique<TVariableRec>();
        rec->Source = TByteVariable::Create(&Variables, full);
        rec->TopCategory = Top;
        rec->Category = Category;
        rec->Visible = Visible;
        rec->Permanent = Permanent;
        rec->Recorded = true;
        Recs.push_back(std::move(rec));
        return Recs.back().get();
    }
};

// The category and name lists are the same for every case, so only the UI flags change between
// rows; each list holds just the names the availability cases use.
TRecorderAvailability Flags(std::initializer_list<TUIFlag> On) {
    TRecorderAvailability a;
    for (TUIFlag f : On) {
        // The flag's enumerator value is its index in UIFlags.
        a.UIFlags[static_cast<std::size_t>(f)] = true;
    }
    a.DICategories = {"DI"};
    a.OBDCategories = {"OBD", "Corrections"};
    a.EmulCategories = {"EMUL"};
    a.DebugExVariables = {"RealDebugCounter3_0"};
    a.AnalogOutputVariables = {"EmulRealAnalogOutput1", "EmulInOut0Allowed"};
    return a;
}

TEST(RecorderMenu, AvailabilityRules) {
    TCatalogue c;
    const QString debug = SectionNameToText(snTarvoDebugReadings);
    // A byte of debug bits with one masked bit variable; the bit's record is kept outside the
    // catalogue and has no category, so only the bit's own rules can decide its row.
    auto* bits3 = TBoolByteVariable::Create(&c.Variables, QStringLiteral("RealDebug8bBits3"));
    bits3->CreateMaskedVariables(&c.Variables, {QStringLiteral("RealDebug8bBits3_b0")});
    auto bitRec = std::make_unique<TVariableRec>();
    bitRec->Source = c.Variables.GetVariableByName(QStringLiteral("RealDebug8bBits3_b0"));
    bitRec->Visible = true;
    struct TCase {
        const char* Situation;
        const TVariableRec* Rec;
        TRecorderAvailability Flags;
        bool Available;
    };
    // Every hardware flag at once, for the rows that must stay unavailable whatever is connected.
    const std::initializer_list<TUIFlag> all = {uiDirect,       uiOBD,         uiEmul,
                                                uiAnalogOutput, uiDebugVarsEx, uiAnalogSens};
    const TVariableRec* di = c.Add("DIInjTime", "DI", "DI");
    const TVariableRec* obd = c.Add("OBDRPM", "OBD", "OBD");
    const TVariableRec* sensor = c.Add("RealPressureSensorInputValue", "", "Readings");
    const TVariableRec* supply = c.Add("RealSupply5Von", "", "Readings");
    const TVariableRec* counter = c.Add("RealDebugCounter3_0", "", "dbg", true, false, debug);
    const TVariableRec* adapt = c.Add("RealActualOBDAdaptCorrValB2", "", "Readings");
    const TVariableRec* output = c.Add("EmulRealAnalogOutput1", "", "Readings");
    const TVariableRec* mpi = c.Add("RealEmergencyStart", "", "Readings");
    const TVariableRec* diOnly = c.Add("LocalAddingPetrol7ValDI", "", "Readings");
    const TVariableRec* never = c.Add("RealEzpRefBitsInfoToSoft", "", "Readings");
    // Each row is situation, record, flags and expected availability; some records appear twice so
    // that only the flags differ, such as the 5 V supply, which needs the analog sensor, while the
    // sensor input needs its absence.
    const TCase cases[] = {
        {"plain reading", c.Add("RealRPM", "", "Readings"), Flags({}), true},
        {"not visible", c.Add("RealHidden", "", "Readings", false), Flags(all), false},
        {"permanent", c.Add("RealSystemState", "", "Readings", true, true), Flags(all), false},
        {"DI category without DI", di, Flags({uiOBD}), false},
        {"DI category with DI", di, Flags({uiDirect}), true},
        {"OBD category without OBD", obd, Flags({uiDirect}), false},
        {"OBD category with OBD", obd, Flags({uiOBD}), true},
        {"emulation category without emulation", c.Add("EmulIn1", "EMUL", "EMUL"), Flags({}), false},
        {"sensor input with analog sensor", sensor, Flags({uiAnalogSens}), false},
        {"sensor input without", sensor, Flags({}), true},
        {"5 V supply without analog sensor", supply, Flags({}), false},
        {"5 V supply with", supply, Flags({uiAnalogSens}), true},
        {"debug counter without extended debug", counter, Flags({}), false},
        {"debug counter with", counter, Flags({uiDebugVarsEx}), true},
        {"same name outside the debug section", c.Add("RealDebugCounter3_0", "", "dbg"), Flags({}), true},
        {"other debug counter", c.Add("RealDebugCounter1_0", "", "dbg", true, false, debug), Flags({}), true},
        {"debug bits 4", c.Add("RealDebug8bBits4", "", "dbg"), Flags({}), false},
        {"a bit of debug bits 3", bitRec.get(), Flags({}), false},
        {"a bit of debug bits 3 with extended debug", bitRec.get(), Flags({uiDebugVarsEx}), true},
        {"OBD adaptation without OBD", adapt, Flags({}), false},
        {"OBD adaptation with OBD", adapt, Flags({uiOBD}), true},
        {"relay pin without analog outputs", c.Add("RealInOutRelayPin2", "", "Readings"), Flags({}), false},
        {"emulation output without analog outputs", output, Flags({}), false},
        {"its permission flag", c.Add("EmulInOut0Allowed", "", "Readings"), Flags({}), false},
        {"emulation output with analog outputs", output, Flags({uiAnalogOutput}), true},
        {"MPI reading with DI", mpi, Flags({uiDirect}), false},
        {"MPI reading without DI", mpi, Flags({}), true},
        {"DI reading without DI", diOnly, Flags({}), false},
        {"DI reading with DI", diOnly, Flags({uiDirect}), true},
        {"never offered", never, Flags(all), false},
        {"never offered without DI either", never, Flags({}), false},
    };
    // The situation is streamed so a failing row names itself.
    for (const TCase& t : cases) {
        EXPECT_EQ(IsRecorderVariableAvailable(t.Rec, t.Flags), t.Available) << t.Situation;
    }
    // A null record is never available, even with every flag on.
    EXPECT_FALSE(IsRecorderVariableAvailable(nullptr, Flags(all)));
}

TEST(RecorderMenu, AvailabilityInputsComeFromTheModulesAndStates) {
    TTarvoRig tarvo(7);
    auto* di =
        TBaseModule::Create<TBaseModule>(&tarvo.Manager, nullptr, nullptr, nullptr, QStringLiteral("DI"));
    auto* obd =
        TBaseModule::Create<TBaseModule>(&tarvo.Manager, nullptr, nullptr, nullptr, QStringLiteral("OBD"));
    auto* emul =
        TBaseModule::Create<TBaseModule>(&tarvo.Manager, nullptr, nullptr, nullptr, QStringLiteral("EMUL"));
    // The categories are taken from the modules as they stand, "*DebugDI" included.
    di->SetRecCategoryList({"DI", "*DebugDI"});
    obd->SetRecCategoryList({"OBD", "Corrections"});
    emul->SetRecCategoryList({"EMUL"});
    TVariableList outputs;
    TVariable* output = TByteVariable::Create(&outputs, QStringLiteral("EmulOutput1"));
    TUIFlags flags{};
    flags[uiOBD] = true;

    // The test expects the DI, OBD and EMUL categories to follow the modules' names, the outputs
    // to give their variable names, and the state to give 40 extended debug names (five groups of
    // eight), which include debug time 3 but not debug counter 1.
    TRecorderAvailability a =
        RecorderAvailability(flags, {tarvo.Module, di, obd, emul}, tarvo.State, {output});
    EXPECT_EQ(a.DICategories, (QStringList{"DI", "*DebugDI"}));
    EXPECT_EQ(a.OBDCategories, (QStringList{"OBD", "Corrections"}));
    EXPECT_EQ(a.EmulCategories, QStringList{"EMUL"});
    EXPECT_EQ(a.AnalogOutputVariables, QStringList{"EmulOutput1"});
    EXPECT_EQ(a.DebugExVariables.size(), 5 * 8);
    EXPECT_TRUE(a.DebugExVariables.contains(tarvo.State->FRealDebugTime3[7]->Name()));
    EXPECT_FALSE(a.DebugExVariables.contains(tarvo.State->FRealDebugCounters1[0]->Name()));

    // Through the rules: the main module's own debug readings need the extended debug variables.
    TVariableRec counter;
    counter.Source = tarvo.State->FRealDebugCounters6[2];
    counter.Visible = true;
    TVariableRec other;
    other.Source = tarvo.State->FRealDebugCounters2[2];
    other.Visible = true;
    EXPECT_FALSE(IsRecorderVariableAvailable(&counter, a));
    EXPECT_TRUE(IsRecorderVariableAvailable(&other, a));
    a.UIFlags[uiDebugVarsEx] = true;
    EXPECT_TRUE(IsRecorderVariableAvailable(&counter, a));
}

TEST(RecorderMenu, OBDVariablesAreOfferedOffLineOrWithTheOBDSystemConnected) {
    TObdRig rig;
    // On-line with no readings fetched, OBD does not count as connected; off-line it does, so the
    // menu can be built without hardware.
    EXPECT_FALSE(RecorderMenuOBDConnected(&rig.Manager, rig.Module));
    rig.Manager.OffLine = true;
    EXPECT_TRUE(RecorderMenuOBDConnected(&rig.Manager, rig.Module));
    rig.Manager.OffLine = false;
    rig.Obd.SetReading(SimObdReadings::ActionMain, 4);  // connected
    // The readings must be executed for the simulated action value to reach the module before the
    // check.
    ASSERT_TRUE(rig.Module->FGetReadingsStd->Execute());
    EXPECT_TRUE(RecorderMenuOBDConnected(&rig.Manager, rig.Module));
    // An incompatible module means no connection, even with a connected reading.
    rig.Module->SetModuleCompatible(false);
    EXPECT_FALSE(RecorderMenuOBDConnected(&rig.Manager, rig.Module));
}

// The menu as text: one line an item, indented by depth; "[x]" checked, "(off)" disabled,
// "{n}" the item's tag where it has one.
void Dump(QMenu* Menu, int Depth, QStringList& Lines) {
    for (QAction* item : Menu->actions()) {
        // Two spaces for each menu level.
        QString line = QString(Depth * 2, QLatin1Char(' '));
        line += item->isSeparator() ? QStringLiteral("-") : item->text();
        if (item->isChecked()) {
            line += QStringLiteral(" [x]");
        }
        if (!item->isEnabled()) {
            line += QStringLiteral(" (off)");
        }
        // Tags are printed only for leaf items with nonzero data, so submenu titles, separators
        // and the placeholders show without braces.
        if (!item->menu() && !item->isSeparator() && item->data().toInt() != 0) {
            line += QStringLiteral(" {%1}").arg(item->data().toInt());
        }
        Lines << line;
        // Submenus are dumped right under their own item, depth first.
        if (item->menu()) {
            Dump(item->menu(), Depth + 1, Lines);
        }
    }
}

QStringList Dump(QMenu* Menu) {
    QStringList lines;
    Dump(Menu, 0, lines);
    return lines;
}

struct TMenuFixture {
    TMenuFixture() {
        c.Add("RealRPM", "", "Readings");                      // 0
        c.Add("RealPcol", "", "Readings");                     // 1
        c.Add("RealSystemState", "", "Readings", true, true);  // 2: permanent, never offered
        c.Add("Uncategorised", "", "");                        // 3: into the root
        c.Add("DIInjTime", "DI", "DI");                        // 4: gone without DI
        c.Add("OBDRPM", "OBD", "OBD");                         // 5
        c.Add("OBDStFtB1", " OBD ", "Corrections");            // 6: top trimmed
        c.Add("OBDLtFtB1", "OBD", "Corrections");              // 7
        c.Add("OBDactionMain", "*DebugOBD", "*DebugOBD");      // 8: top equals category: one level
        c.Add("OBDPIDs01to08", "*DebugOBD", "dbgPIDs");        // 9
        // A nonzero menu tag makes the current variable's item and its path checked; the test that
        // sets the tag to 0 expects nothing checked.
        menu.setProperty("Tag", 2);
        context.Availability = Flags({uiOBD});
        // Adding the debug categories to the OBD list makes them follow the OBD rules too,
        // placeholder included.
        context.Availability.OBDCategories = {"OBD", "Corrections", "*DebugOBD", "dbgPIDs"};
        // Item texts are lower-case names, which tells variables apart from category titles in the
        // dumps.
        context.VarDesc = [](const TVariableRec* Rec) { return Rec->Source->Name().toLower(); };
    }

    // Count and item callbacks read c.Recs; one click handler records the item's tag and another
    // its negation, so the checked-path test expects a channel click to give 6 and Find MAX -8.
    void Build(TVariable* Current, bool ShowFind = true) {
        BuildRecorderChannelMenu(
            &menu, Current, [this] { return int(c.Recs.size()); },
            [this](int I) { return c.Recs[std::size_t(I)].get(); }, false, ShowFind, false,
            [this](QAction* Item) { clicked << Item->data().toInt(); }, nullptr, nullptr,
            [this](QAction* Item) { clicked << -Item->data().toInt(); }, nullptr, nullptr, context);
    }

    // Items are found by object name; channel items are named after the record's index, so
    // "MnIChannel_Rec5" carries tag 6.
    QAction* Find(const char* Name) { return menu.findChild<QAction*>(QString::fromLatin1(Name)); }

    // Members are built in declaration order, so the application exists before the QMenu widget is
    // constructed.
    QApplication& app = App();  // before the menu
    TCatalogue c;
    QMenu menu;
    TRecorderMenuContext context;
    QList<int> clicked;
};

// With OBD connected, the permanent record and the DI record (DI is off) are absent, the trimmed "
// OBD " joins the "OBD" submenu, and the commands carry the checked item's tag, 8.
TEST(RecorderMenu, BuiltTreeWithTheCheckedPath) {
    TMenuFixture f;
    f.context.OBDConnected = true;
    f.Build(f.c.Recs[7]->Source);
    // The OBD category's submenu is the one the top category "OBD" names, so "Corrections" hangs in it.
    const QStringList expected = {
        "Readings",
        "  realrpm {1}",
        "  realpcol {2}",
        "OBD [x]",
        "  Corrections [x]",
        "    obdstftb1 {7}",
        "    obdltftb1 [x] {8}",
        "  obdrpm {6}",
        "*DebugOBD",
        "  dbgPIDs",
        "    obdpids01to08 {10}",
        "  obdactionmain {9}",
        "uncategorised {4}",
        "-",
        "Find MAX {8}",
        "Find MIN {8}",
        "-",
        "Check all {8}",
        "Uncheck all {8}",
    };
    EXPECT_EQ(Dump(&f.menu), expected);
    // Building again gives the same menu, without leftovers.
    f.Build(f.c.Recs[7]->Source);
    EXPECT_EQ(Dump(&f.menu), expected);
    EXPECT_EQ(f.menu.findChildren<QMenu*>().size(), 5);

    ASSERT_TRUE(f.Find("MnIChannel_Rec5"));
    f.Find("MnIChannel_Rec5")->trigger();
    f.Find("MnIChannelsFindMax")->trigger();
    // The channel item gives its tag, 6, and Find MAX the negated tag of the checked channel, -8.
    EXPECT_EQ(f.clicked, (QList<int>{6, -8}));
}

// Without the connection, the OBD variables give way to disabled placeholders, "OBD" itself loses
// its checked mark, and the commands are disabled and show no tag.
TEST(RecorderMenu, WithoutOBDConnectionEachOBDCategoryHoldsAPlaceholder) {
    TMenuFixture f;
    f.context.OBDConnected = false;
    f.Build(f.c.Recs[7]->Source);
    // A submenu that already holds an entry (here a category submenu) gets no placeholder.
    const QStringList expected = {
        "Readings",
        "  realrpm {1}",
        "  realpcol {2}",
        "OBD",
        "  Corrections [x]",
        "    (No connection with OBD) (off)",
        "*DebugOBD",
        "  dbgPIDs",
        "    (No connection with OBD) (off)",
        "uncategorised {4}",
        "-",
        "Find MAX (off)",
        "Find MIN (off)",
        "-",
        "Check all (off)",
        "Uncheck all (off)",
    };
    EXPECT_EQ(Dump(&f.menu), expected);
}

// With DI instead of OBD, the DI record's item appears, while "*DebugOBD" stays, as its records'
// top category is not in the plain flags' OBD list.
TEST(RecorderMenu, HardwareAndChannelDecideWhatIsOffered) {
    TMenuFixture f;
    f.context.OBDConnected = true;
    f.context.Availability = Flags({uiDirect});
    f.menu.setProperty("Tag", 0);  // no channel: nothing checked
    f.Build(f.c.Recs[0]->Source, false);
    // Without OBD its categories are gone with their submenus; DI appears one level deep.
    EXPECT_EQ(
        Dump(&f.menu),
        (QStringList{"Readings", "  realrpm {1}", "  realpcol {2}", "DI", "  diinjtime {5}", "*DebugOBD",
                     "  dbgPIDs", "    obdpids01to08 {10}", "  obdactionmain {9}", "uncategorised {4}"}));
}

}  // namespace

namespace {

// The OBD module's own channels, collected as the recorder collects them, in the menu.
TEST(RecorderMenu, OBDModuleChannelsWithAndWithoutConnection) {
    // The QApplication must exist before the QMenu below is created.
    App();
    TObdRig rig;
    TVariableRecList list;
    QStringList categories;
    // The logic fills the record list and the categories the way the recorder collects them; the
    // module's category list is then expected to hold its eight categories in this order.
    rig.Logic.AllAddRecorderVariables(&list, categories);
    EXPECT_EQ(rig.Module->RecCategoryList(),
              (QStringList{"OBD", "Corrections", "Oxygen sensors", "Auto-Clear", "*DebugOBD", "dbgPIDs",
                           "dbgAllows", "dbgFlags (OBD)"}));
    TUIFlags flags{};
    flags[uiOBD] = true;
    TRecorderMenuContext context;
    // No state and no output variables are passed, so only the modules' categories and the flags
    // matter here.
    context.Availability = RecorderAvailability(flags, rig.Modules, nullptr, {});
    context.OBDConnected = RecorderMenuOBDConnected(&rig.Manager, rig.Module);
    // The rest relies on this starting on-line and not connected.
    ASSERT_FALSE(context.OBDConnected);
    QMenu menu;
    // Tag 1 makes the channel's variable, "OBDLtFtB2", the checked one.
    menu.setProperty("Tag", 1);
    const auto build = [&](TVariable* Current) {
        BuildRecorderChannelMenu(
            &menu, Current, [&] { return list.Count(); }, [&](int I) { return list.Items(I); }, false, false,
            false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, context);
    };
    // The debug channels are hidden; every OBD category shows the placeholder, the one of the
    // channel's variable checked.
    build(rig.Module->DevState()->FOBDLtFtB2);
    // A placeholder sits two levels deep, inside the category under "OBD".
    const QString none = QStringLiteral("    (No connection with OBD) (off)");
    EXPECT_EQ(Dump(&menu), (QStringList{"OBD", "  Corrections [x]", none, "  Oxygen sensors", none,
                                        "  Auto-Clear", none}));

    // Off-line counts as connected, so the real channels replace the placeholders.
    rig.Manager.OffLine = true;
    context.OBDConnected = RecorderMenuOBDConnected(&rig.Manager, rig.Module);
    build(rig.Module->DevState()->FOBDLtFtB2);
    const QStringList lines = Dump(&menu);
    // 15 readings, 6 trims, 12 oxygen sensor values and 6 auto-clear flags.
    EXPECT_EQ(lines.size(), 1 + 3 + 15 + 6 + 12 + 6);
    EXPECT_EQ(lines[0], QStringLiteral("OBD [x]"));
    EXPECT_TRUE(lines.contains(QStringLiteral("  Corrections [x]")));
}

}  // namespace
