# The units of each library: one line a unit, path without extension (the .h and the .cpp are
# taken where they exist). Keep the lists sorted.

set(ORVEX_CORE_UNITS
    App/App.DataConfig
    App/App.Preferences
    Common/Lib/Lib.BaseDevState
    Common/Lib/Lib.BaseModule
    Common/Lib/Lib.Clock
    Common/Lib/Lib.Common
    Common/Lib/Lib.CommunicationCommon
    Common/Lib/Lib.Crc16Code
    Common/Lib/Lib.DataRecorder
    Common/Lib/Lib.DataState
    Common/Lib/Lib.Enum
    Common/Lib/Lib.GnuGetText
    Common/Lib/Lib.Logging
    Common/Lib/Lib.Interfaces
    Common/Lib/Lib.MessageQueue
    Common/Lib/Lib.ModuleCommands
    Common/Lib/Lib.OrvexLogic
    Common/Lib/Lib.OrvexManager
    Common/Lib/Lib.OrvexTimerThread
    Common/Lib/Lib.PlatformUtil
    Common/Lib/Lib.Protocols
    Common/Lib/Lib.Rtl
    Common/Lib/Lib.Translate
    Common/Lib/Lib.Types
    Common/Lib/Lib.Variables
    Common/Lib/Lib.VclCommonCore
    Components/CommunicatorBase
    Components/CommunicatorSerial
    Components/VersionInfo
    Modules/DI/Modules.DI.Module
    Modules/Device/Modules.Device.Data
    Modules/Device/Modules.Device.Module
    Modules/Emul/Modules.Emul.Module
    Modules/Modules.Common
    Modules/Modules.Types
    Modules/OBD/Modules.OBD.Module
    Modules/Tarvo/Modules.Tarvo.Data
    Platform/Platform.IniFiles
    Platform/Platform.MachineIdentity
    Platform/Platform.SerialPorts
    Platform/Platform.SysCommand
    Platform/Platform.TextCodec
)

# Libraries the core links besides Qt Core.
set(ORVEX_CORE_LIBS
    Boost::locale
)

set(ORVEX_UI_UNITS
    Common/Lib/Lib.CommonUi
    Common/Lib/Lib.CommonWidgets
    Common/Lib/Lib.VclCommon
    Platform/Platform.Qt
    Platform/Platform.ScreenSaver
    Win/Win.FormMain
)

set(ORVEX_UI_LIBS
    Qt6::Bluetooth
    Qt6::DBus
    Qt6::Multimedia
    Qt6::SerialPort
)
