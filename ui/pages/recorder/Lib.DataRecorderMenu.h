#pragma once
// The popup menu that offers recorded variables wherever the user picks one for a channel (a
// recorder channel, a readings display, a search condition, an axis of the recorder map): the
// variables grouped by category, the current one checked, and a few optional commands; and the
// rules that decide whether a recorder variable may be offered at all with the connected hardware.
//
// Main thread.

#include "Lib.BaseModule.h"
#include "Lib.Interfaces.h"
#include "Lib.Types.h"

#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QMenu;

// What availability depends on: the controller's interface flags, the recorder categories of the
// direct-injection, OBD and emulation modules, and the names of the main module's extended debug
// readings and of the emulation's analog outputs with their permission flags.
struct TRecorderAvailability {
    TUIFlags UIFlags{};
    QStringList DICategories;
    QStringList OBDCategories;
    QStringList EmulCategories;
    // The main UI state's debug counters of groups 3, 4 and 6 and debug times of groups 2 and 3.
    QStringList DebugExVariables;
    // The emulation UI state's analog outputs and their permission flags.
    QStringList AnalogOutputVariables;

    bool Flag(TUIFlag F) const { return UIFlags[static_cast<std::size_t>(F)]; }
};

class TDevStateTarvo;

// The availability inputs taken from the program: the category lists of the modules named "DI", "OBD"
// and "EMUL" in Modules, the extended debug readings of the main module's UI state (may be nullptr),
// and the emulation's analog outputs with their permission flags (by name).
TRecorderAvailability RecorderAvailability(const TUIFlags& UIFlags, const TBaseModuleList& Modules,
                                           const TDevStateTarvo* TarvoUIState, const TVariables& EmulOutputs);
// The same with the main module's UI state and the emulation's outputs taken from the main and
// emulation modules among Modules (none when a module is missing).
TRecorderAvailability RecorderAvailability(const TUIFlags& UIFlags, const TBaseModuleList& Modules);

class TModuleOBD;

// OBD variables are offered OFF-LINE or while the OBD system is connected.
bool RecorderMenuOBDConnected(IManager* Manager, TModuleOBD* OBD);

// Whether the descriptor may be offered: visible, not permanent, and allowed by the hardware.
bool IsRecorderVariableAvailable(const TVariableRec* ARec, const TRecorderAvailability& Availability);

// What the menu needs of the program besides the candidates.
struct TRecorderMenuContext {
    TRecorderAvailability Availability;
    // OFF-LINE, or the OBD system connected: OBD variables are offered.
    bool OBDConnected = false;
    // The caption of a candidate (the description of its UI-state variable).
    std::function<QString(const TVariableRec* ARec)> VarDesc;
    // The recorder-colours action of the controller; nullptr when there is none.
    QAction* ColorsAction = nullptr;
};

class TDataRecorder;

// What the menu needs of the running program: the controller's interface flags, the connected
// controller's modules and the OBD connection; captions from Recorder. Without a connection
// manager (a view on its own) every variable passes the hardware rules and OBD counts as connected.
TRecorderMenuContext ProgramRecorderMenuContext(TDataRecorder* Recorder);

using TRecorderMenuClick = std::function<void(QAction* Item)>;

// Fills AMenu (its dynamic property "Tag" is the 1-based channel, 0 for none) with the available
// candidates of AGetRec(0 .. ACount() - 1), checking the one whose source is AVariable; the items
// belong to the menu and are removed by the next build. A variable item's data (tag) is its
// candidate index + 1; the find and check commands carry the checked item's tag.
void BuildRecorderChannelMenu(QMenu* AMenu, TVariable* AVariable, const std::function<int()>& ACount,
                              const std::function<TVariableRec*(int Index)>& AGetRec, bool AShowReset,
                              bool AShowFindAndCheck, bool AShowColors,
                              const TRecorderMenuClick& AOnItemClick, QAction* AResetAction,
                              const TRecorderMenuClick& AOnFindMin, const TRecorderMenuClick& AOnFindMax,
                              const TRecorderMenuClick& AOnCheckAll, const TRecorderMenuClick& AOnUncheckAll,
                              const TRecorderMenuContext& Context);
