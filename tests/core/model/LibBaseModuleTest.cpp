// labels: core
// The module base class: command registration into named fields and the check of those fields when
// a module is created, protocol binding, compatibility along the parent chain, and the recorder's
// variable descriptors.

#include "FakeModuleHost.h"
#include "Lib.BaseModule.h"
#include "Lib.DataState.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// Registers one command of each kind. The name comes from the kind plus the base name: Get gives
// GetSession, ReadWrite gives ReadWriteDebugConfig holding ReadDebugConfig and WriteDebugConfig,
// Write gives WriteProbe, and Custom keeps Raw as given. Each command lands in the command field
// of that name with F in front.
class TProbeModule : public TBaseModule {
public:
    TProbeModule(IManager* AManager, TBaseProtocol* AProtocol, const QString& AName)
        : TBaseModule(AManager, nullptr, nullptr, AProtocol, AName) {
        RegisterGetCommand(QStringLiteral("Session"), 3);
        RegisterReadWriteCommand(QStringLiteral("DebugConfig"), 7, 8);
        RegisterActionCommand<TTarvoDoAction>(QStringLiteral("DoAction"), 4);
        RegisterWriteCommand(QStringLiteral("Probe"), 9);
        RegisterCustomCommand(QStringLiteral("Raw"), 10);
        // An array element has no field name, so the slot FBlocks[0] is passed directly; the
        // command is still named GetBlock0.
        RegisterGetCommand(QStringLiteral("Block0"), 11, FBlocks[0]);
    }

    // Declared fields that registration looks up by name; a field acts as a pointer to its command
    // and reports through Filled() whether it has been set.
    ORVEX_COMMAND_FIELD(FGetSession, TGetCommand);
    ORVEX_COMMAND_FIELD(FReadWriteDebugConfig, TReadWriteCommand);
    ORVEX_COMMAND_FIELD(FDoAction, TModuleActionCommand<TTarvoDoAction>);
    ORVEX_COMMAND_FIELD(FWriteProbe, TWriteCommand);
    ORVEX_COMMAND_FIELD(FRaw, TCustomCommand);
    TGetCommand* FBlocks[1] = {nullptr};
};

// Registers what the test says, with one declared field.
class TScriptedModule : public TBaseModule {
public:
    TScriptedModule(IManager* AManager, const std::function<void(TScriptedModule*)>& Script)
        : TBaseModule(AManager, nullptr, nullptr, nullptr, QStringLiteral("Scripted")) {
        // The script runs inside the base-constructed module, so each case registers whatever it
        // needs before Create checks the single declared field, FGetSession.
        Script(this);
    }
    ORVEX_COMMAND_FIELD(FGetSession, TGetCommand);
};

TEST(BaseModule, RegistrationFillsTheNamedFields) {
    TFakeLogic logic;
    TFakeManager manager(&logic);
    // Create adds the module to the manager's Modules and makes the manager its Qt parent.
    auto* m = TBaseModule::Create<TProbeModule>(&manager, nullptr, QStringLiteral("Tarvo"));

    ASSERT_TRUE(m->FGetSession.Filled());
    EXPECT_EQ(m->FGetSession->Name(), QStringLiteral("GetSession"));
    EXPECT_EQ(m->FGetSession->CommandCode(), 3);
    EXPECT_EQ(m->FGetSession->CommandType(), ctRead);
    EXPECT_EQ(m->FReadWriteDebugConfig->Name(), QStringLiteral("ReadWriteDebugConfig"));
    EXPECT_EQ(m->FReadWriteDebugConfig->ReadCommand()->Name(), QStringLiteral("ReadDebugConfig"));
    EXPECT_EQ(m->FReadWriteDebugConfig->ReadCommand()->CommandCode(), 7);
    EXPECT_EQ(m->FReadWriteDebugConfig->WriteCommand()->Name(), QStringLiteral("WriteDebugConfig"));
    EXPECT_EQ(m->FReadWriteDebugConfig->WriteCommand()->CommandCode(), 8);
    EXPECT_EQ(m->FReadWriteDebugConfig->WriteCommand()->CommandType(), ctWrite);
    EXPECT_EQ(m->FDoAction->CommandType(), ctAction);
    EXPECT_EQ(m->FWriteProbe->Name(), QStringLiteral("WriteProbe"));
    EXPECT_EQ(m->FWriteProbe->CommandType(), ctWriteOnly);
    EXPECT_EQ(m->FRaw->Name(), QStringLiteral("Raw"));
    ASSERT_NE(m->FBlocks[0], nullptr);
    EXPECT_EQ(m->FBlocks[0]->Name(), QStringLiteral("GetBlock0"));

    // AllCommands lists the commands in registration order. The read-write pair contributes its
    // read and write commands, not itself; ReadWriteCommands lists the pair.
    const std::vector<TModuleCommand*> all{m->FGetSession,
                                           m->FReadWriteDebugConfig->ReadCommand(),
                                           m->FReadWriteDebugConfig->WriteCommand(),
                                           m->FDoAction,
                                           m->FWriteProbe,
                                           m->FRaw,
                                           m->FBlocks[0]};
    EXPECT_EQ(m->AllCommands(), all);
    EXPECT_EQ(m->ReadWriteCommands(), std::vector<TReadWriteCommand*>{m->FReadWriteDebugConfig});
    for (TModuleCommand* c : all) {
        EXPECT_EQ(c->Logic(), &logic) << c->Name().toStdString();
        EXPECT_EQ(c->OwnerModule(), m);
        // Each command is a Qt child of its module, so it is freed with it.
        EXPECT_EQ(c->parent(), m);  // freed with the module
    }
    EXPECT_EQ(manager.Modules, std::vector<IBaseModule*>{m});
    EXPECT_EQ(m->parent(), &manager);

    // A logic handed over later reaches the commands too.
    TFakeLogic other;
    // SetLogic passes the new logic on to every registered command.
    m->SetLogic(&other);
    EXPECT_EQ(m->FRaw->Logic(), &other);

    for (TModuleCommand* c : all) {
        c->SetEnabled(false);
    }
    m->EnableAllCommands();
    for (TModuleCommand* c : all) {
        EXPECT_TRUE(c->Enabled());
    }
}

TEST(BaseModule, CommandFieldsAreCheckedWhenTheModuleIsCreated) {
    struct TCase {
        const char* Name;
        std::function<void(TScriptedModule*)> Script;
        QString Message;  // empty: created
    };
    const TCase cases[] = {
        {"filled", [](TScriptedModule* m) { m->RegisterGetCommand(QStringLiteral("Session"), 3); }, {}},
        {"field left empty", [](TScriptedModule*) {},
         "Command field FGetSession of module Scripted not filled"},
        {"no field of that name",
         [](TScriptedModule* m) { m->RegisterGetCommand(QStringLiteral("Other"), 3); },
         "No command field FGetOther in module Scripted"},
        {"field of another class",
         [](TScriptedModule* m) { m->RegisterCustomCommand(QStringLiteral("GetSession"), 3); },
         "Command field FGetSession of module Scripted cannot hold that command"},
        {"filled twice",
         [](TScriptedModule* m) {
             m->RegisterGetCommand(QStringLiteral("Session"), 3);
             // A second registration for the same field raises "filled twice" and does not replace
             // the first command.
             m->RegisterGetCommand(QStringLiteral("Session"), 4);
         },
         "Command field FGetSession of module Scripted filled twice"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeManager manager;
        try {
            TBaseModule::Create<TScriptedModule>(&manager, c.Script);
            EXPECT_TRUE(c.Message.isEmpty());
        } catch (const EProgrammingError& e) {
            // Only the end of the message is compared.
            EXPECT_TRUE(e.Message().endsWith(c.Message)) << e.Message().toStdString();
            EXPECT_FALSE(c.Message.isEmpty());
        }
    }
}

TEST(BaseModule, AProtocolServesOneModule) {
    TFakeManager manager;
    TOrvexProtocol protocol(nullptr, 0x77, 0x66, 0xEE, 7);
    auto* first =
        TBaseModule::Create<TBaseModule>(&manager, nullptr, nullptr, &protocol, QStringLiteral("Tarvo"));
    // Setting the protocol again on the module that already holds it is accepted; a second module
    // given the same protocol raises.
    EXPECT_NO_THROW(first->SetProtocol(&protocol));
    EXPECT_THROW(
        TBaseModule::Create<TBaseModule>(&manager, nullptr, nullptr, &protocol, QStringLiteral("DI")),
        EProgrammingError);
    // The protocol's verdict reaches its own module.
    manager.AppMode = true;
    manager.AppModule = first;
    first->SetEnabled(true);
    // With application mode on, the module enabled and set as the manager's application module,
    // ModuleCompatible follows the protocol's device flag.
    protocol.FSetDeviceCompatible(true);
    EXPECT_TRUE(first->ModuleCompatible());
    protocol.FSetDeviceCompatible(false);
    EXPECT_FALSE(first->ModuleCompatible());
}

// A child module "DI" under the top module "Tarvo", the manager's application module, all set.
struct TChain {
    // Baseline in which both modules count as compatible; each case below changes one thing. DI is
    // reparented under Tarvo, so its compatibility also depends on Tarvo's.
    TChain() {
        Tarvo =
            TBaseModule::Create<TBaseModule>(&Manager, nullptr, nullptr, nullptr, QStringLiteral("Tarvo"));
        DI = TBaseModule::Create<TBaseModule>(&Manager, nullptr, nullptr, nullptr, QStringLiteral("DI"));
        DI->SetParent(Tarvo);
        Manager.AppModule = Tarvo;
        Manager.AppMode = true;
        for (TBaseModule* m : {Tarvo, DI}) {
            m->SetEnabled(true);
            m->SetModuleCompatible(true);
        }
    }
    TFakeManager Manager;
    TBaseModule* Tarvo;
    TBaseModule* DI;
};

TEST(Compatibility, FollowsModeEnabledFlagAndParent) {
    struct TCase {
        const char* Name;
        std::function<void(TChain*)> Change;
        bool Tarvo;
        bool DI;
    };
    const TCase cases[] = {
        {"all set", [](TChain*) {}, true, true},
        {"off-line", [](TChain* t) { t->Manager.OffLine = true; }, false, false},
        {"not in application mode", [](TChain* t) { t->Manager.AppMode = false; }, false, false},
        {"a top module the manager does not know", [](TChain* t) { t->Manager.AppModule = nullptr; }, false,
         false},
        {"child disabled", [](TChain* t) { t->DI->SetEnabled(false); }, true, false},
        {"parent disabled", [](TChain* t) { t->Tarvo->SetEnabled(false); }, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TChain chain;
        c.Change(&chain);
        EXPECT_EQ(chain.Tarvo->ModuleCompatible(), c.Tarvo);
        EXPECT_EQ(chain.DI->ModuleCompatible(), c.DI);
    }
}

TEST(Compatibility, LosingItGoesUpTheChainAndEndsTheMode) {
    TChain chain;
    TFakeManager& Manager = chain.Manager;
    TBaseModule* Tarvo = chain.Tarvo;
    TBaseModule* DI = chain.DI;
    // A child's loss reaches its parent and ends application mode. The manager records the top
    // module, Tarvo, in LostModules, not DI.
    DI->SetModuleCompatible(false);
    EXPECT_FALSE(DI->ModuleCompatible());
    EXPECT_FALSE(Tarvo->ModuleCompatible());
    EXPECT_FALSE(Manager.AppMode);
    EXPECT_EQ(Manager.LostModules, std::vector<TBaseModule*>{Tarvo});

    // Regaining it changes only the child; its parent keeps it from counting.
    Manager.AppMode = true;
    DI->SetModuleCompatible(true);
    // DI's own flag is set again, but it stays incompatible while Tarvo's flag is false.
    EXPECT_FALSE(DI->ModuleCompatible());
    Tarvo->SetModuleCompatible(true);
    EXPECT_TRUE(DI->ModuleCompatible());
    // The same value again propagates nothing.
    Tarvo->SetModuleCompatible(true);
    // No further loss was recorded, so LostModules still holds the single entry from the first
    // loss.
    EXPECT_EQ(Manager.LostModules.size(), 1u);
}

TEST(BaseModule, VersionComesFromTheVersionVariable) {
    TFakeManager manager;
    TVariableList list;
    auto* version =
        TByteVariable::Create(&list, SectionVarName(snDevInfo, QStringLiteral("AppExt1ModuleVersion")));
    auto* m = TBaseModule::Create<TBaseModule>(&manager, nullptr, nullptr, nullptr, QStringLiteral("DI"));
    // With no version variable bound the version is 0.
    EXPECT_EQ(m->GetModuleVersion(), 0);
    m->SetVersionVariable(version);
    version->SetIntValue(5);
    // The value was set after SetVersionVariable and is still seen, so the version is read from
    // the variable at each call.
    EXPECT_EQ(m->GetModuleVersion(), 5);
    EXPECT_EQ(m->GetModuleName(), QStringLiteral("DI"));
}

// --- recorder descriptors

class RecList : public ::testing::Test {
protected:
    RecList() {
        // Two readings in the same section, used as the descriptors' variables.
        A = TDoubleVariable::Create(&Vars, SectionVarName(snTarvoReadingsStd, QStringLiteral("RealPcol")), {},
                                    2);
        B = TDoubleVariable::Create(&Vars, SectionVarName(snTarvoReadingsStd, QStringLiteral("RealTred")), {},
                                    2);
    }
    void Fill(TVariableRecList& List, const QString& Template) {
        // Add stamps each descriptor with the categories current at that moment, so the category
        // must be set before each Add.
        List.SetTopCategory(QStringLiteral("Readings"));
        List.SetCategory(QStringLiteral("Pressures"));
        List.Add(A, 0, 3, Template, true, true, false);
        List.SetCategory(QStringLiteral("Temperatures"));
        List.Add(B, -40, 120, Template, true, false, true);
    }
    TVariableList Vars;
    TDoubleVariable* A;
    TDoubleVariable* B;
};

TEST_F(RecList, DescriptorsTakeTheCurrentCategoriesAndAreFoundByName) {
    TVariableRecList list;
    Fill(list, QStringLiteral("PROGRESS1"));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0)->Category, QStringLiteral("Pressures"));
    EXPECT_EQ(list.Items(1)->Category, QStringLiteral("Temperatures"));
    EXPECT_EQ(list.Items(1)->TopCategory, QStringLiteral("Readings"));
    EXPECT_EQ(list.IndexOf(QStringLiteral("RealTred")), 1);
    // The lookup by name is case-sensitive.
    EXPECT_EQ(list.IndexOf(QStringLiteral("realtred")), -1);
    EXPECT_FALSE(list.Contains(QStringLiteral("RealRpm")));
    EXPECT_THROW(list.Items(2), std::out_of_range);
    // Each SetCategory call adds to the watch list, and reading the list clears it, so setting
    // Pressures again yields just that one entry.
    EXPECT_EQ(list.GetAndClearWatchList(),
              (QStringList{QStringLiteral("Pressures"), QStringLiteral("Temperatures")}));
    list.SetCategory(QStringLiteral("Pressures"));
    EXPECT_EQ(list.GetAndClearWatchList(), QStringList{QStringLiteral("Pressures")});
    EXPECT_TRUE(list.GetAndClearWatchList().isEmpty());

    // A copy equals its source and leaves the template and the index behind.
    list.Items(0)->UiVarIdx = 7;
    // The copy leaves Template and UiVarIdx behind, yet Equals still holds, so Equals ignores
    // those two fields; a different RangeMax breaks it.
    TVariableRec copy(*list.Items(0));
    EXPECT_TRUE(copy.Equals(list.Items(0)));
    EXPECT_TRUE(copy.Template.isEmpty());
    EXPECT_EQ(copy.UiVarIdx, 0);
    copy.RangeMax = 4;
    EXPECT_FALSE(copy.Equals(list.Items(0)));
}

TEST_F(RecList, AssignCopiesOnlyWhatChanged) {
    TVariableRecList current;
    Fill(current, QStringLiteral("PROGRESS1"));
    const TVariableRec* first = current.Items(0);

    TVariableRecList templateOnly;
    Fill(templateOnly, QStringLiteral("INDICATOR1"));
    // Descriptors that differ only in their template leave Changed false and keep the same
    // descriptor objects.
    current.Assign(&templateOnly);
    EXPECT_FALSE(current.Changed());
    EXPECT_EQ(current.Items(0), first);  // the same descriptor objects stay

    TVariableRecList other;
    Fill(other, QStringLiteral("INDICATOR1"));
    other.Items(1)->Visible = true;
    // A real difference, here Visible, copies the descriptors, template and category included.
    // Changed is then true once and cleared by being read.
    current.Assign(&other);
    EXPECT_TRUE(current.Changed());
    EXPECT_FALSE(current.Changed());  // read and cleared
    ASSERT_EQ(current.Count(), 2);
    EXPECT_TRUE(current.Items(1)->Visible);
    EXPECT_EQ(current.Items(1)->Template, QStringLiteral("INDICATOR1"));
    EXPECT_EQ(current.Items(1)->Category, QStringLiteral("Temperatures"));

    // Assigning nullptr empties the list and counts as a change.
    current.Assign(nullptr);
    EXPECT_TRUE(current.Changed());
    EXPECT_EQ(current.Count(), 0);
}

}  // namespace
