#pragma once
// The main module's recorder channels (TModuleTarvo::AddRecorderVariables is defined in this unit's
// source). Every channel is recorded; the first ones (system state, work type, the correction-map and
// universal-correction settings) are permanent and never listed, so the recordings can always be
// replayed with the tables they were made with. Outside debug mode nothing after the "Flags"
// category is listed, yet all of it is recorded.

#include "Modules.Tarvo.Module.h"
