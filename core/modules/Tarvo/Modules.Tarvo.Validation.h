#pragma once
// Checks and repairs of the main module's maps, linear corrections and model: the TModuleTarvo
// operations declared in Modules.Tarvo.Module.h under "checks and repairs" are defined in this unit's
// source. After a settings file is loaded and after a connection the application asks for them; the
// model template uses the model check as the validation of its merged points.
//
// All of them work on UI-state variables under the variables section. The problem marks of a
// correction or model text are " [enough/first/last/order]": "0" when the condition holds, "1" when
// it fails, a failed order as "1(n)" with n the 1-based position among the valid points of the first
// point that is not above its predecessor.

#include "Modules.Tarvo.Module.h"
