#pragma once
// The main module's variable-change hooks (TModuleTarvo::InstallVariableHooks and its helpers are
// defined in this unit's source): UI-state values derived from others, kept current by the
// OnAfterChange event of their sources. A variable has one such event, so every source is hooked
// exactly once; installing a second hook on a source is a programming error.
//
// Hooks run on the thread that changed the source (the polling thread after a read, the main thread
// after a user change or a file load), under the variables section, and write only UI-state
// variables (and the manager's thread options, changed in one atomic step).

#include "Modules.Tarvo.Module.h"
