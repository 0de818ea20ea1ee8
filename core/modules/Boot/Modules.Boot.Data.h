#pragma once
// The boot loader's session state: one flag byte and three views of its bits, the emergency state
// and its two causes (bit 1 the user asked for it, bit 2 the application's CRC was bad). The UI
// state holds the same variables and nothing else.

#include "Lib.BaseDevState.h"
#include "Lib.Variables.h"

class TDevStateBoot : public TBaseDevState {
public:
    // Create through TBaseDevState::Create<TDevStateBoot>.
    TDevStateBoot(QObject* AOwner, TGlobalDevState* AParent, IManager* AManager, ILogic* ALogic)
        : TBaseDevState(AOwner, AParent, AManager, ALogic) {}

    void InitializeVariables() override;

    TBoolByteVariable* FSessionBits = nullptr;
    TBoolByteVariable* FEmergencyActive = nullptr;    // bit 0
    TBoolByteVariable* FEmergencyAct_USER = nullptr;  // bit 1
    TBoolByteVariable* FEmergencyAct_CRC = nullptr;   // bit 2

protected:
    void DeclareBitFields(TBitFieldTable& Fields) override;
};

class TUIStateBoot : public TDevStateBoot {
public:
    TUIStateBoot(QObject* AOwner, TGlobalDevState* AParent, IManager* AManager, ILogic* ALogic)
        : TDevStateBoot(AOwner, AParent, AManager, ALogic) {}

    void InitializeVariables() override;
    void Merge(bool DevStateOnly) override;

    TDevStateBoot* GetDevState() const { return FDevState; }
    void SetDevState(TDevStateBoot* Value) { FDevState = Value; }

private:
    TDevStateBoot* FDevState = nullptr;
};
