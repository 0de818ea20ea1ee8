/*
 * Makes the first form controller constructed the program-wide OrvexControllerVcl and clears that
 * pointer only when that instance is destroyed; everything else is passed to TOrvexController.
 */
#include "Lib.OrvexControllerVcl.h"

TOrvexControllerVcl* OrvexControllerVcl = nullptr;

TOrvexControllerVcl::TOrvexControllerVcl(TOrvexManager* AManager, TOrvexLogic* ALogic, TBinder* ABinder,
                                         TPortFinder* AFinder, TConfig* AConfig, TMessageQueue* AQueue,
                                         QObject* AOwner)
    : TOrvexController(AManager, ALogic, ABinder, AFinder, AConfig, AQueue, AOwner) {
    if (!OrvexControllerVcl) {
        OrvexControllerVcl = this;
    }
}

TOrvexControllerVcl::~TOrvexControllerVcl() {
    if (OrvexControllerVcl == this) {
        OrvexControllerVcl = nullptr;
    }
}
