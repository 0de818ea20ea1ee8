// labels: core
// The component version registry: keyword normalisation, names sorted ignoring case with their
// versions beside them, a second unit of one name refused, and the core units' own registrations.

#include "Lib.Rtl.h"
#include "RegCompVerInfo.h"

#include <gtest/gtest.h>

namespace {

// One keyword input pair and the Version text expected after registering it.
struct TKeywordCase {
    const char* Revision;
    const char* Date;
    const char* Stored;
};

// Example: "$Revision: 11157 $" becomes 11157 and "$Date: 2016-08-10 10:00:00 +0200 $" becomes
// 2016-08-10, joined as "11157 / 2016-08-10"; unexpanded keywords are kept as given and plain
// values pass unchanged.
TEST(RegCompVerInfo, KeywordsAreStoredAsRevisionAndCalendarDate) {
    const TKeywordCase cases[] = {
        {.Revision = "$Revision: 11157 $",
         .Date = "$Date: 2016-08-10 10:00:00 +0200 $",
         .Stored = "11157 / 2016-08-10"},
        {.Revision = "$Revision$", .Date = "$Date$", .Stored = "$Revision$ / $Date$"},
        {.Revision = "152", .Date = "2019-08-12", .Stored = "152 / 2019-08-12"},
        {.Revision = "$Revision: 7334 $", .Date = "$Date: 2012-05-07 $", .Stored = "7334 / 2012-05-07"},
    };
    for (const TKeywordCase& c : cases) {
        // A new registry for each case, because registering "Unit" a second time in one registry
        // would be refused.
        TComponentVersionRegistry registry;
        registry.Register(QStringLiteral("Unit"), QString::fromLatin1(c.Revision),
                          QString::fromLatin1(c.Date));
        ASSERT_EQ(registry.Entries().size(), 1u);
        EXPECT_EQ(registry.Entries()[0].Version, QString::fromLatin1(c.Stored)) << c.Revision;
    }
}

// Ordering ignores case: an ordinal comparison would put "digitalDisplay" after "YEdits", but here
// it comes second, between CommunicatorSerial and ResizeHelper.
TEST(RegCompVerInfo, NamesStaySortedWithTheirVersions) {
    TComponentVersionRegistry registry;
    registry.Register(QStringLiteral("YEdits"), QStringLiteral("5136"), QStringLiteral("2011-02-02"));
    registry.Register(QStringLiteral("digitalDisplay"), QStringLiteral("6537"), QStringLiteral("2011-10-26"));
    registry.Register(QStringLiteral("ResizeHelper"), QStringLiteral("11157"), QStringLiteral("2016-08-10"));
    registry.Register(QStringLiteral("CommunicatorSerial"), QStringLiteral("152"),
                      QStringLiteral("2019-08-12"));
    const std::vector<TComponentVersion> entries = registry.Entries();
    ASSERT_EQ(entries.size(), 4u);
    const std::pair<const char*, const char*> expected[] = {
        {"CommunicatorSerial", "152 / 2019-08-12"},
        {"digitalDisplay", "6537 / 2011-10-26"},
        {"ResizeHelper", "11157 / 2016-08-10"},
        {"YEdits", "5136 / 2011-02-02"},
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].Name, QString::fromLatin1(expected[i].first));
        EXPECT_EQ(entries[i].Version, QString::fromLatin1(expected[i].second));
    }
}

// Both the same spelling and an all-uppercase one count as the same name.
TEST(RegCompVerInfo, ASecondUnitOfOneNameIsRefusedWhateverItsCase) {
    for (const char* second : {"RwNotebook", "RWNOTEBOOK"}) {
        TComponentVersionRegistry registry;
        registry.Register(QStringLiteral("RwNotebook"), QStringLiteral("7334"), QStringLiteral("2012-05-07"));
        try {
            registry.Register(QString::fromLatin1(second), QStringLiteral("1"), QStringLiteral("2000-01-01"));
            ADD_FAILURE() << "no error for " << second;
        } catch (const Exception& e) {
            // The message quotes the name as the second caller spelled it, not the stored
            // spelling.
            EXPECT_EQ(e.Message(),
                      QStringLiteral("RegisterComponentVersion: component %1 is already registered")
                          .arg(QLatin1String(second)));
        }
        // The refused call leaves the first registration and its version untouched.
        ASSERT_EQ(registry.Entries().size(), 1u);
        EXPECT_EQ(registry.Entries()[0].Version, QStringLiteral("7334 / 2012-05-07"));
    }
}

TEST(RegCompVerInfo, TheCoreUnitsRegisterThemselvesAtStart) {
    // The process-wide list is searched by name rather than compared whole, so other units
    // registered at start do not matter here.
    const std::vector<TComponentVersion> entries = RegisteredComponentVersions();
    const std::pair<const char*, const char*> expected[] = {
        {"CommunicatorBluetooth", "157 / 2020-01-23"},
        {"CommunicatorSerial", "152 / 2019-08-12"},
        {"TimerThread", "6571 / 2011-11-02"},
        {"VersionInfo", "4772 / 2010-10-18"},
    };
    for (const auto& [name, version] : expected) {
        const QString wanted = QString::fromLatin1(name);
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [&wanted](const TComponentVersion& E) { return E.Name == wanted; });
        ASSERT_NE(it, entries.end()) << name;
        EXPECT_EQ(it->Version, QString::fromLatin1(version));
    }
}

}  // namespace
