// labels: core
// A section's copy from the device state into the UI state, through the program's real states
// (every module, the real main module connected at each module version, after a polling step):
// for every section it leaves the UI state exactly as the plain copy does that walks every
// variable and compares its section by name.

#include "ConnectionRig.h"
#include "Lib.DataState.h"
#include "SimTarvo.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The plain copy: every variable visited, its section compared as text.
struct TPlainCopy : TVariableList {
    static void Run(TGlobalUIState& UI, TVariableList* Dev, const QString& Category,
                    TVariableCopyOptions Options) {
        Options.Include(vcopyFromDevState);
        const bool refresh = Options.Contains(vcopyRefreshVariables);
        const bool readOnly = Options.Contains(vcopyReadOnly);
        const bool writeOnly = Options.Contains(vcopyWriteOnly);
        const int count = std::min(UI.VariableCount(), Dev->VariableCount());
        const TVariables& sources = Dev->Variables();
        const TVariables& targets = UI.Variables();
        for (int i = 0; i < count; ++i) {
            TVariable* source = sources[i];
            TVariable* target = targets[i];
            const bool selected = ((readOnly && source->ReadOnly()) || (writeOnly && !source->ReadOnly())) &&
                                  (Category.isEmpty() || Category == source->Section());
            if (!selected || target->HeldForWrite() || (target->Dirty() && !refresh)) {
                continue;
            }
            target->SetDirty(false);
            CopyVariableValue(source, target, refresh);
        }
        if (UI.OnCopyExtraFromDevState()) {
            UI.OnCopyExtraFromDevState()();
        }
    }
};

struct TSnapshot {
    std::vector<TRawData> Bytes;
    std::vector<bool> Dirty;
};

TSnapshot Take(TVariableList& L) {
    TVariable::TSectionLock lock;
    TSnapshot s;
    for (TVariable* v : L.Variables()) {
        s.Bytes.push_back(v->RawData());
        s.Dirty.push_back(v->Dirty());
    }
    return s;
}

// Puts back only what differs, without notifying.
void Restore(TVariableList& L, const TSnapshot& S) {
    TVariable::TSectionLock lock;
    for (int i = 0; i < L.VariableCount(); ++i) {
        TVariable* v = L.GetVariableByIndex(i);
        if (v->RawData() != S.Bytes[i]) {
            v->SetRawData(S.Bytes[i], false);
        }
        v->SetDirty(S.Dirty[i]);
    }
}

// The first index whose bytes or dirty mark differ, with the variable's name; empty when equal.
QString FirstDifference(TVariableList& L, const TSnapshot& A, const TSnapshot& B) {
    for (std::size_t i = 0; i < A.Bytes.size(); ++i) {
        if (A.Bytes[i] != B.Bytes[i] || A.Dirty[i] != B.Dirty[i]) {
            return L.GetVariableByIndex(static_cast<int>(i))->FullName();
        }
    }
    return QString();
}

TEST(SectionCopy, EqualsThePlainCopyForEverySectionAtEveryModuleVersion) {
    for (std::uint8_t version = 1; version <= 7; ++version) {
        SCOPED_TRACE(version);
        TConnectionRig rig{200, false, true};
        TSimIdentity identity;
        identity.Record.AppMainModuleVersion = version;
        rig.Sim.SetIdentity(identity);
        TSimTarvo sim(rig.Sim, version);
        rig.Connect();
        ASSERT_TRUE(rig.Manager->IsApplicationConnected());
        TThreadOptions options;
        options.Include(optRealVarsStd);
        rig.Manager->SetThreadOptions(options);
        rig.Manager->TimerThreadWorkStep();

        TVariableList& dev = rig.DevState;
        TGlobalUIState& ui = rig.UIState;
        ASSERT_GE(ui.VariableCount(), dev.VariableCount());  // the UI adds its local variables
        std::set<QString> sections{QString(), QStringLiteral("NoSuchSection")};
        {
            // The controller's values differ from the UI's; some of the user's edits are pending,
            // one is held for its write.
            TVariable::TSectionLock lock;
            for (int i = 0; i < dev.VariableCount(); ++i) {
                TVariable* v = dev.GetVariableByIndex(i);
                sections.insert(v->Section());
                TRawData bytes = v->RawData();
                for (std::size_t b = 0; b < bytes.size(); ++b) {
                    bytes[b] = static_cast<std::uint8_t>(bytes[b] + 1 + (i * 7 + static_cast<int>(b)) % 5);
                }
                v->SetRawData(bytes, false);
                ui.GetVariableByIndex(i)->SetDirty(i % 13 == 0);
            }
        }
        TVariable* held = ui.GetVariableByIndex(ui.VariableCount() / 2);
        held->SetHeldForWrite(true);

        const TSnapshot uiBefore = Take(ui);
        const TSnapshot devBefore = Take(dev);
        const auto restore = [&] {
            Restore(ui, uiBefore);
            Restore(dev, devBefore);
        };
        // Sections hold disjoint variables, so one pass copies every section in turn and a
        // difference in one copy cannot be hidden by another; the whole-list copy goes alone.
        const std::vector<std::pair<std::vector<QString>, TVariableCopyOptions>> passes = {
            {{sections.begin(), sections.end()}, {vcopyReadOnly}},
            {{sections.begin(), sections.end()}, {vcopyWriteOnly}},
            {{sections.begin(), sections.end()}, {vcopyReadOnly, vcopyWriteOnly, vcopyRefreshVariables}},
            {{QString()}, {vcopyReadOnly, vcopyWriteOnly}},
        };
        for (const auto& [names, copy] : passes) {
            for (const QString& section : names) {
                ui.CopyFromDevState(section, copy);
            }
            const TSnapshot indexed = Take(ui);
            restore();
            for (const QString& section : names) {
                TPlainCopy::Run(ui, &dev, section, copy);
            }
            const TSnapshot plain = Take(ui);
            restore();
            ASSERT_EQ(FirstDifference(ui, indexed, plain), QString());
            // The pass really copied: the comparison is not between two no-ops.
            EXPECT_NE(FirstDifference(ui, indexed, uiBefore), QString());
        }
        held->SetHeldForWrite(false);
        rig.Manager->TimerThread->WaitFor();
    }
}

}  // namespace
