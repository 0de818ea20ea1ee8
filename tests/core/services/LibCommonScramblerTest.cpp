// labels: core
// The stream scrambler and the scrambled INI file: the scrambled bytes at the block and period
// boundaries, scrambling twice gives the bytes back, settings written scrambled read back the same,
// the wrong key or no unscrambling finds nothing, the missing handlers, and the key setting.

#include "App.Preferences.h"
#include "FakePlatform.h"
#include "Lib.Common.h"
#include "Platform.IniFiles.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray ReadAll(const QString& Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& Path, const QByteArray& Bytes) {
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(Bytes), Bytes.size());
}

// The message of the EProgrammingError Call raises; empty when it raises none.
template <class F>
QString ProgrammingErrorOf(F&& Call) {
    try {
        Call();
    } catch (const EProgrammingError& e) {
        return e.Message();
    }
    return QString();
}

class ScramblerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        SetCryptStreamHandlers([this](QByteArray& s) { Common.CryptStream(s); },
                               [this](QByteArray& s) { Common.CryptStream(s); });
    }
    void TearDown() override { SetCryptStreamHandlers({}, {}); }
    QString Path(const QString& Name) const { return Dir.filePath(Name); }

    TFakePlatform Platform;
    TCommon Common;
    QTemporaryDir Dir;
};

TEST_F(ScramblerTest, ZeroBytesTakeTheKeyAndThePositionMask) {
    // Byte i: plain ^ key ^ low byte of (((i mod 4859) + 1) mod 633).
    struct TRow {
        int Offset;
        std::uint8_t Expected;
    };
    const TRow rows[] = {
        {.Offset = 0, .Expected = 0x5F},     // position 1
        {.Offset = 1, .Expected = 0x5C},     // position 2
        {.Offset = 255, .Expected = 0x5E},   // position 256: low byte 0x00
        {.Offset = 631, .Expected = 0x26},   // position 632 = 0x278
        {.Offset = 632, .Expected = 0x5E},   // position 633: the key alone
        {.Offset = 633, .Expected = 0x5F},   // position 634 mod 633 = 1
        {.Offset = 4858, .Expected = 0xF2},  // position 4859 mod 633 = 428 = 0x1AC
        {.Offset = 4859, .Expected = 0x5F},  // first byte of the second block, like offset 0
        {.Offset = 4860, .Expected = 0x5C},
    };
    QByteArray bytes(4861, '\0');
    Common.CryptStream(bytes);
    ASSERT_EQ(bytes.size(), 4861);
    for (const TRow& row : rows) {
        EXPECT_EQ(static_cast<std::uint8_t>(bytes[row.Offset]), row.Expected) << "offset " << row.Offset;
    }

    QByteArray text("A");
    TCommon::CryptStream(text, 0x5E);
    EXPECT_EQ(text, QByteArray("\x1E"));
    text = QByteArray("A");
    TCommon::CryptStream(text, 0x00);
    EXPECT_EQ(text, QByteArray("\x40"));

    QByteArray empty;
    Common.CryptStream(empty);
    EXPECT_TRUE(empty.isEmpty());
}

TEST_F(ScramblerTest, ScramblingTwiceGivesTheBytesBack) {
    for (const int size : {0, 1, 632, 633, 634, 4858, 4859, 4860, 9718}) {
        QByteArray original(size, '\0');
        for (int i = 0; i < size; ++i) {
            original[i] = static_cast<char>(i * 7 + 3);
        }
        QByteArray bytes = original;
        Common.CryptStream(bytes);
        if (size > 0) {
            EXPECT_NE(bytes, original) << size;
        }
        Common.CryptStream(bytes);
        EXPECT_EQ(bytes, original) << size;
    }
}

TEST_F(ScramblerTest, ScrambledSettingsReadBackTheSame) {
    const QString file = Path(QStringLiteral("car.sdc"));
    {
        TCryptableIniFile ini(file, true);  // does not exist yet: empty
        EXPECT_TRUE(ini.ReadSections().isEmpty());
        ini.WriteString(QStringLiteral("Car"), QStringLiteral("Owner"), QStringLiteral("Łukasz Żółw"));
        ini.WriteInteger(QStringLiteral("Car"), QStringLiteral("Cylinders"), 6);
        ini.WriteString(QStringLiteral("Map"), QStringLiteral("Row1"), QStringLiteral("1.5;2.25"));
        ini.UpdateFile(true);
    }
    const QByteArray scrambled = ReadAll(file);
    // UTF-8 with a byte-order mark, scrambled: 0xEF ^ 0x5F, 0xBB ^ 0x5C.
    ASSERT_GE(scrambled.size(), 2);
    EXPECT_EQ(static_cast<std::uint8_t>(scrambled[0]), 0xB0);
    EXPECT_EQ(static_cast<std::uint8_t>(scrambled[1]), 0xE7);
    EXPECT_FALSE(scrambled.contains("[Car]"));

    TCryptableIniFile back(file, true);
    EXPECT_EQ(back.ReadSections(), (QStringList{"Car", "Map"}));
    EXPECT_EQ(back.ReadSection(QStringLiteral("Car")), (QStringList{"Owner", "Cylinders"}));
    EXPECT_EQ(back.ReadString(QStringLiteral("Car"), QStringLiteral("Owner"), QString()),
              QStringLiteral("Łukasz Żółw"));
    EXPECT_EQ(back.ReadInteger(QStringLiteral("Car"), QStringLiteral("Cylinders"), 0), 6);
    EXPECT_EQ(back.ReadString(QStringLiteral("Map"), QStringLiteral("Row1"), QString()),
              QStringLiteral("1.5;2.25"));

    // Read as plain, or unscrambled with another key: nonsense without sections.
    EXPECT_TRUE(TCryptableIniFile(file, false).ReadSections().isEmpty());
    Common.SetCryptKey(0x33);
    EXPECT_TRUE(TCryptableIniFile(file, true).ReadSections().isEmpty());
}

TEST_F(ScramblerTest, AsciiFileScrambledByteForByte) {
    const QString file = Path(QStringLiteral("a.sac"));
    TCryptableIniFile ini(file, true);
    ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("V"));
    ini.UpdateFile(true);
    // "[S]\r\nK=V\r\n" with 0x5F, 0x5C, 0x5D, 0x5A, 0x5B, 0x58, 0x59, 0x56, 0x57, 0x54.
    EXPECT_EQ(ReadAll(file), QByteArray::fromHex("040F0057511364005A5E"));
}

TEST_F(ScramblerTest, ConvertingBetweenScrambledAndPlainRewritesTheFile) {
    const QString file = Path(QStringLiteral("car.sdc"));
    {
        TCryptableIniFile ini(file, true);
        ini.WriteString(QStringLiteral("Car"), QStringLiteral("Owner"), QStringLiteral("Anna"));
        ini.UpdateFile(true);
    }
    // Nothing changed in memory, yet the plain write must replace the scrambled bytes.
    TCryptableIniFile(file, true).UpdateFile(false);
    EXPECT_EQ(ReadAll(file), QByteArray("[Car]\r\nOwner=Anna\r\n"));
    TMemIniFile plain(file);
    EXPECT_EQ(plain.ReadString(QStringLiteral("Car"), QStringLiteral("Owner"), QString()),
              QStringLiteral("Anna"));
}

TEST_F(ScramblerTest, MissingHandlersAreProgrammingErrors) {
    const QString file = Path(QStringLiteral("car.sdc"));
    WriteAll(file, QByteArray("plain before"));
    SetCryptStreamHandlers({}, {});

    EXPECT_EQ(ProgrammingErrorOf([&] { TCryptableIniFile ini(file, true); }),
              QStringLiteral("$$$$ Uncertain how to decrypt file: [") + file + "]");
    TCryptableIniFile ini(file, false);
    ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("V"));
    EXPECT_EQ(ProgrammingErrorOf([&] { ini.UpdateFile(true); }),
              QStringLiteral("$$$$ Uncertain how to encrypt file: [") + file + "]");
    EXPECT_EQ(ReadAll(file), QByteArray("plain before"));
    EXPECT_EQ(ProgrammingErrorOf([&] { ini.UpdateFile(); }),
              QStringLiteral("$$$$  Use TCryptableIniFile.UpdateFile(Encrypt: Boolean)"));
    EXPECT_EQ(ReadAll(file), QByteArray("plain before"));

    // A file that does not exist needs no handler.
    TCryptableIniFile fresh(Path(QStringLiteral("new.sdc")), true);
    EXPECT_TRUE(fresh.ReadSections().isEmpty());
    EXPECT_EQ(fresh.FileName(), Path(QStringLiteral("new.sdc")));
}

TEST_F(ScramblerTest, KeyComesFromTheSettings) {
    struct TRow {
        const char* Line;
        int Key;
    };
    const TRow rows[] = {
        {.Line = "", .Key = 0x5E},
        {.Line = "ScrambleKey=51\r\n", .Key = 51},
        {.Line = "ScrambleKey=$A5\r\n", .Key = 0xA5},
        {.Line = "ScrambleKey=256\r\n", .Key = 0x5E},
        {.Line = "ScrambleKey=-1\r\n", .Key = 0x5E},
        {.Line = "ScrambleKey=x\r\n", .Key = 0x5E},
    };
    TConfig config;
    config.SetPreventSaveIniFile(true);
    for (const TRow& row : rows) {
        const QString file = Path(QStringLiteral("orvex.ini"));
        WriteAll(file, QByteArray("[Settings]\r\nLanguage=en\r\n") + row.Line);
        TMemIniFile ini(file);
        config.Settings()->Load(ini);
        EXPECT_EQ(config.Settings()->ScrambleKey(), row.Key) << row.Line;
        // Saving never writes the key.
        TMemIniFile saved(Path(QStringLiteral("saved.ini")));
        config.Settings()->Save(saved);
        EXPECT_FALSE(saved.ValueExists(QStringLiteral("Settings"), QStringLiteral("ScrambleKey")));
    }
}

}  // namespace
