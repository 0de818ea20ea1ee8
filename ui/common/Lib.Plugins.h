#pragma once
// The parts of the program that need large Qt modules (the tone output: Qt Multimedia and the
// sound server's client; the recorder map's 3D chart: Qt Data Visualization with Qt Quick) are
// shared libraries of their own, loaded when first used, so the start maps none of those modules.
// Each is a file "<name>.so", looked for in the "plugins" folder beside the program, then in the
// build tree's. Loaded once and kept to the end of the process. Any thread.

#include <QFunctionPointer>
#include <QString>
#include <QStringList>

// The address of Symbol in the plugin Name, loading it on the first call; nullptr when the plugin
// or the symbol cannot be found (the reason is logged once).
QFunctionPointer PluginSymbol(const QString& Name, const char* Symbol);
// The folders looked in, in order.
QStringList PluginFolders();
