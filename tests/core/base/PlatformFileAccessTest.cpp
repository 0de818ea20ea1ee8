// labels: core
// The one gate of every loader (only regular files, at most the size their kind can hold, never
// blocking) and the atomic save (leftover removed, folder synced after the rename, permissions
// kept, nothing left behind by a failure, names up to the folder's limit).

#include "FileTraps.h"
#include "Platform.FileAccess.h"
#include "Platform.IniFiles.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <unistd.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Every fsync of the process while Recording is on, as the path of what was synced.
bool Recording = false;
std::vector<QString> Synced;

}  // namespace

extern "C" int fsync(int Fd) {
    static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    if (Recording) {
        Synced.push_back(QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(Fd)).symLinkTarget());
    }
    return real(Fd);
}

namespace {

struct FileAccess : ::testing::Test {
    QTemporaryDir Dir;
    QString Path(const char* Name) { return Dir.filePath(QString::fromLatin1(Name)); }
    void Put(const QString& P, const QByteArray& Bytes) {
        QFile f(P);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
    }
    static QByteArray Get(const QString& P) {
        QFile f(P);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

TEST_F(FileAccess, OnlyRegularFilesUpToTheLimitAreRead) {
    Put(Path("ok"), "abc");
    MakeFifo(Path("fifo"));
    MakeSparseFile(Path("big"), 1001);
    struct TCase {
        QString Path;
        bool Ok;
        QString ErrorPart;
    };
    const TCase cases[] = {
        {Path("ok"), true, {}},
        {Path("fifo"), false, "is not a file"},
        {"/dev/zero", false, "is not a file"},
        {"/dev/urandom", false, "is not a file"},
        {Dir.path(), false, "is not a file"},
        {Path("big"), false, "is too large (1001 bytes; at most 1000 bytes)"},
        {Path("missing"), false, "Cannot open file"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        QByteArray bytes;
        QString error;
        RunWithin([&] { EXPECT_EQ(ReadRegularFile(c.Path, 1000, bytes, error), c.Ok); }, 5s,
                  "ReadRegularFile");
        if (c.Ok) {
            EXPECT_EQ(bytes, "abc");
            EXPECT_TRUE(error.isEmpty());
        } else {
            EXPECT_TRUE(bytes.isEmpty());
            EXPECT_TRUE(error.contains(c.ErrorPart)) << error.toStdString();
            EXPECT_TRUE(error.contains(c.Path)) << error.toStdString();
        }
    }
}

// Through the INI class, which writes the settings files and the program's INI file.
TEST_F(FileAccess, SaveRemovesALeftoverSyncsTheFolderAfterTheRenameAndKeepsPermissions) {
    const QString target = Path("settings.ini");
    Put(target, "[A]\r\nx=1\r\n");
    ASSERT_TRUE(QFile::setPermissions(target, QFile::WriteOwner | QFile::ReadOwner | QFile::ReadGroup));
    Put(AtomicSaveTemporaryName(target), "half of an interrupted save");

    TMemIniFile ini(target);
    ini.WriteString("A", "x", "2");
    Synced.clear();
    Recording = true;
    ini.UpdateFile();
    Recording = false;
    EXPECT_EQ(Get(target), "[A]\r\nx=2\r\n");
    EXPECT_FALSE(QFileInfo::exists(AtomicSaveTemporaryName(target)));
    EXPECT_EQ(QFile::permissions(target) & 0x7077, QFile::WriteOwner | QFile::ReadOwner | QFile::ReadGroup);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{"settings.ini"});
    // The data first, then the folder that holds the renamed entry.
    ASSERT_GE(Synced.size(), 2u);
    EXPECT_EQ(Synced.back(), QFileInfo(Dir.path()).canonicalFilePath());
}

TEST_F(FileAccess, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
    const QString folder = Path("sub");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = folder + "/a.ini";
    Put(target, "old");
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    QString error;
    {
        TPermissionBitsHold hold;
        EXPECT_FALSE(WriteFileAtomically(target, "new", error));
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(error.contains(target)) << error.toStdString();
    EXPECT_EQ(Get(target), "old");
    EXPECT_FALSE(QFileInfo::exists(AtomicSaveTemporaryName(target)));
}

// A file its owner marked read-only is not replaced by the rename (the folder would allow it),
// named directly or through a link; the reason is given.
TEST_F(FileAccess, AReadOnlyFileIsNotReplaced) {
    const QString target = Path("locked.sdc");
    Put(target, "old");
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(QFile::link(target, Path("link.sdc")));
    for (const QString& name : {target, Path("link.sdc")}) {
        SCOPED_TRACE(name.toStdString());
        QString error;
        EXPECT_FALSE(WriteFileAtomically(name, "new", error));
        EXPECT_TRUE(error.contains("read-only")) << error.toStdString();
        EXPECT_TRUE(error.contains(name)) << error.toStdString();
        EXPECT_EQ(Get(target), "old");
    }
    EXPECT_FALSE(QFileInfo::exists(AtomicSaveTemporaryName(target)));
}

// Names up to the folder's limit of 255 bytes are saved (a temporary name of the target's plus a
// suffix would pass it): in ASCII and in two-byte characters, replacing a file that was there, and
// two names that differ only in their last character each get their own content. Nothing but the
// targets is left in the folder.
TEST_F(FileAccess, NamesUpToTheFoldersLimitAreSaved) {
    struct TCase {
        const char* What;
        QString Stem;  // the name is Stem + "A" and Stem + "B"
    };
    const TCase cases[] = {
        {.What = "246 characters", .Stem = QString(241, 'n') + ".sd"},
        {.What = "255 characters", .Stem = QString(250, 'n') + ".sd"},
        {.What = "255 bytes of two-byte characters", .Stem = QString(126, QChar(0x00FC)) + ".s"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        QDir folder(Dir.filePath(c.What));
        ASSERT_TRUE(folder.mkpath("."));
        const QString a = folder.filePath(c.Stem + "A");
        const QString b = folder.filePath(c.Stem + "B");
        ASSERT_LE(QFile::encodeName(QFileInfo(a).fileName()).size(), 255);
        Put(a, "old");
        QString error;
        EXPECT_TRUE(WriteFileAtomically(a, "content A", error)) << error.toStdString();
        EXPECT_TRUE(WriteFileAtomically(b, "content B", error)) << error.toStdString();
        EXPECT_EQ(Get(a), "content A");
        EXPECT_EQ(Get(b), "content B");
        EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden, QDir::Name),
                  (QStringList{QFileInfo(a).fileName(), QFileInfo(b).fileName()}));
    }
}

// Content written piece by piece: the file is replaced only when the producer finished; one that
// fails part-way (here it throws after its first piece) leaves the old file and no temporary file.
TEST_F(FileAccess, AFileSavedInPiecesIsReplacedOnlyWhole) {
    const QString target = Path("long.srf");
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "fails" : "whole");
        Put(target, "old");
        QString error;
        const auto save = [&] {
            return WriteFileAtomically(
                target,
                [&](const TFileWriter& Write) {
                    EXPECT_TRUE(Write("new ", 4));
                    if (fails) {
                        throw std::runtime_error("out of memory");
                    }
                    EXPECT_TRUE(Write("content", 7));
                },
                error);
        };
        if (fails) {
            EXPECT_THROW(save(), std::runtime_error);
        } else {
            EXPECT_TRUE(save()) << error.toStdString();
        }
        EXPECT_EQ(Get(target), fails ? "old" : "new content");
        EXPECT_FALSE(QFileInfo::exists(AtomicSaveTemporaryName(target)));
    }
}

}  // namespace
