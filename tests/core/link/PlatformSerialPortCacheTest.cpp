// labels: core
// The kept serial-port list: listed once, listed again only after a device node came or went in a
// watched folder (which is also told), and never kept where no folder can be watched.

#include "Platform.SerialPortCache.h"
#include "WaitFor.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

struct SerialPortCache : ::testing::Test {
    int Argc = 1;
    char Name[8] = "test";
    char* Argv[1] = {Name};
    QCoreApplication App{Argc, Argv};  // the watcher's signal needs an event loop
    QTemporaryDir Dev;
    int Ports = 1;
    TSerialPortSource Source = [this] {
        std::vector<TSerialPortRecord> list;
        for (int i = 0; i < Ports; ++i) {
            list.push_back({QStringLiteral("ttyUSB%1").arg(i),
                            Dev.filePath(QStringLiteral("ttyUSB%1").arg(i)), QString(), QString(),
                            std::nullopt});
        }
        return list;
    };
};

TEST_F(SerialPortCache, ListsOnceUntilADeviceNodeComesOrGoes) {
    TSerialPortCache cache(Source, {Dev.path()});
    int told = 0;  // the program's device-change notice
    cache.OnChanged = [&] { ++told; };
    EXPECT_EQ(cache.Ports().size(), 1u);
    Ports = 2;  // the source changed, but no node did: the kept list stands
    EXPECT_EQ(cache.Ports().size(), 1u);
    EXPECT_EQ(cache.Listings(), 1);

    QFile node(Dev.filePath(QStringLiteral("ttyUSB1")));
    ASSERT_TRUE(node.open(QIODevice::WriteOnly));
    node.close();
    EXPECT_TRUE(WaitFor([&] { return cache.Ports().size() == 2; }, std::chrono::seconds(5)));
    EXPECT_EQ(cache.Ports().size(), 2u);
    EXPECT_TRUE(WaitFor([&] { return told > 0; }, std::chrono::seconds(5)));
    const int afterArrival = cache.Listings();

    Ports = 1;
    ASSERT_TRUE(node.remove());
    EXPECT_TRUE(WaitFor([&] { return cache.Ports().size() == 1; }, std::chrono::seconds(5)));
    EXPECT_GT(cache.Listings(), afterArrival);
}

TEST_F(SerialPortCache, WithoutAWatchableFolderEveryRequestLists) {
    TSerialPortCache cache(Source, {Dev.filePath(QStringLiteral("missing"))});
    cache.Ports();
    Ports = 3;
    EXPECT_EQ(cache.Ports().size(), 3u);
    EXPECT_EQ(cache.Listings(), 2);
}

TEST_F(SerialPortCache, InvalidateListsAgain) {
    TSerialPortCache cache(Source, {Dev.path()});
    cache.Ports();
    Ports = 2;
    cache.Invalidate();
    EXPECT_EQ(cache.Ports().size(), 2u);
    EXPECT_EQ(cache.Listings(), 2);
}

}  // namespace
