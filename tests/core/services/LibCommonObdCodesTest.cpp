// labels: core
// OBD trouble codes: the five-character texts of two-byte values and back, the codes that are not
// valid, explaining a code from the code list, and finding the list of the interface language
// (with the English fallback, an 8-bit list in the language's code page, short and broken lines).

#include "FakePlatform.h"
#include "Lib.Common.h"
#include "Platform.TextCodec.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>

namespace {

// The first byte's top two bits pick the letter (00 P, 01 C, 10 B, 11 U, as the rows show), its
// next two bits the first digit 0 to 3, and its low nibble the second digit. The second byte gives
// the last two hex digits. For example, 0x7A is 01, 11, A, and with 0x5C that reads C3A5C.
TEST(ObdCodes, DecodeTwoBytes) {
    struct TRow {
        std::uint8_t Code0, Code1;
        const char* Text;
    };
    const TRow rows[] = {
        {.Code0 = 0x03, .Code1 = 0x01, .Text = "P0301"}, {.Code0 = 0xC1, .Code1 = 0x00, .Text = "U0100"},
        {.Code0 = 0x40, .Code1 = 0x00, .Text = "C0000"}, {.Code0 = 0xBF, .Code1 = 0xFF, .Text = "B3FFF"},
        {.Code0 = 0x7A, .Code1 = 0x5C, .Text = "C3A5C"}, {.Code0 = 0x00, .Code1 = 0x00, .Text = "P0000"},
    };
    for (const TRow& row : rows) {
        EXPECT_EQ(TCommon::DecodeOBDTroubleCodes(row.Code0, row.Code1), QString::fromLatin1(row.Text))
            << row.Text;
        // The uint8_t fields promote to int, so the one-integer overload gets 0x0301 for the first
        // row and must give the same text.
        EXPECT_EQ(TCommon::DecodeOBDTroubleCodes((row.Code0 << 8) | row.Code1),
                  QString::fromLatin1(row.Text));
    }
    // Only the low two bytes of an integer count.
    EXPECT_EQ(TCommon::DecodeOBDTroubleCodes(0x1C100), QStringLiteral("U0100"));
    // -1 keeps only 0xFFFF: letter bits 11 give U, the next bits give 3, and the rest reads FFF.
    EXPECT_EQ(TCommon::DecodeOBDTroubleCodes(-1), QStringLiteral("U3FFF"));
}

// Every text that is refused gives 0, the same value as the valid P0000. The refusals are a
// lowercase letter, a first digit above 3, a lowercase or non-hex digit, an unknown letter, or a
// length other than five.
TEST(ObdCodes, EncodeValidAndInvalidTexts) {
    struct TRow {
        const char* Text;
        std::uint16_t Value;
    };
    const TRow rows[] = {
        {.Text = "P0301", .Value = 0x0301}, {.Text = "U0100", .Value = 0xC100},
        {.Text = "B3FFF", .Value = 0xBFFF}, {.Text = "C3A5C", .Value = 0x7A5C},
        {.Text = "p0301", .Value = 0},      {.Text = "P4301", .Value = 0},
        {.Text = "P03G1", .Value = 0},      {.Text = "P03a1", .Value = 0},
        {.Text = "X0301", .Value = 0},      {.Text = "P030", .Value = 0},
        {.Text = "P03011", .Value = 0},     {.Text = "", .Value = 0},
    };
    for (const TRow& row : rows) {
        EXPECT_EQ(TCommon::EncodeOBDTroubleCodes(QString::fromLatin1(row.Text)), row.Value) << row.Text;
    }
}

// This covers all 65536 values. ASSERT stops at the first mismatch instead of reporting thousands.
TEST(ObdCodes, EveryValueDecodesAndEncodesBack) {
    for (int value = 0; value <= 0xFFFF; ++value) {
        const QString text = TCommon::DecodeOBDTroubleCodes(value);
        ASSERT_EQ(TCommon::EncodeOBDTroubleCodes(text), value) << text.toStdString();
    }
}

class ObdCodeListTest : public ::testing::Test {
protected:
    // The code list is looked up by interface language, so each test starts in English.
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        Folder = Dir.path() + QLatin1Char('/');
        Common.InitGnuGetText(QStringLiteral("Darudedo"), QStringLiteral("en"), nullptr);
    }
    // This undoes what a language switch in a test may leave behind, so later tests start from
    // English and invariant formats.
    void TearDown() override {
        Common.SwitchLanguage(QStringLiteral("en"));
        SetProcessFormatSettings(TFormatSettings::Invariant());
        SetLegacyTextLanguage(QStringLiteral("en"));
    }
    // A list file as delivered: the plain bytes scrambled with the program's key.
    void WriteList(const QString& Name, QByteArray Plain) {
        // Scrambling with the same key is its own inverse, so the loader gets the plain lines
        // back.
        TCommon::CryptStream(Plain, 0x5E);
        QFile f(Folder + Name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(Plain), Plain.size());
    }

    // Members are built in declaration order, so the fake platform exists before TCommon is built
    // and outlives it.
    TFakePlatform Platform;
    TCommon Common;
    QTemporaryDir Dir;
    QString Folder;
};

TEST_F(ObdCodeListTest, ExplainFromTheList) {
    // Blank lines and lines shorter than a code are skipped. A tab also separates code from text,
    // and a lowercase code in the list is still found. The first line for a repeated code wins,
    // and an invalid code such as P03G1 is kept as an entry.
    WriteList(QStringLiteral("OBD-Codes-en.lng"),
              "U01\r\n"
              "\r\n"
              "P0301 Cylinder 1 misfire\r\n"
              "p0420\tCatalyst efficiency\r\n"
              "P0301 second line for the same code\r\n"
              "P03G1 odd code\r\n"
              "P0100\r\n");
    Common.LoadOBDErrorCodes(Folder);
    struct TRow {
        const char* Code;
        bool Formatted;
        const char* Text;
    };
    // The query is uppercased before lookup. Formatted output puts the text in parentheses, even
    // when it is empty. A code missing from the list comes back as the uppercased code alone.
    const TRow rows[] = {
        {.Code = "P0301", .Formatted = true, .Text = "P0301 (Cylinder 1 misfire)"},
        {.Code = "p0301", .Formatted = false, .Text = "P0301 Cylinder 1 misfire"},
        {.Code = "P0420", .Formatted = true, .Text = "P0420 (Catalyst efficiency)"},
        {.Code = "P03G1", .Formatted = false, .Text = "P03G1 odd code"},
        {.Code = "P0100", .Formatted = true, .Text = "P0100 ()"},
        {.Code = "p0999", .Formatted = true, .Text = "P0999"},
        {.Code = "P4301", .Formatted = true, .Text = "P4301"},
        {.Code = "U01", .Formatted = true, .Text = "U01"},
        {.Code = "", .Formatted = false, .Text = ""},
    };
    for (const TRow& row : rows) {
        EXPECT_EQ(Common.ExplainOBDErrorCode(QString::fromLatin1(row.Code), row.Formatted),
                  QString::fromLatin1(row.Text))
            << row.Code;
    }
}

// These rows test which file is picked and how its bytes are read. An 8-bit Polish list and one
// with a UTF-8 byte-order mark give the same text. For de, a regional file is found, or English if
// there is none. An empty or missing English list leaves only the bare code.
TEST_F(ObdCodeListTest, ListOfTheInterfaceLanguage) {
    struct TRow {
        const char* Language;
        std::map<QString, QByteArray> Files;
        const char* Explained;  // of P0301, formatted
    };
    const QByteArray english = "P0301 Misfire\r\n";
    const TRow rows[] = {
        {.Language = "pl",
         .Files = {{"OBD-Codes-en.lng", english}, {"OBD-Codes-pl.lng", "P0301 Wypadanie zap\xB3onu\r\n"}},
         .Explained = "P0301 (Wypadanie zapłonu)"},
        {.Language = "pl",
         .Files = {{"OBD-Codes-en.lng", english},
                   {"OBD-Codes-pl.lng", "\xEF\xBB\xBFP0301 Wypadanie zapłonu\r\n"}},
         .Explained = "P0301 (Wypadanie zapłonu)"},
        {.Language = "de", .Files = {{"OBD-Codes-en.lng", english}}, .Explained = "P0301 (Misfire)"},
        {.Language = "de",
         .Files = {{"OBD-Codes-en.lng", english}, {"OBD-Codes-de_AT.lng", "P0301 Fehlz\xFCndung\r\n"}},
         .Explained = "P0301 (Fehlzündung)"},
        {.Language = "ru",
         .Files = {{"OBD-Codes-ru.lng", "P0301 \xCF\xF0\xEE\xEF\xF3\xF1\xEA\r\n"}},
         .Explained = "P0301 (Пропуск)"},
        {.Language = "pl", .Files = {}, .Explained = "P0301"},
        {.Language = "pl", .Files = {{"OBD-Codes-en.lng", ""}}, .Explained = "P0301"},
    };
    for (const TRow& row : rows) {
        // Each row starts from an empty folder, so lists written for earlier rows cannot be found.
        QDir(Folder).removeRecursively();
        QDir().mkpath(Folder);
        for (const auto& [name, plain] : row.Files) {
            WriteList(name, plain);
        }
        // The file is chosen when loading, so the language must be switched first.
        Common.SwitchLanguage(QString::fromLatin1(row.Language));
        Common.LoadOBDErrorCodes(Folder);
        EXPECT_EQ(Common.ExplainOBDErrorCode(QStringLiteral("P0301"), true), QString::fromUtf8(row.Explained))
            << row.Language << " " << row.Explained;
    }
}

// Each load replaces the texts of the previous one. When the Polish list is gone, loading in
// Polish falls back to English rather than keeping the earlier Polish texts.
TEST_F(ObdCodeListTest, TextsFollowTheLanguage) {
    WriteList(QStringLiteral("OBD-Codes-en.lng"), "P0301 Misfire\r\n");
    WriteList(QStringLiteral("OBD-Codes-pl.lng"), "P0301 Wypadanie\r\n");
    Common.SwitchLanguage(QStringLiteral("pl"));
    Common.LoadOBDErrorCodes(Folder);
    EXPECT_EQ(Common.ExplainOBDErrorCode(QStringLiteral("P0301"), false), QStringLiteral("P0301 Wypadanie"));
    Common.SwitchLanguage(QStringLiteral("en"));
    Common.LoadOBDErrorCodes(Folder);
    EXPECT_EQ(Common.ExplainOBDErrorCode(QStringLiteral("P0301"), false), QStringLiteral("P0301 Misfire"));
    // A language whose list went missing: back to English, never the old texts.
    QFile::remove(Folder + QStringLiteral("OBD-Codes-pl.lng"));
    Common.SwitchLanguage(QStringLiteral("pl"));
    Common.LoadOBDErrorCodes(Folder);
    EXPECT_EQ(Common.ExplainOBDErrorCode(QStringLiteral("P0301"), false), QStringLiteral("P0301 Misfire"));
}

}  // namespace
