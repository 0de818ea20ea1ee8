/*
 * Keeps one program-wide list of component versions, sorted by name without regard to case and
 * guarded by a mutex. Registration strips keyword markers from the revision and date before
 * storing them, and a repeated name throws. Once the static registry has been destroyed at program
 * end, registration is ignored and queries return an empty list.
 */
#include "RegCompVerInfo.h"

#include "Lib.Rtl.h"

#include <algorithm>
#include <mutex>

namespace {

// Set when the program-wide registry has been destroyed at program end.
constinit bool gRegistryGone = false;

struct TProgramRegistry {
    std::mutex Lock;
    TComponentVersionRegistry Registry;
    // The flag lets calls made during static destruction skip the destroyed object.
    ~TProgramRegistry() { gRegistryGone = true; }
};

TProgramRegistry& ProgramRegistry() {
    static TProgramRegistry registry;
    return registry;
}

}  // namespace

// Removes the first occurrence of each marker, so "$Revision: 1.5 $" becomes "1.5"; text without
// markers passes unchanged.
QString TComponentVersionRegistry::NormalisedRevision(QString Revision) {
    for (const QLatin1String part : {QLatin1String("$Revision: "), QLatin1String(" $")}) {
        const qsizetype at = Revision.indexOf(part);
        if (at >= 0) {
            Revision.remove(at, part.size());
        }
    }
    return Revision;
}

QString TComponentVersionRegistry::NormalisedDate(QString Date) {
    const QLatin1String keyword("$Date: ");
    const qsizetype at = Date.indexOf(keyword);
    if (at >= 0) {
        Date.remove(at, keyword.size());
    }
    // Keeps only the text before the first blank, so "$Date: X Y $" becomes "X".
    const qsizetype blank = Date.indexOf(QLatin1Char(' '));
    if (blank >= 0) {
        Date.truncate(blank);
    }
    return Date;
}

void TComponentVersionRegistry::Register(const QString& ComponentName, const QString& Revision,
                                         const QString& Date) {
    const auto less = [](const TComponentVersion& Entry, const QString& Name) {
        return Entry.Name.compare(Name, Qt::CaseInsensitive) < 0;
    };
    // The lower bound is where the name belongs in order; inserting there keeps FEntries sorted,
    // and a name differing only in case counts as a duplicate.
    const auto at = std::lower_bound(FEntries.begin(), FEntries.end(), ComponentName, less);
    if (at != FEntries.end() && at->Name.compare(ComponentName, Qt::CaseInsensitive) == 0) {
        throw Exception(Format(QStringLiteral("RegisterComponentVersion: component %s is already registered"),
                               {ComponentName}));
    }
    const QString revision = NormalisedRevision(Revision);
    const QString date = NormalisedDate(Date);
    FEntries.insert(at, {ComponentName, revision, date, revision + QStringLiteral(" / ") + date});
}

void RegisterComponentVersion(const QString& ComponentName, const QString& Revision, const QString& Date) {
    // After destruction, ProgramRegistry() would return a destroyed object, so the call returns
    // first.
    if (gRegistryGone) {
        return;
    }
    TProgramRegistry& registry = ProgramRegistry();
    std::lock_guard<std::mutex> guard(registry.Lock);
    registry.Registry.Register(ComponentName, Revision, Date);
}

std::vector<TComponentVersion> RegisteredComponentVersions() {
    if (gRegistryGone) {
        return {};
    }
    TProgramRegistry& registry = ProgramRegistry();
    std::lock_guard<std::mutex> guard(registry.Lock);
    return registry.Registry.Entries();
}
