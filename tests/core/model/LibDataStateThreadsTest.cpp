// labels: core threads
// Two threads copy single variables between the device state and the UI state while a third
// changes the UI state as the bindings do (inside the variables section). Nothing may deadlock,
// race, or count a copy as the user's change; a section copy running beside the user's edits never
// writes the controller's value over an edit.

#include "Lib.DataState.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

struct TTenths {
    void Decode(TVariable* V, std::span<std::uint8_t> Raw) { V->SetDoubleValue(Raw[0] / 10.0); }
    void Encode(TVariable* V, std::span<std::uint8_t> Raw) {
        Raw[0] = static_cast<std::uint8_t>(Round(V->DoubleValue() * 10));
    }
};

TEST(UIStateThreads, SingleVariableCopiesRunBesideUserChanges) {
    constexpr int kVariables = 8;
    constexpr int kRounds = 20000;
    TTenths conv;
    TGlobalDevState dev;
    TGlobalUIState ui;
    TVariableList devModule, uiModule;
    for (TVariableList* l : {&devModule, &uiModule}) {
        for (int i = 0; i < kVariables; ++i) {
            if (i % 2) {
                TDoubleVariable::CreateParam(l, Format("S:Real%d", {i}), 0, "", 1)
                    ->SetEvents(TRawValueConversion(&conv, &TTenths::Decode),
                                TRawValueConversion(&conv, &TTenths::Encode));
            } else {
                TByteVariable::CreateParam(l, Format("S:Int%d", {i}), 0);
            }
        }
    }
    dev.Append(&devModule, 0, -1);
    ui.Append(&uiModule, 0, -1);
    ui.SyncEvents(&dev);

    // Told inside the variables section, so the list needs no lock of its own.
    std::vector<std::thread::id> modifiedBy;
    ui.SetOnModified([&](const TUIStateChange& Change) {
        Change.Variable->SetDirty(true);
        modifiedBy.push_back(std::this_thread::get_id());
    });
    std::atomic<int> bindingUpdates{0};
    ui.SetOnVariableChange([&](TVariable*) { ++bindingUpdates; });
    ui.SetMonitorChanges(true);

    std::atomic<int> finished{0};
    std::thread fromDevice([&] {
        for (int r = 0; r < kRounds; ++r) {
            ui.CopyVariableFromDevState(ui.GetVariableByIndex(r % kVariables));
        }
        ++finished;
    });
    std::thread toDevice([&] {
        for (int r = 0; r < kRounds; ++r) {
            ui.CopyVariableToDevState(ui.GetVariableByIndex((r + 3) % kVariables));
            ui.CompareRawDataFromDevState(ui.GetVariableByIndex(r % kVariables));
        }
        ++finished;
    });
    std::thread user([&] {
        for (int r = 0; r < kRounds; ++r) {
            TVariable::TSectionLock lock("binder");
            TVariable* v = ui.GetVariableByIndex((r * 5) % kVariables);
            v->SetIntValue(r % 25);
            ui.SetRefreshAllVariables(r % 2 == 0);
        }
        ++finished;
    });
    const std::thread::id userThread = user.get_id();

    const bool done = WaitFor([&] { return finished.load() == 3; }, std::chrono::seconds(60));
    if (!done) {
        // A deadlock: the threads cannot be joined, so end the test program here.
        ADD_FAILURE() << "copies and user changes did not finish (deadlock)";
        std::quick_exit(1);
    }
    fromDevice.join();
    toDevice.join();
    user.join();

    ASSERT_FALSE(modifiedBy.empty());
    EXPECT_EQ(std::count(modifiedBy.begin(), modifiedBy.end(), userThread),
              static_cast<std::ptrdiff_t>(modifiedBy.size()));
    EXPECT_TRUE(ui.Modified());

    // A copy from the device state that changes a value updates its bindings but is never the
    // user's modification. (Whether the racing copies above changed anything depends on timing.)
    {
        const int updatesBefore = bindingUpdates.load();
        const std::size_t modifiedBefore = modifiedBy.size();
        TVariable* devVariable = devModule.GetVariableByIndex(0);
        TVariable::TSectionLock lock("test");
        devVariable->SetIntValue(devVariable->IntValue() == 7 ? 8 : 7);
        ui.CopyVariableFromDevState(ui.GetVariableByIndex(0));
        EXPECT_EQ(bindingUpdates.load(), updatesBefore + 1);
        EXPECT_EQ(modifiedBy.size(), modifiedBefore);
    }

    // Afterwards both states agree once the UI state is written through.
    for (int i = 0; i < kVariables; ++i) {
        ui.CopyVariableToDevState(ui.GetVariableByIndex(i));
        EXPECT_TRUE(ui.CompareRawDataFromDevState(ui.GetVariableByIndex(i))) << i;
    }
}

TEST(UIStateThreads, ASectionCopyNeverOverwritesAnEditMadeWhileItRuns) {
    // The polling thread copies the controller's section (all zeros) into the UI state again and
    // again while the user edits a setting of it. An edit counts from the moment it is made: a copy
    // that looked at the setting before the edit may not write the controller's older value over it.
    constexpr int kRounds = 20000;
    TGlobalDevState dev;
    TGlobalUIState ui;
    TVariableList devModule, uiModule;
    for (TVariableList* l : {&devModule, &uiModule}) {
        for (int i = 0; i < 4; ++i) {
            TByteVariable::CreateParam(l, Format("S:Setting%d", {i}), 0);
        }
    }
    dev.Append(&devModule, 0, -1);
    ui.Append(&uiModule, 0, -1);
    ui.SyncEvents(&dev);
    ui.SetOnModified([](const TUIStateChange& Change) { Change.Variable->SetDirty(true); });
    ui.SetMonitorChanges(true);
    const QString section = QStringLiteral("S");

    std::atomic<bool> stop{false};
    std::thread fromDevice([&] {
        while (!stop.load()) {
            ui.CopyFromDevState(section, {vcopyReadOnly, vcopyWriteOnly});
        }
    });
    int lost = 0;
    for (int r = 0; r < kRounds; ++r) {
        TVariable* setting = ui.GetVariableByIndex(r % 4);
        {
            TVariable::TSectionLock lock("user");
            setting->SetIntValue(1 + r % 200);
        }
        {
            // What the write will send: still the user's value.
            TVariable::TSectionLock lock("write");
            lost += setting->IntValue() != 1 + r % 200 ? 1 : 0;
            // Written: the controller holds it now (0, as its section here), nothing is pending.
            setting->SetIntValue(0);
            setting->SetDirty(false);
        }
    }
    stop = true;
    fromDevice.join();
    EXPECT_EQ(lost, 0);
}

}  // namespace
