#pragma once
// What each application type of controller means to the program, without forms: the interface
// flags, the firmware-update file mask, the model designator and short name of a view mode, and
// the check of a lock PIN.

#include "Lib.Types.h"
#include "Modules.Types.h"

#include <QString>

// The flags of an application type; uiDeviceUnlocked from the lock.
TUIFlags UIFlagsForApplicationType(TApplicationType Type, bool DeviceLocked);
// "*.sua" and its siblings; empty for the production type.
QString UpdateFileExtensionForApplicationType(TApplicationType Type);
// Four characters forming an integer from 1 to 9999.
bool ValidateDeviceLockString(const QString& Text);
// The designator of the controller model that runs the type (also the data sub-folder of the
// view mode); for production and unknown types the translated "Unknown [n]" and Valid false.
QString ViewModeAppDesignator(TApplicationType Type, bool& Valid);
// The designator, then the type's short name unless that is "STD".
QString ViewModeShortName(TApplicationType Type);
