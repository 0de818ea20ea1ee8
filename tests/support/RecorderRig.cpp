/*
 * Builds a recorder test rig. A catalogue module creates a device-state and a UI-state variable
 * for each table channel, plus optional extra and byte channels, and appends both lists to the
 * global states. Its AddRecorderVariables hands the device variables to the recorder's list with
 * their ranges and flags. The rig wires module, logic and fake manager, creates the recorder with
 * warnings collected, and fails the test at teardown if any remain. RecorderLayout renders the
 * buffer's sets and blocks as text.
 */
#include "RecorderRig.h"

#include <gtest/gtest.h>

namespace {

// One channel: Min and Max are its recorded range, Visible and Permanent its flags in the recorder
// list, and Param chooses CreateParam over Create.
struct TChannelDef {
    const char* Name;
    const char* Unit;
    double Min;
    double Max;
    bool Permanent;
    bool Visible;
    bool Param;
};

const TChannelDef KChannels[] = {
    {.Name = "RealRPM",
     .Unit = "rpm",
     .Min = 0,
     .Max = 8000,
     .Permanent = false,
     .Visible = true,
     .Param = false},
    {.Name = "RealSystemState",
     .Unit = "",
     .Min = 0,
     .Max = 5,
     .Permanent = true,
     .Visible = true,
     .Param = false},
    {.Name = "RealPcol",
     .Unit = "bar",
     .Min = 0,
     .Max = 2.5,
     .Permanent = false,
     .Visible = true,
     .Param = false},
    {.Name = "ConfigGasTemp",
     .Unit = "C",
     .Min = -40,
     .Max = 120,
     .Permanent = true,
     .Visible = false,
     .Param = true},
    {.Name = "RealAutoReturnModeActive",
     .Unit = "",
     .Min = 0,
     .Max = 1,
     .Permanent = true,
     .Visible = true,
     .Param = false},
    {.Name = "RealTred",
     .Unit = "C",
     .Min = -40,
     .Max = 120,
     .Permanent = false,
     .Visible = true,
     .Param = false},
    {.Name = "DebugHidden",
     .Unit = "",
     .Min = 0,
     .Max = 255,
     .Permanent = false,
     .Visible = false,
     .Param = false},
};

// Both kinds of variable get standard conversion; only Param entries go through CreateParam.
TVariable* MakeVariable(TVariableList* Owner, const TChannelDef& Def) {
    if (Def.Param) {
        auto* v = TDoubleVariable::CreateParam(Owner, QString::fromLatin1(Def.Name), 60,
                                               QString::fromUtf8(Def.Unit), 8);
        v->UseStandardConversion();
        return v;
    }
    auto* v = TDoubleVariable::Create(Owner, QString::fromLatin1(Def.Name), QString::fromUtf8(Def.Unit), 8);
    v->UseStandardConversion();
    return v;
}

}  // namespace

TRecorderCatalogueModule::TRecorderCatalogueModule(IManager* AManager, TGlobalDevState* Dev,
                                                   TGlobalUIState* UI, int AExtraChannels, bool AByteChannel)
    : TBaseModule(AManager, UI, Dev, nullptr, QStringLiteral("Rec")),
      DevState(Dev),
      UIState(UI),
      ExtraChannels(AExtraChannels),
      ByteChannel(AByteChannel) {
    // Each channel is created twice, once per list, so the device and UI states find it under the
    // same name.
    for (const TChannelDef& def : KChannels) {
        MakeVariable(&DevVariables, def);
        MakeVariable(&UIVariables, def);
    }
    for (int i = 1; i <= ExtraChannels; ++i) {
        // def.Name points into name's buffer, which lives through both MakeVariable calls; for i =
        // 2 the name is "RealExtra2".
        const QByteArray name = "RealExtra" + QByteArray::number(i);
        const TChannelDef def{.Name = name.constData(),
                              .Unit = "",
                              .Min = 0,
                              .Max = 100,
                              .Permanent = false,
                              .Visible = true,
                              .Param = false};
        MakeVariable(&DevVariables, def);
        MakeVariable(&UIVariables, def);
    }
    if (ByteChannel) {
        TByteVariable::Create(&DevVariables, QStringLiteral("RealWorkType"));
        TByteVariable::Create(&UIVariables, QStringLiteral("RealWorkType"));
    }
    DevState->Append(&DevVariables, 0, -1);
    UIState->Append(&UIVariables, 0, -1);
}

void TRecorderCatalogueModule::AddRecorderVariables(TVariableRecList* RecList) {
    RecList->SetCategory(QStringLiteral("Readings"));
    for (const TChannelDef& def : KChannels) {
        // Looks each channel up in the device state, relying on the constructor having appended
        // DevVariables; ranges come from the table, with extra channels 0..100 and the byte
        // channel 0..255.
        RecList->Add(DevState->GetVariableByName(QString::fromLatin1(def.Name)), def.Min, def.Max, QString(),
                     true, def.Visible, def.Permanent);
    }
    for (int i = 1; i <= ExtraChannels; ++i) {
        RecList->Add(DevState->GetVariableByName(QStringLiteral("RealExtra%1").arg(i)), 0, 100, QString(),
                     true, true, false);
    }
    if (ByteChannel) {
        RecList->Add(DevState->GetVariableByName(QStringLiteral("RealWorkType")), 0, 255, QString(), true,
                     true, false);
    }
}

TRecorderRig::TRecorderRig(int ExtraChannels, bool ByteChannel) {
    // The logic receives the UI state and the module list before the recorder is created and
    // PrepareSettings runs.
    Logic.SetGlobalUIState(&UIState);
    Modules.push_back(TBaseModule::Create<TRecorderCatalogueModule>(&Manager, &DevState, &UIState,
                                                                    ExtraChannels, ByteChannel));
    Logic.SetModuleList(&Modules);
    Recorder = std::make_unique<TDataRecorder>(nullptr, &Logic, &Manager);
    // Every warning lands in Warnings until a test claims it with TakeWarnings.
    Recorder->FOnWarning = [this](const QString& Text) { Warnings << Text; };
    Recorder->PrepareSettings(false);
}

TRecorderRig::~TRecorderRig() {
    // The recorder is destroyed first, so a warning raised during its destruction still reaches
    // Warnings before the check.
    Recorder.reset();
    EXPECT_TRUE(Warnings.isEmpty()) << "unclaimed warning: "
                                    << Warnings.join(QStringLiteral(" | ")).toStdString();
}

TVariable* TRecorderRig::Dev(const char* Name) const {
    return DevState.GetVariableByName(QString::fromLatin1(Name));
}

TVariable* TRecorderRig::UI(const char* Name) const {
    return UIState.GetVariableByName(QString::fromLatin1(Name));
}

void TRecorderRig::SetReadings(double Rpm, double Pcol, int SystemState) {
    // The results are dereferenced unchecked; the three names exist because they are in the
    // catalogue table.
    Dev("RealRPM")->SetDoubleValue(Rpm);
    Dev("RealPcol")->SetDoubleValue(Pcol);
    Dev("RealSystemState")->SetDoubleValue(SystemState);
}

void TRecorderRig::Record(double Rpm, double Pcol, int SystemState) {
    SetReadings(Rpm, Pcol, SystemState);
    // The readings are set first so that the sample added here is taken after them.
    Recorder->AddSample();
}

QStringList TRecorderRig::TakeWarnings() {
    // Copies, then clears, so a second call returns an empty list until a new warning arrives.
    QStringList taken = Warnings;
    Warnings.clear();
    return taken;
}

QString RecorderLayout(const TDataRecorder& R) {
    QStringList sets;
    // Two sets, the first with blocks at 0 holding 2 samples and at 2 holding 1, the second with
    // one block at 3 holding 1, give "[0+2 2+1] [3+1]"; a set with no blocks shows as "[]".
    for (int s = 0; s < R.Buffer()->SetsCount(); ++s) {
        QStringList blocks;
        const TRecorderSet* set = R.Buffer()->GetRecorderSet(s);
        for (int b = 0; b < set->BlocksCount(); ++b) {
            blocks << QStringLiteral("%1+%2")
                          .arg(set->GetBlock(b)->StartIndex())
                          .arg(set->GetBlock(b)->DataCount());
        }
        sets << "[" + blocks.join(' ') + "]";
    }
    return sets.join(' ');
}
