/*
 * Builds the readings grid's 21 groups in display order from the main, direct-injection, emulation
 * and OBD UI-state variables, and adds each group to Data as soon as it is made. Small helpers
 * create headers, values and labels with fixed styles and alignment, and Name maps a 1-based group
 * number to its entry in ReadingsPanelGroupNames. The injection-time group is built first, because
 * the raw petrol-time group takes it as an argument and the function returns it. Groups 3, 8 and
 * 15 are selectable recorder-channel groups served by Channels. Local lambdas share the OBD and
 * emulation states and produce the repeated variants of the trim, lambda and emulation groups.
 */
#include "Win.ReadingsPanelCatalogue.h"

#include "Modules.DI.Data.h"
#include "Modules.Emul.Data.h"
#include "Modules.OBD.Data.h"
#include "Modules.Tarvo.Data.h"
#include "Win.ReadingsGrid.h"

// Each entry is used as Name(index + 1), so the order here must match the group numbers passed
// below; for example, Name(3) yields "PanelMainReadingsRPM".
const char* const ReadingsPanelGroupNames[21] = {
    "PanelMainInjectionTime",   "PanelMainDITrueTimePetrol", "PanelMainReadingsRPM",
    "PanelMainG4Press",         "PanelMainReadingsTemp",     "PanelMainReadingsTemp_2",
    "PanelMainReadingsLoad",    "PanelMainReadingsCustom",   "PanelMainOBDFuelTrim",
    "PanelMainOBDFuelTrim_2",   "PanelMainOBDLambdaUEGO",    "PanelMainOBDLambdaUEGO_ONLY",
    "PanelMainOBDLambda2_UEGO", "PanelMainOBDUEGO_ONLY",     "PanelMainOBDCustom",
    "PanelMainEmulM48",         "PanelMainEmulM48_1_2",      "PanelMainEmulM48_1_3",
    "PanelMainEmulM48_1_2_3",   "PanelMainEmulM48_1_5",      "PanelMainEmulM32M32Basic"};

namespace {

// GroupNumber is 1-based and must lie in 1..21; any other value indexes outside the array.
QString Name(int GroupNumber) {
    return QString::fromLatin1(ReadingsPanelGroupNames[GroupNumber - 1]);
}

// Slot is the column index and Span its width. In the groups below, two-column rows use 48 and
// three-column rows use 32, and a master header over three 32-wide columns spans 96. The last
// header of each group passes Expander true.
THeader* Head(const char* Caption, int Slot, int Span, bool Expander, const TStyle& Style = HeaderStyle,
              TCellAlignment Alignment = taCenter) {
    return new THeader(QString::fromLatin1(Caption), Slot, Span, Expander, Style, Alignment);
}

// Every plain value cell is centred and uses ValueStyle; only the suspicious and selectable cells
// use other classes.
TGridValue* Value(TVariable* Variable, int Slot, int Span) {
    return new TGridValue(Variable, Slot, Span, ValueStyle, taCenter);
}

// A row caption in slot 0 with width 32, matching the left header column that ObdHeads and the
// emulation groups put in front of their values.
TDescription* Label(TVariable* Variable) {
    return new TDescription(Variable, 0, 32, DescriptionStyle);
}

// A recorder-channel row; the value goes first, so a default the recorder lacks leaks nothing.
void AddChannel(TGridData* Data, int GroupNumber, int Channel, TVariable* Default,
                IReadingsChannels* Channels) {
    auto* value = new TSelectableValue(Default, Channel, 1, 48, ValueStyle, Channels);
    auto* header = new TSelectableHeader(Channel, 0, 48, HeaderStyle);
    // Header in slot 0 and value in slot 1, both 48 wide, so the channel row lines up with the
    // two-column groups 4, 5 and 14.
    Data->AddSelectableGroup(new TSelectableGroup(Name(GroupNumber), header, value));
}

// One OBD bank row: label, bank 1, bank 2.
void ObdRow(std::vector<TGridValue*>& Values, std::vector<TDescription*>& Labels, TDescription* Label,
            TVariable* Bank1, TVariable* Bank2) {
    // The label takes slot 0, and the two banks take slots 1 and 2, matching the three headers
    // from ObdHeads.
    Labels.push_back(Label);
    Values.push_back(Value(Bank1, 1, 32));
    Values.push_back(Value(Bank2, 2, 32));
}

// Only the Bank2 header carries the expander flag, and only the first column is left-justified.
std::vector<THeader*> ObdHeads(const char* First) {
    return {Head(First, 0, 32, false, ObdHeaderStyle, taLeftJustify),
            Head("Bank1", 1, 32, false, ObdHeaderStyle), Head("Bank2", 2, 32, true, ObdHeaderStyle)};
}

}  // namespace

// Every pointer in S is dereferenced unchecked (Tarvo, DI, Emul and OBD), so all four must be set
// before calling.
TReadingsInjTimeGroup* BuildReadingsPanelCatalogue(TGridData* Data, const TReadingsCatalogueSources& S,
                                                   IReadingsChannels* Channels) {
    TUIStateTarvo* t = S.Tarvo;
    TUIStateDI* di = S.DI;
    TUIStateEmul* em = S.Emul;
    TUIStateOBD* obd = S.OBD;

    // 1, 2: injection times and the direct-injection true petrol times.
    TReadingsInjTimeGroup::TSources inj;
    // The main-state arrays are 0-based, but the direct-injection suspicious flags are read
    // 1-based, so cylinder 0 takes FDILocalIsSuspiciousPetrolTime[1].
    for (int i = 0; i < 8; ++i) {
        inj.PetrolTime[i] = t->FRealTimePetrol[i];
        inj.GasTime[i] = t->FRealTimeGas[i];
        inj.InjectorCorrectionActive[i] = t->FLocalInjectorCorrectionActive[i];
        inj.SuspiciousPetrolTime[i] = di->FDILocalIsSuspiciousPetrolTime[i + 1];
    }
    inj.DetectedMicroInj = t->FRealDetectedMicroInjMPI;
    inj.SuspiciousInput1 = em->FLocalIsSuspiciousInput1;
    inj.SuspiciousOutput1 = em->FLocalIsSuspiciousOutput1;
    // Data owns the group, but the pointer is kept for the raw-time group below and for the return
    // value.
    auto* injection = new TReadingsInjTimeGroup(inj);
    Data->AddGroup(injection);

    TRawTimePetrolGroup::TSources raw;
    // Both direct-injection arrays are 1-based in each index and are copied transposed into the
    // 0-based sources; for example, FDIRealTimePetrol[2][5] lands in CylinderTimes[4][1].
    for (int n = 1; n <= 4; ++n) {
        raw.TrueInjTime[n - 1] = di->FDILocalTrueInjTime[n];
        for (int j = 1; j <= 8; ++j) {
            raw.CylinderTimes[j - 1][n - 1] = di->FDIRealTimePetrol[n][j];
        }
    }
    for (int j = 1; j <= 8; ++j) {
        raw.SuspiciousPetrolTime[j - 1] = di->FDILocalIsSuspiciousPetrolTime[j];
    }
    raw.InjCntSelectedCyl = di->FDILocalInjCntSelectedCyl;
    raw.SelectedCylSuspicious = di->FDILocalSelectedCylSuspiciousPetrolTime;
    // The raw group receives the injection group it was built from, so the injection group must
    // already exist at this point.
    Data->AddGroup(new TRawTimePetrolGroup(injection, raw));

    // 3: recorder channel 0.
    AddChannel(Data, 3, 0, t->FRealRPM, Channels);

    // 4, 5: two columns without labels.
    Data->AddGroup(new TMulticolumnGroup(Name(4),
                                         {Head("MAP [bar]", 0, 48, false), Head("Psys [bar]", 1, 48, true)},
                                         {Value(t->FRealPcol, 0, 48), Value(t->FRealPsys, 1, 48)}, {}));
    // Group 5 shows the same two temperatures as group 6, but in two 48-wide columns with no
    // engine temperature.
    Data->AddGroup(new TMulticolumnGroup(
        Name(5), {Head("Tgas [C.deg]", 0, 48, false), Head("Tred [C.deg]", 1, 48, true)},
        {Value(t->FRealTgas, 0, 48), Value(t->FRealTred, 1, 48)}, {}));

    // 6, 7: master headers.
    Data->AddGroup(new TMulticolumnMasterHeadGroup(
        Name(6),
        {Head("Tgas", 0, 32, false), Head("Tred", 1, 32, false), Head("Teng", 2, 32, false, ObdHeaderStyle)},
        {Value(t->FRealTgas, 0, 32), Value(t->FRealTred, 1, 32), Value(obd->FOBDCoolantTemp, 2, 32)}, {},
        Head("Temperatures [C.deg]", 0, 96, true)));
    // As in group 6, a 96-wide master header sits over three 32-wide columns.
    Data->AddGroup(new TMulticolumnMasterHeadGroup(
        Name(7), {Head("P", 0, 32, false), Head("G", 1, 32, false), Head("Eng", 2, 32, false)},
        {Value(t->FRealLoadTb, 0, 32), Value(t->FRealLoadTg, 1, 32), Value(t->FRealEngineLoad, 2, 32)}, {},
        Head("Load [%]", 0, 96, true)));

    // 8: recorder channel 1.
    AddChannel(Data, 8, 1, t->FRealSupply12VwG, Channels);

    // 9 to 13: OBD trims and lambdas.
    const auto trims = [&](int GroupNumber, bool Resulting) {
        std::vector<TGridValue*> values;
        std::vector<TDescription*> labels;
        // The short-term row's label reports bank 1's fuel-system status and the long-term row's
        // label reports bank 2's. Group 9 gets these two rows; group 10 (Resulting) adds a third
        // row from the local resulting trims.
        ObdRow(values, labels,
               new TObdSystemStateDescription(obd->FOBDStFtB1, 0, 32, DescriptionStyle,
                                              obd->FOBDFuelSystemStatusB1),
               obd->FOBDStFtB1, obd->FOBDStFtB2);
        ObdRow(values, labels,
               new TObdSystemStateDescription(obd->FOBDLtFtB1, 0, 32, DescriptionStyle,
                                              obd->FOBDFuelSystemStatusB2),
               obd->FOBDLtFtB1, obd->FOBDLtFtB2);
        if (Resulting) {
            ObdRow(values, labels, Label(obd->FLocalOBDRtFtB1), obd->FLocalOBDRtFtB1, obd->FLocalOBDRtFtB2);
        }
        Data->AddGroup(new TMulticolumnGroup(Name(GroupNumber), ObdHeads("Kor. [%]"), values, labels));
    };
    trims(9, false);
    trims(10, true);
    enum TLambdaRow { lrLambda1, lrLambda2, lrUego };
    const auto lambdas = [&](int GroupNumber, std::initializer_list<TLambdaRow> Rows) {
        std::vector<TGridValue*> values;
        std::vector<TDescription*> labels;
        // Rows are added in the order given, so group 13 shows the UEGO row above the lambda 2
        // row. In the UEGO row, the second bank column shows FLocalOBDUegoRatio5.
        for (TLambdaRow row : Rows) {
            switch (row) {
                case lrLambda1:
                    ObdRow(values, labels, Label(obd->FOBDLambda1B1), obd->FOBDLambda1B1, obd->FOBDLambda1B2);
                    break;
                case lrLambda2:
                    ObdRow(values, labels, Label(obd->FOBDLambda2B1), obd->FOBDLambda2B1, obd->FOBDLambda2B2);
                    break;
                case lrUego:
                    ObdRow(values, labels, Label(obd->FLocalOBDUegoRatio1), obd->FLocalOBDUegoRatio1,
                           obd->FLocalOBDUegoRatio5);
                    break;
            }
        }
        Data->AddGroup(new TMulticolumnGroup(Name(GroupNumber), ObdHeads("Lam [V]"), values, labels));
    };
    // Group 11 has three rows, group 12 drops the UEGO row, and group 13 orders UEGO first.
    lambdas(11, {lrLambda1, lrLambda2, lrUego});
    lambdas(12, {lrLambda1, lrLambda2});
    lambdas(13, {lrUego, lrLambda2});

    // 14: UEGO of both banks.
    Data->AddGroup(new TMulticolumnGroup(
        Name(14),
        {Head("UEGO B1", 0, 48, false, ObdHeaderStyle), Head("UEGO B2", 1, 48, true, ObdHeaderStyle)},
        {Value(obd->FLocalOBDUegoRatio1, 0, 48), Value(obd->FLocalOBDUegoRatio5, 1, 48)}, {}));

    // 15: recorder channel 2.
    AddChannel(Data, 15, 2, obd->FOBDFuelRailPressureDiesel, Channels);

    // 16 to 21: emulation inputs and outputs. 0 stands for the empty text variable.
    const auto input = [&](int N, int Slot) -> TGridValue* {
        // FRealAnalogInput is indexed by N directly (1 to 5 here). Only inputs 1 and 3 get a cell
        // that carries their suspicious flag.
        TVariable* v = em->FRealAnalogInput[N];
        if (N == 1) {
            return new TSuspiciousValue(v, Slot, 32, ValueStyle, taCenter, {em->FLocalIsSuspiciousInput1});
        }
        if (N == 3) {
            return new TSuspiciousValue(v, Slot, 32, ValueStyle, taCenter, {em->FLocalIsSuspiciousInput3});
        }
        return Value(v, Slot, 32);
    };
    const auto output = [&](int N) -> TGridValue* {
        // Output numbers are 1-based, while FRealAnalogOutput is 0-based: 1 maps to [0] with its
        // suspicious flag, 2 maps to [1], and any other number (0 in the rows below) gives an
        // empty cell.
        if (N == 1) {
            return new TSuspiciousValue(em->FRealAnalogOutput[0], 2, 32, ValueStyle, taCenter,
                                        {em->FLocalIsSuspiciousOutput1});
        }
        if (N == 2) {
            return Value(em->FRealAnalogOutput[1], 2, 32);
        }
        return Value(em->FLocalEmptyVariable, 2, 32);
    };
    const auto emulation = [&](int GroupNumber, std::initializer_list<std::pair<int, int>> Rows) {
        std::vector<TGridValue*> values;
        std::vector<TDescription*> labels;
        // Each pair is (input, output). The label is the input variable's description, the input
        // value goes in slot 1 and the output in slot 2.
        for (const auto& [in, out] : Rows) {
            labels.push_back(new TDescription(em->FRealAnalogInput[in], 0, 32, DescriptionStyle));
            values.push_back(input(in, 1));
            values.push_back(output(out));
        }
        Data->AddGroup(new TMulticolumnGroup(
            Name(GroupNumber),
            {Head("", 0, 32, false, EmulHeaderStyle, taLeftJustify),
             Head("In [V]", 1, 32, false, EmulHeaderStyle), Head("Out [V]", 2, 32, true, EmulHeaderStyle)},
            values, labels));
    };
    // For example, the pair {3, 0} gives a row with input 3 and its suspicious mark, and an empty
    // output cell.
    emulation(16, {{1, 1}, {2, 2}, {3, 0}, {4, 0}, {5, 0}});
    emulation(17, {{1, 1}, {2, 2}});
    emulation(18, {{1, 1}, {3, 0}});
    emulation(19, {{1, 1}, {2, 2}, {3, 0}});
    emulation(20, {{1, 1}, {5, 0}});
    {
        std::vector<TGridValue*> values;
        std::vector<TDescription*> labels;
        // Group 21 puts two inputs in each row instead of input and output: 1 beside 2, 3 beside
        // 4, and 5 beside an empty cell (second is 0).
        for (const auto& [first, second] : {std::pair{1, 2}, std::pair{3, 4}, std::pair{5, 0}}) {
            labels.push_back(new TDescription(em->FRealAnalogInput[first], 0, 32, DescriptionStyle));
            values.push_back(input(first, 1));
            values.push_back(second ? input(second, 2) : Value(em->FLocalEmptyVariable, 2, 32));
        }
        // Both the second and the third header carry an expander mark.
        Data->AddGroup(new TMulticolumnGroup(
            Name(21),
            {Head("In [V]", 0, 32, false, EmulHeaderStyle, taLeftJustify),
             Head("", 1, 32, true, EmulHeaderStyle), Head("", 2, 32, true, EmulHeaderStyle)},
            values, labels));
    }
    // The returned group belongs to Data like every other group; the caller gets a non-owning
    // pointer.
    return injection;
}
