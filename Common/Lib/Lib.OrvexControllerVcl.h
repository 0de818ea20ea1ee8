#pragma once
// The application controller's form part: what touches the main window, its actions and the
// questions asked of the user. Only this class is instantiated; the form-free logic stays in
// TOrvexController.

#include "Lib.OrvexController.h"

class TOrvexControllerVcl : public TOrvexController {
public:
    // The first one created becomes the program-wide one (OrvexControllerVcl); it is also the
    // program-wide TOrvexController when none existed before it.
    TOrvexControllerVcl(TOrvexManager* AManager, TOrvexLogic* ALogic, TBinder* ABinder, TPortFinder* AFinder,
                        TConfig* AConfig, TMessageQueue* AQueue, QObject* AOwner = nullptr);
    ~TOrvexControllerVcl() override;
};

// The program-wide form controller: the first one created; cleared when that one is destroyed.
extern TOrvexControllerVcl* OrvexControllerVcl;
