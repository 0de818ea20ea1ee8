#pragma once
// The registry of the in-house component units linked into the program and their versions: each
// such unit registers its name with the revision and date keywords of its source once, from its
// static initialisation, and the crash report lists them. Names are kept sorted and compared
// ignoring case; a second unit of the same name is refused.
//
// The program-wide registry is made on first use, so a registration from any unit's static
// initialiser finds it whatever the order the units start in; once it is gone at program end a
// registration does nothing. Registration and reading are guarded by one leaf lock.

#include <QString>
#include <QStringList>
#include <vector>

struct TComponentVersion {
    QString Name;
    QString Revision;  // normalised
    QString Date;      // normalised
    QString Version;   // "<revision> / <date>"
};

class TComponentVersionRegistry {
public:
    // Adds the unit; raises Exception "RegisterComponentVersion: component %s is already registered"
    // when the name is there already (ignoring case).
    void Register(const QString& ComponentName, const QString& Revision, const QString& Date);
    // The entries in name order.
    std::vector<TComponentVersion> Entries() const { return FEntries; }

    // "$Revision: 11157 $" -> "11157"; "$Date: 2016-08-10 10:00:00 +0200 $" -> "2016-08-10";
    // unexpanded keywords stay as they are.
    static QString NormalisedRevision(QString Revision);
    static QString NormalisedDate(QString Date);

private:
    std::vector<TComponentVersion> FEntries;
};

// Registers with the program-wide registry (nothing once it is gone).
void RegisterComponentVersion(const QString& ComponentName, const QString& Revision, const QString& Date);
// The program-wide registry's entries in name order.
std::vector<TComponentVersion> RegisteredComponentVersions();

// A unit's registration as a static object of its source file.
struct TComponentVersionRegistration {
    TComponentVersionRegistration(const char* ComponentName, const char* Revision, const char* Date) {
        RegisterComponentVersion(QString::fromLatin1(ComponentName), QString::fromLatin1(Revision),
                                 QString::fromLatin1(Date));
    }
};
