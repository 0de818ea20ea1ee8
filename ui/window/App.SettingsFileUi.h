#pragma once
// The settings files' dialogs and actions: the open and save dialogs of a file variant, and the
// handlers of "Load settings", "Save settings", the partial loads ("Read ... from file...") and the
// debug actions that save and load the plain variant. Main thread.

#include "App.ActionCatalogue.h"

#include <QString>

class QFileDialog;
class QWidget;
class TMessageQueue;
class TSettingsFile;

// The filter "All files" followed by "Settings files (*.AExt)", AExt selected as the default.
void SetSettingsFileExt(QFileDialog* ADialog, const QString& AExt);
void SelectAndSetSettingsFileExt(QFileDialog* ADialog, bool Encrypted, bool Predefined);

// Files asks for its file names with modal file dialogs over Parent (the active window without one)
// and shows the hourglass (Qt's override cursor) while it saves or loads.
void InstallSettingsFileDialogs(TSettingsFile* Files, QWidget* Parent);

// The handlers by handler name ("ActSaveSettingsExecute", ...). Queue, when set, gets "READ_MODEL"
// after a model was read from a file, whatever the result.
TActionHandlers SettingsFileActionHandlers(TSettingsFile* Files, TMessageQueue* Queue);
// Puts those handlers on the actions of ActionList that carry their names.
void InstallSettingsFileActions(QObject* ActionList, TSettingsFile* Files, TMessageQueue* Queue);
