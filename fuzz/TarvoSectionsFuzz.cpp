// The main module's device state decoding controller answers: the first byte picks a section, the
// rest is its payload, handed to the section's variables in order as a read command does (a short
// payload leaves the last variables alone). Then every variable of the section is formatted and
// coloured. Any crash, hang or sanitizer report is a finding.

#include "Lib.DataState.h"
#include "Lib.Interfaces.h"
#include "Modules.Common.h"
#include "Modules.Tarvo.Data.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

struct TTarget {
    TTarget() : State(TBaseDevState::Create<TDevStateTarvo>(nullptr, &Global, nullptr, nullptr)) {
        for (int s = 0; s < EnumCount<TSectionName>(); ++s) {
            const QString text = SectionNameToText(static_cast<TSectionName>(s));
            std::vector<TVariable*> carried;
            for (TVariable* v : State->GetVariablesFromSection(text)) {
                const auto* flag = dynamic_cast<TBoolVariable*>(v);
                if (!v->LocalVariable() && !(flag && flag->Source())) {
                    carried.push_back(v);
                }
            }
            if (!carried.empty()) {
                Sections.push_back(std::move(carried));
            }
        }
    }
    TModuleCommon Common;
    TGlobalDevState Global;
    std::unique_ptr<TDevStateTarvo> State;
    std::vector<std::vector<TVariable*>> Sections;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static TTarget target;
    if (Size == 0) {
        return 0;
    }
    const auto& section = target.Sections[Data[0] % target.Sections.size()];
    std::size_t at = 1;
    for (TVariable* v : section) {
        const auto length = static_cast<std::size_t>(v->DataLength());
        if (at + length > Size) {
            break;
        }
        v->SetRawData(TRawData(Data + at, Data + at + length), true);
        at += length;
    }
    for (TVariable* v : section) {
        (void)v->Formatted();
        (void)v->GetValueAsString();
        (void)v->GetColor(0x123456);
    }
    return 0;
}
