// labels: core
// Translation set-up and catalogue checks against test catalogues: the initial language, the
// switch with its locale, catalogue versions, broken catalogues, and the components kept for
// re-translation.

#include "FakePlatform.h"
#include "Lib.Common.h"
#include "Lib.Translate.h"
#include "Lib.Types.h"
#include "Lib.VclCommonCore.h"
#include "VersionInfo.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cstring>

namespace {

// Fixtures is the test catalogue directory set by the build; SetUp points the engine at it.
// Interface is the default text domain passed to InitGnuGetText, and Hints is the second domain,
// reached through TranslateDomain and reported in the Polish warning as the long descriptions of
// options.
const QString Fixtures = QStringLiteral(ORVEX_TEST_LOCALE_DIR);
const QString Interface = QStringLiteral("Darudedo");
const QString Hints = QStringLiteral("Duvivuzuda");

// Records the component translations it is asked for; throws for components named "bad".
class TRecordingTranslator : public TComponentTranslator {
public:
    // FLog is held by reference, so the list passed in must outlive the translator that Common
    // keeps.
    explicit TRecordingTranslator(QStringList& Log) : FLog(Log) {}
    void TranslateComponent(QObject* C) override { FLog << QStringLiteral("translate ") + C->objectName(); }
    // The throw comes before the log line, so a failing component leaves no "retranslate" entry;
    // the last test relies on this.
    void RetranslateComponent(QObject* C) override {
        if (C->objectName() == QStringLiteral("bad")) {
            throw EConvertError(QStringLiteral("no text"));
        }
        FLog << QStringLiteral("retranslate ") + C->objectName();
    }
    void FixTranslations(QObject* C) override { FLog << QStringLiteral("fix ") + C->objectName(); }

private:
    QStringList& FLog;
};

// Members are built in declaration order, so Reader installs the version block before Services,
// Platform and Common exist, and it is removed only after they are destroyed.
class CommonTranslationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The product name becomes the caption of the catalogue warnings checked in
        // CatalogueVersionsAreChecked.
        Common.SetCustomProductName(QStringLiteral("Orvex"));
        Common.GnuGetText().SetLocaleDir(Fixtures);
    }
    // SwitchLanguage changes the process-wide format settings, so they are reset after each test
    // or a comma separator would leak into later tests.
    void TearDown() override { SetProcessFormatSettings(TFormatSettings::Invariant()); }
    // The default language is "en" and no availability callback is given, so the engine starts on
    // English.
    void Init() { Common.InitGnuGetText(Interface, QStringLiteral("en"), nullptr); }

    // The program's version block says 1.2.3-beta; the catalogues must match 1.2.3.
    static TVersionBlock Block() {
        TVersionBlock block;
        // The string-table key below spells out this Translation pair in hex, and the FileVersion
        // under it carries the "-beta" suffix that the checks expect to be dropped.
        block.Translation = {{0x0409, 0x04E4}};
        block.StringFileInfo[QStringLiteral("040904E4")] = {
            {QStringLiteral("FileVersion"), QStringLiteral("1.2.3-beta")}};
        return block;
    }
    // Held as a member instead of being set in SetUp, so the reader is installed before the other
    // members are constructed.
    struct BlockReader {
        BlockReader() {
            TVersionInfo::SetBlockReader(
                [](const QString&) { return std::optional<TVersionBlock>(Block()); });
        }
        ~BlockReader() { TVersionInfo::SetBlockReader({}); }
    } Reader;
    TVclCommonCore Services;
    TFakePlatform Platform;
    TCommon Common;
};

// Uses its own TCommon for each row and no fixture, so only the language chosen at initialisation
// is checked and no catalogues are loaded.
TEST(CommonInitialLanguage, ComesFromTheSystemAndTheEdition) {
    struct Row {
        const char* Lang;
        bool Offered;
        const char* Initial;
    };
    // A Czech system gives "cz" only when the callback offers it, otherwise the default "en";
    // Polish gives "pl"; the "C" locale gives "en".
    const Row rows[] = {{"cs_CZ.UTF-8", true, "cz"},
                        {"cs_CZ.UTF-8", false, "en"},
                        {"pl_PL.UTF-8", true, "pl"},
                        {"C", true, "en"}};
    const QByteArray saved = qgetenv("LANG");
    // LANGUAGE, LC_ALL and LC_MESSAGES take precedence over LANG in POSIX locale lookup, so they
    // are cleared and each row is decided by LANG alone.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) {
        qunsetenv(name);
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Lang);
        qputenv("LANG", row.Lang);
        TCommon common;
        QString asked;
        common.InitGnuGetText(Interface, QStringLiteral("en"), [&](const QString& Lang) {
            asked = Lang;
            return row.Offered;
        });
        EXPECT_EQ(common.InitialLanguage(), QString::fromLatin1(row.Initial));
        EXPECT_EQ(common.CurrentLanguage(), QStringLiteral("en"))
            << "the engine starts on the default language";
        EXPECT_EQ(common.DefaultGnuGetTextDomain(), Interface);
    }
    // Restores LANG and resets the default QLocale so the tests that follow start from the C
    // locale.
    qputenv("LANG", saved);
    QLocale::setDefault(QLocale::c());
}

TEST_F(CommonTranslationTest, SwitchingTheLanguageChangesTextsAndConventions) {
    bool ignoresAsked = false;
    // The hook runs inside Init; it registers an ignored class so the test can see both that it
    // ran and that its change was kept.
    Platform.OnInitGnuGettextIgnores = [&] {
        ignoresAsked = true;
        Common.GnuGetText().IgnoreClass(QStringLiteral("QTableWidget"));
    };
    Init();
    EXPECT_TRUE(ignoresAsked);
    EXPECT_EQ(Common.GnuGetText().IgnoredClasses(), QStringList{QStringLiteral("QTableWidget")});
    EXPECT_EQ(Translate(QStringLiteral("Unknown")), QStringLiteral("Unknown"));
    // Before any switch the process settings are still the invariant ones from TearDown, so the
    // separator is '.'.
    EXPECT_EQ(ProcessFormatSettings().DecimalSeparator, QLatin1Char('.'));

    Common.SwitchLanguage(QStringLiteral("pl"));
    EXPECT_EQ(Common.LanguageShortCode(), QStringLiteral("pl"));
    EXPECT_EQ(Translate(QStringLiteral("Unknown")), QStringLiteral("Nieznana"));
    // The same msgid gives a different text in the Hints domain, which shows that TranslateDomain
    // reads the other catalogue and not the default one.
    EXPECT_EQ(TranslateDomain(Hints, QStringLiteral("Injectors")), QStringLiteral("Wtryskiwacze (opis)"));
    EXPECT_EQ(Translate(QStringLiteral("Injectors")), QStringLiteral("Wtryskiwacze"));
    EXPECT_EQ(Common.YouActivateOnYourOwnResp(),
              QStringLiteral("!!! WŁĄCZASZ TEN MECHANIZM NA WŁASNĄ ODPOWIEDZIALNOŚĆ !!!"));
    // The switch also installs Polish conventions process-wide: comma separator and genitive month
    // names, so "1,5" parses as 1.5.
    EXPECT_EQ(ProcessFormatSettings().DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(Common.LangSpecyficFormatSettings().language(), QLocale::Polish);
    EXPECT_EQ(ProcessFormatSettings().LongMonthNames[0], QStringLiteral("stycznia"));
    double parsed = 0;
    EXPECT_TRUE(TryStrToFloat(QStringLiteral("1,5"), parsed, ProcessFormatSettings()));
    EXPECT_DOUBLE_EQ(parsed, 1.5);
    EXPECT_EQ(Common.FormatSettings().DecimalSeparator, QLatin1Char('.'))
        << "the program's own settings stay fixed";

    // A region finds the language's catalogue and row; a code without a row keeps the locale.
    Common.SwitchLanguage(QStringLiteral("pl_PL"));
    EXPECT_EQ(Translate(QStringLiteral("Unknown")), QStringLiteral("Nieznana"));
    // "pt" has neither a catalogue nor a table row, so texts fall back to the msgid while the
    // comma separator from Polish stays and the language-specific settings equal a default
    // QLocale.
    Common.SwitchLanguage(QStringLiteral("pt"));
    EXPECT_EQ(Translate(QStringLiteral("Unknown")), QStringLiteral("Unknown"));
    EXPECT_EQ(ProcessFormatSettings().DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(Common.LangSpecyficFormatSettings(), QLocale());

    // Switching back to English restores both the untranslated texts and the '.' separator.
    Common.SwitchLanguage(QStringLiteral("en"));
    EXPECT_EQ(Translate(QStringLiteral("Injectors")), QStringLiteral("Injectors"));
    EXPECT_EQ(ProcessFormatSettings().DecimalSeparator, QLatin1Char('.'));
}

TEST_F(CommonTranslationTest, LanguageTableRows) {
    TLangDetails details;
    // The region form "pl_PL" resolves to the row with short code "pl".
    ASSERT_TRUE(TCommon::FindLangDetails(QStringLiteral("pl_PL"), details));
    EXPECT_EQ(details.ShortLang, QStringLiteral("pl"));
    EXPECT_EQ(details.Charset, 238);
    // A failed lookup also resets the output, which is why Charset reads 0 after a successful
    // lookup returned 238.
    EXPECT_FALSE(TCommon::FindLangDetails(QStringLiteral("pt"), details));
    EXPECT_EQ(details.Charset, 0);
    EXPECT_FALSE(TCommon::FindLangDetails(QStringLiteral("PL"), details)) << "codes are case-sensitive";
    // The table holds 16 rows, so adding or removing a language breaks this check.
    EXPECT_EQ(LangDetailsTable().size(), 16u);
    // Some of the table's own short codes, such as "ua", "gr" and "cz", differ from ISO 639 codes,
    // yet each must still map to the right Qt language.
    const struct {
        const char* Code;
        QLocale::Language Language;
    } locales[] = {
        {"ua", QLocale::Ukrainian}, {"gr", QLocale::Greek}, {"cz", QLocale::Czech}, {"es", QLocale::Spanish}};
    for (const auto& row : locales) {
        EXPECT_EQ(Common.GetLangSpecyficFormatSettings(QString::fromLatin1(row.Code)).language(),
                  row.Language)
            << row.Code;
    }
}

TEST_F(CommonTranslationTest, CatalogueVersionsAreChecked) {
    Init();
    Common.SwitchLanguage(QStringLiteral("pl"));
    QString version;
    // The Polish Interface catalogue carries its version with surrounding blanks, which are
    // trimmed before the comparison.
    EXPECT_TRUE(Common.ValidateMoFile(Interface, QStringLiteral("1.2.3"), version));
    EXPECT_EQ(version, QStringLiteral("1.2.3")) << "blanks around the version are dropped";
    EXPECT_FALSE(Common.ValidateMoFile(Hints, QStringLiteral("1.2.3"), version));
    EXPECT_EQ(version, QStringLiteral("1.1.0")) << "the header key is found in any case";
    // For a domain with no catalogue the version comes back as the current language's translation
    // of "Unknown", here "Nieznana".
    EXPECT_FALSE(Common.ValidateMoFile(QStringLiteral("Missing"), QStringLiteral("1.2.3"), version));
    EXPECT_EQ(version, QStringLiteral("Nieznana"));
    // ValidateMoFile switches the text domain while it reads a catalogue and has to switch it back
    // afterwards.
    EXPECT_EQ(Common.GnuGetText().TextDomain(), Interface) << "the text domain is restored";

    // Polish: only the descriptions differ.
    Common.ValidateMoFiles();
    // One warning box, listing only the Hints line, because the Interface catalogue matches 1.2.3.
    ASSERT_EQ(Platform.MessageBoxes.size(), 1u);
    EXPECT_EQ(Platform.MessageBoxes[0].DlgType, mtWarning);
    EXPECT_EQ(Platform.MessageBoxes[0].Caption, QStringLiteral("Orvex"));
    EXPECT_EQ(Platform.MessageBoxes[0].Msg,
              QStringLiteral("Poniższe tłumaczenia są dla innej wersji oprogramowania [1.2.3]:\r\n"
                             "   * Pliki tłumaczeń długich opisów opcji: 1.1.0\r\n"
                             "\r\n"
                             "Zalecana jest ponowna instalacja aplikacji."));

    // English: both catalogues match the version without its "-beta".
    Common.SwitchLanguage(QStringLiteral("en"));
    // Both catalogues match, so no new box is added and the count stays at 1.
    Common.ValidateMoFiles();
    EXPECT_EQ(Platform.MessageBoxes.size(), 1u);

    // No catalogues at all: one warning naming both.
    Common.SwitchLanguage(QStringLiteral("de"));
    // With no German catalogue the warning text stays in English, both domains show "Unknown", and
    // the version in brackets is 1.2.3 without its "-beta".
    Common.ValidateMoFiles();
    ASSERT_EQ(Platform.MessageBoxes.size(), 2u);
    EXPECT_EQ(Platform.MessageBoxes[1].Msg,
              QStringLiteral("The following translations are for different software version [1.2.3]:\r\n"
                             "   * Language translation files: Unknown\r\n"
                             "   * Long descriptions of options translation files: Unknown\r\n"
                             "\r\n"
                             "It is suggested to reinstall application."));
}

// Checks the catalogues that ship with the program against the program version the build defines;
// the loop ends on "pl", so the final lookup is Polish.
TEST_F(CommonTranslationTest, ShippedCataloguesBelongToThisVersion) {
    Common.GnuGetText().SetLocaleDir(QStringLiteral(ORVEX_LOCALE_DIR));
    Init();
    for (const char* lang : {"en", "pl"}) {
        Common.SwitchLanguage(QString::fromLatin1(lang));
        QString version;
        EXPECT_TRUE(Common.ValidateMoFile(Interface, QStringLiteral(ORVEX_PROGRAM_VERSION), version)) << lang;
        EXPECT_TRUE(Common.ValidateMoFile(Hints, QStringLiteral(ORVEX_PROGRAM_VERSION), version)) << lang;
    }
    EXPECT_EQ(Translate(QStringLiteral("Do not ask again")), QStringLiteral("Nie pytaj ponownie"));
}

// The good Polish catalogue, damaged in one way each; the parser would read out of bounds or
// divide by zero on most of them.
QByteArray Damaged(const QByteArray& Good, const std::string& How) {
    // Works on a copy, so every kind of damage starts from the intact catalogue.
    QByteArray data = Good;
    // Reads a 32-bit word at a byte offset in host byte order; setWord writes one the same way.
    auto word = [&](int Offset) {
        std::uint32_t v;
        std::memcpy(&v, data.constData() + Offset, 4);
        return v;
    };
    auto setWord = [&](std::uint32_t Offset, std::uint32_t Value) {
        std::memcpy(data.data() + Offset, &Value, 4);
    };
    // GNU MO header words: string count at 8, offset of the original-string table at 12,
    // hash-table size at 20 and hash-table offset at 24.
    const std::uint32_t count = word(8);
    const std::uint32_t keys = word(12);
    const std::uint32_t hashSize = word(20);
    const std::uint32_t hashOffset = word(24);
    if (How == "truncated") {
        data.truncate(data.size() / 2);
    } else if (How == "empty") {
        data.clear();
    } else if (How == "garbage") {
        for (int i = 0; i < data.size(); ++i) {
            data[i] = static_cast<char>((i * 7919 + 13) & 0xFF);
        }
    } else if (How == "header only") {
        // 28 bytes keep the seven header words and cut off every table they point to.
        data.truncate(28);
    } else if (How == "key beyond end") {
        // Each original-string table entry is a length followed by an offset, 8 bytes in all; keys
        // + 8 is the second entry's length and keys + 12 its offset, moved 100 bytes past the end
        // of the file.
        setWord(keys + 8 + 4, static_cast<std::uint32_t>(data.size()) + 100);
    } else if (How == "key not terminated") {
        // The second key's stated length grows by one, so it now includes the NUL that should end
        // the string.
        setWord(keys + 8, word(keys + 8) + 1);
    } else if (How == "hash size 2") {
        // The header now claims a hash table of 2 entries, which does not match the table that is
        // actually stored.
        setWord(20, 2);
    } else if (How == "hash entry beyond count") {
        // Hash slots hold 1-based string indices, with 0 for empty; each used slot is pointed at
        // count + 5, past the last string.
        for (std::uint32_t i = 0; i < hashSize; ++i) {
            if (word(hashOffset + i * 4) != 0) {
                setWord(hashOffset + i * 4, count + 5);
            }
        }
    } else if (How == "huge count") {
        // A count this large makes the string tables reach far beyond the end of the file.
        setWord(8, 0x7FFFFFFF);
    } else if (How == "no charset") {
        // "charset=" is 8 characters, so only the key is renamed and the header is left with no
        // charset entry.
        const int at = data.indexOf("charset=UTF-8");
        data.replace(at, 8, "charsex=");
    }
    return data;
}

TEST_F(CommonTranslationTest, BrokenCatalogueCountsAsMissing) {
    // The intact Polish Interface catalogue is the base for every damaged copy.
    QFile goodFile(Fixtures + QStringLiteral("/pl/LC_MESSAGES/Darudedo.mo"));
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray good = goodFile.readAll();
    Init();
    for (const char* how :
         {"truncated", "empty", "garbage", "header only", "key beyond end", "key not terminated",
          "hash size 2", "hash entry beyond count", "huge count", "no charset"}) {
        SCOPED_TRACE(how);
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("pl/LC_MESSAGES")));
        // The intact Hints catalogue is copied next to the damaged one, so only the default domain
        // is broken.
        QFile::copy(Fixtures + QStringLiteral("/pl/LC_MESSAGES/Duvivuzuda.mo"),
                    dir.path() + QStringLiteral("/pl/LC_MESSAGES/Duvivuzuda.mo"));
        QFile damaged(dir.path() + QStringLiteral("/pl/LC_MESSAGES/Darudedo.mo"));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(Damaged(good, how));
        damaged.close();

        // Changing to English first makes the following switch to Polish a real change, which
        // reloads the catalogues from the new directory; switching to the language already in use
        // does nothing.
        Common.SwitchLanguage(QStringLiteral("en"));
        Common.GnuGetText().SetLocaleDir(dir.path());
        Common.SwitchLanguage(QStringLiteral("pl"));
        // The rejected catalogue behaves as missing, so the msgid is returned unchanged.
        EXPECT_EQ(Translate(QStringLiteral("Injectors")), QStringLiteral("Injectors"));
        EXPECT_EQ(TranslateDomain(Hints, QStringLiteral("Injectors")), QStringLiteral("Wtryskiwacze (opis)"))
            << "the other domain is unaffected";
        QString version;
        EXPECT_FALSE(Common.ValidateMoFile(Interface, QStringLiteral("1.2.3"), version));
        // "Unknown" stays English here because the default domain's Polish catalogue was rejected,
        // unlike the "Nieznana" of a missing domain with a valid catalogue.
        EXPECT_EQ(version, QStringLiteral("Unknown"));
    }
}

TEST_F(CommonTranslationTest, KeptComponentsAreTranslatedAgainInOrder) {
    QStringList log;
    // Common takes ownership of the recording translator, which writes into log.
    Common.SetComponentTranslator(std::make_unique<TRecordingTranslator>(log));
    QObject first;
    first.setObjectName(QStringLiteral("first"));
    // Translate before InitGnuGetText raises a programming error instead of recording the
    // component.
    try {
        Common.Translate(&first);
        FAIL() << "before set-up";
    } catch (const EProgrammingError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("$$$$  GnuGetText domain not assigned yet"));
    }
    Init();
    Common.Translate(&first);
    // A second Translate of the same object adds nothing; the log shows one translate and fix pair
    // for it.
    Common.Translate(&first);
    // Allocated on the heap so it can be deleted while still kept; its entry must be skipped when
    // the language changes.
    auto* gone = new QObject;
    gone->setObjectName(QStringLiteral("gone"));
    Common.Translate(gone);
    QObject second;
    second.setObjectName(QStringLiteral("second"));
    Common.Translate(&second);
    QObject dropped;
    dropped.setObjectName(QStringLiteral("dropped"));
    Common.Translate(&dropped);
    // UnTranslate removes the component from the kept list, so it is not retranslated later.
    Common.UnTranslate(&dropped);
    delete gone;  // forgotten without UnTranslate: skipped, not a crash
    // Each newly kept component is translated and then fixed, in the order it was registered.
    EXPECT_EQ(log, (QStringList{"translate first", "fix first", "translate gone", "fix gone",
                                "translate second", "fix second", "translate dropped", "fix dropped"}));

    log.clear();
    Common.SwitchLanguage(QStringLiteral("en"));
    EXPECT_TRUE(log.isEmpty()) << "the current language again changes nothing";
    // Only live kept components are retranslated and fixed, in registration order; gone and
    // dropped do not appear.
    Common.SwitchLanguage(QStringLiteral("pl"));
    EXPECT_EQ(log, (QStringList{"retranslate first", "fix first", "retranslate second", "fix second"}));

    // A failing component stops the switch; the engine already uses the new language.
    QObject bad;
    bad.setObjectName(QStringLiteral("bad"));
    QObject last;
    last.setObjectName(QStringLiteral("last"));
    Common.UnTranslate(&second);
    // The kept list is now first, bad and last, in that order.
    Common.Translate(&bad);
    Common.Translate(&last);
    log.clear();
    try {
        Common.SwitchLanguage(QStringLiteral("en"));
        FAIL() << "the component failed";
    } catch (const EProgrammingError& e) {
        // The bracketed number is 1, bad's zero-based place among first, bad and last; the
        // EConvertError is rewrapped with the object's class name and its message.
        EXPECT_EQ(e.Message(),
                  QStringLiteral(
                      "$$$$ Unable to translate component [1] - QObject. Cause: (EConvertError) no text"));
    }
    // The switch stops at bad, so last is never retranslated.
    EXPECT_EQ(log, (QStringList{"retranslate first", "fix first"}));
    EXPECT_EQ(Common.CurrentLanguage(), QStringLiteral("en"));
    // Removes the throwing component from the kept list before the fixture is torn down.
    Common.UnTranslate(&bad);
}

}  // namespace
