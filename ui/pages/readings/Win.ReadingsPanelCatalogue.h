#pragma once
// What the readings grid shows: the 21 groups in display order with their headers, rows,
// variables, styles, slots and spans, built over the modules' UI states. The recorder-channel rows
// put their default variables on the recorder channels; a default the recorder does not list stops
// the building with EProgrammingError.
//
// Main thread only.

#include <QString>

class IReadingsChannels;
class TGridData;
class TReadingsInjTimeGroup;
class TUIStateDI;
class TUIStateEmul;
class TUIStateOBD;
class TUIStateTarvo;

struct TReadingsCatalogueSources {
    TUIStateTarvo* Tarvo = nullptr;
    TUIStateDI* DI = nullptr;
    TUIStateEmul* Emul = nullptr;
    TUIStateOBD* OBD = nullptr;
};

// The 21 group names in display order.
extern const char* const ReadingsPanelGroupNames[21];

// Creates the groups in display order and adds them to Data (which owns them); the recorder
// channel groups go in as selectable groups (channels 0, 1, 2). Returns the injection-time group.
TReadingsInjTimeGroup* BuildReadingsPanelCatalogue(TGridData* Data, const TReadingsCatalogueSources& Sources,
                                                   IReadingsChannels* Channels);
