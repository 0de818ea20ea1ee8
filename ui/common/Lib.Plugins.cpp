/*
 * Finds and loads the program's plugin libraries and resolves symbols in them. Each library is
 * cached by name under one mutex, so a plugin is looked for and loaded at most once per process.
 * PluginSymbol looks for "<name>.so" in each folder from PluginFolders, in order, and logs why the
 * search or the load failed. The failed entry stays in the cache, so later calls return nullptr at
 * once without searching again.
 */
#include "Lib.Plugins.h"

#include "OrvexPlugins.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QLoggingCategory>
#include <memory>
#include <mutex>

namespace {

Q_LOGGING_CATEGORY(lcPlugins, "orvex.plugins")

std::mutex gPluginsLock;
// Loaded or failed, by name: a failed one is not tried again.
QHash<QString, std::shared_ptr<QLibrary>> gPlugins;

}  // namespace

QStringList PluginFolders() {
    QStringList folders;
    if (QCoreApplication::instance()) {
        folders << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("plugins"));
    }
    folders << QStringLiteral(ORVEX_PLUGIN_DIR);
    return folders;
}

QFunctionPointer PluginSymbol(const QString& Name, const char* Symbol) {
    std::lock_guard<std::mutex> guard(gPluginsLock);
    // For a new name, operator[] inserts an empty pointer, so the search below runs once per name.
    // The reference lets it fill that cache entry in place.
    std::shared_ptr<QLibrary>& library = gPlugins[Name];
    if (!library) {
        library = std::make_shared<QLibrary>();
        // The first folder holding the file wins. If no folder has it, the file name stays empty,
        // which the next check reports.
        for (const QString& folder : PluginFolders()) {
            const QString file = QDir(folder).filePath(Name + QStringLiteral(".so"));
            if (QFileInfo(file).isFile()) {
                library->setFileName(file);
                break;
            }
        }
        if (library->fileName().isEmpty()) {
            qCWarning(lcPlugins, "%s.so not found in %s", qPrintable(Name),
                      qPrintable(PluginFolders().join(QStringLiteral(", "))));
        } else if (!library->load()) {
            qCWarning(lcPlugins, "%s", qPrintable(library->errorString()));
        }
    }
    // A library with no file, or one whose load failed, stays cached but unloaded, and every later
    // call for that name stops here.
    if (!library->isLoaded()) {
        return nullptr;
    }
    const QFunctionPointer found = library->resolve(Symbol);
    if (!found) {
        qCWarning(lcPlugins, "%s", qPrintable(library->errorString()));
    }
    return found;
}
