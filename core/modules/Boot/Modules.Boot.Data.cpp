#include "Modules.Boot.Data.h"

void TDevStateBoot::InitializeVariables() {
    TBaseDevState::InitializeVariables();
    VariableSection(snBootSession);
    ModuleVersion(1);
    FSessionBits = TBoolByteVariable::Create(this, VarName(QStringLiteral("BootSessionBits")));
    FEmergencyActive = TBoolByteVariable::CreateMasked(this, VarName(QStringLiteral("EmergencyActive")), {},
                                                       FSessionBits, 0x01);
    FEmergencyAct_USER = TBoolByteVariable::CreateMasked(this, VarName(QStringLiteral("EmergencyAct_USER")),
                                                         {}, FSessionBits, 0x02);
    FEmergencyAct_CRC = TBoolByteVariable::CreateMasked(this, VarName(QStringLiteral("EmergencyAct_CRC")), {},
                                                        FSessionBits, 0x04);
}

void TDevStateBoot::DeclareBitFields(TBitFieldTable& Fields) {
    TBaseDevState::DeclareBitFields(Fields);
    ORVEX_BIT_FIELD(Fields, FEmergencyActive);
    ORVEX_BIT_FIELD(Fields, FEmergencyAct_USER);
    ORVEX_BIT_FIELD(Fields, FEmergencyAct_CRC);
}

void TUIStateBoot::InitializeVariables() {
    TDevStateBoot::InitializeVariables();
    VariableSection(snLocal);
}

void TUIStateBoot::Merge(bool DevStateOnly) {
    TBaseDevState::Merge(DevStateOnly, FDevState, this);
}
