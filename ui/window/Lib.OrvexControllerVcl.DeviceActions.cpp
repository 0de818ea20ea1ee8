// The controller's form part for single controller actions: the cylinder-count menu items of the
// predefined-table menus. Main thread only.

#include "AdvKeys.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Modules.DI.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"

#include <QAction>
#include <QMenu>

// The core names the right button by its bit in the shift state.
static_assert(TOrvexController::KShiftRightButton == (1u << ssRight));

QAction* TOrvexControllerVcl::CreateCylinderCountMenuItem(QMenu* Parent, const QString& Caption, int Count) {
    QAction* item = TCommonUi::CreateMenuItem(Parent, Caption, 0, {});
    bool visible = false;
    if (auto* di = FManager->FindModule<TModuleDI>(); di && di->Debug()) {
        visible = true;
    } else if (TModuleTarvo* tarvo = ModuleTarvo()) {
        TVariable::TSectionLock lock;
        visible = tarvo->UIState()->FConfigCylindersCount->IntValue() == Count;
    }
    item->setVisible(visible);
    return item;
}
