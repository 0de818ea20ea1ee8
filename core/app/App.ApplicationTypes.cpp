/*
 * Translates a controller application type into what the forms need: six interface flags plus the
 * unlock flag, the file mask offered for firmware updates, and the model designator and short name
 * of a view mode. It also checks a four-digit lock PIN.
 */
#include "App.ApplicationTypes.h"

#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Modules.Common.h"

TUIFlags UIFlagsForApplicationType(TApplicationType Type, bool DeviceLocked) {
    // Starts all false, so types reaching the default branch get none of the six feature flags.
    TUIFlags flags{};
    const auto set = [&flags](bool Direct, bool OBD, bool Emul, bool AnalogOutput, bool DebugVarsEx,
                              bool AnalogSens) {
        flags[uiDirect] = Direct;
        flags[uiOBD] = OBD;
        flags[uiEmul] = Emul;
        flags[uiAnalogOutput] = AnalogOutput;
        flags[uiDebugVarsEx] = DebugVarsEx;
        flags[uiAnalogSens] = AnalogSens;
    };
    switch (Type) {
        case AT_DI_M48_std:
            set(true, true, true, true, true, true);
            break;
        case AT_MPI_M48_std:
            set(false, true, true, true, true, true);
            break;
        case AT_MPI_M32_eco:
            set(false, false, false, false, false, true);
            break;
        case AT_MPI_M32M32_basic:
            set(false, false, true, false, true, true);
            break;
        case AT_MPI_M32M32_obd:
            set(false, true, true, false, true, true);
            break;
        case AT_MPI_M32M32_expert:
            set(false, true, true, true, true, true);
            break;
        case AT_DIESEL_M48_std:
            set(false, true, true, true, true, true);
            break;
        default:
            break;  // production and the small single-board type: none
    }
    // Set for every type, including those of the default branch.
    flags[uiDeviceUnlocked] = !DeviceLocked;
    return flags;
}

QString UpdateFileExtensionForApplicationType(TApplicationType Type) {
    switch (Type) {
        case AT_DI_M48_std:
            return QStringLiteral("*.sua");
        case AT_MPI_M48_std:
            return QStringLiteral("*.sub");
        case AT_MPI_S24_std:
            return QStringLiteral("*.sud");
        case AT_MPI_M32_eco:
            return QStringLiteral("*.sue");
        case AT_MPI_M32M32_basic:
        case AT_MPI_M32M32_obd:
        case AT_MPI_M32M32_expert:
            return QStringLiteral("*.suf");
        case AT_DIESEL_M48_std:
            return QStringLiteral("*.sug");
        default:
            return {};
    }
}

bool ValidateDeviceLockString(const QString& Text) {
    // Each character must be an ASCII digit before toInt runs, so signs and spaces fail. "0042"
    // passes as 42, "0000" fails the range test, and "-123" and " 123" fail the digit test.
    if (Text.size() != 4) {
        return false;
    }
    for (const QChar c : Text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    const int value = Text.toInt();
    return value >= 1 && value <= 9999;
}

QString ViewModeAppDesignator(TApplicationType Type, bool& Valid) {
    int devType = 0;
    int target = 0;
    // Each type maps to a device-type and target pair for GetDevAppDesignatorInt; the three M32M32
    // variants share the pair 3 and 4 and so the same designator.
    switch (Type) {
        case AT_DI_M48_std:
            devType = 2;
            target = 1;
            break;
        case AT_MPI_M48_std:
            devType = 3;
            target = 1;
            break;
        case AT_MPI_S24_std:
            devType = 3;
            target = 2;
            break;
        case AT_MPI_M32_eco:
            devType = 3;
            target = 3;
            break;
        case AT_MPI_M32M32_basic:
        case AT_MPI_M32M32_obd:
        case AT_MPI_M32M32_expert:
            devType = 3;
            target = 4;
            break;
        case AT_DIESEL_M48_std:
            devType = 5;
            target = 1;
            break;
        default:
            // Valid is written on every path, so callers need not set it first.
            Valid = false;
            return Format(QStringLiteral("%s [%d]"), {::Translate("Unknown"), int(Type)});
    }
    Valid = true;
    return TModuleCommon::GetDevAppDesignatorInt(devType, target, PN_QUARN_ORVEX);
}

QString ViewModeShortName(TApplicationType Type) {
    bool valid = false;
    QString result = ViewModeAppDesignator(Type, valid);
    // Invalid types return only the "Unknown [n]" text, with no short name added.
    if (valid) {
        const QString shortName =
            TModuleCommon::GetTesterApplicationTypeString(std::uint8_t(Type), PN_QUARN_ORVEX, false);
        if (shortName != QLatin1String("STD")) {
            result += QLatin1Char(' ') + shortName;
        }
    }
    return result;
}
