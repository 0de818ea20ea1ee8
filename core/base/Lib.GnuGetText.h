#pragma once
// The translation engine: gettext catalogues <locale folder>/<language>/LC_MESSAGES/<domain>.mo,
// looked up through Boost.Locale. The common-services object owns the one engine, which installs
// itself as the program's translator (Lib.Translate). Settings change on the main thread only;
// lookups come from any thread. A catalogue that is missing, unreadable or malformed counts as
// missing: its texts stay untranslated and it has no header.

#include <QString>
#include <QStringList>
#include <memory>

class TCatalogueSet;

class TGnuGetText {
public:
    // The domain before set-up names one; Translate(component) refuses to work with it.
    static constexpr const char* NoDomain = "default";

    // Starts with the system's language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG; "en" for C or POSIX)
    // and the folder "locale" beside the program.
    TGnuGetText();
    ~TGnuGetText();
    TGnuGetText(const TGnuGetText&) = delete;
    TGnuGetText& operator=(const TGnuGetText&) = delete;

    // A language code as the program names it ("pl", "pl_PL", "cz"); "_" separates the country.
    void UseLanguage(const QString& Language);
    const QString& GetCurrentLanguage() const { return FLanguage; }

    const QString& TextDomain() const { return FTextDomain; }
    void SetTextDomain(const QString& Domain);

    const QString& LocaleDir() const { return FLocaleDir; }
    void SetLocaleDir(const QString& Dir);

    // The text in the current text domain, or in Domain; the text itself when not translated.
    QString GetText(const QString& MsgId) const;
    QString DGetText(const QString& Domain, const QString& MsgId) const;
    // The header entry of the domain's catalogue (the translation of the empty text): the
    // "Name: value" lines of the catalogue; empty when the catalogue is missing.
    QString Header(const QString& Domain) const;

    // What component translation never touches: a property of a class (and its descendants) or
    // whole classes with everything inside them. Class names are Qt meta-object class names.
    void IgnoreClassProperty(const QString& ClassName, const QString& PropertyName);
    void IgnoreClass(const QString& ClassName);
    const QStringList& IgnoredClasses() const { return FIgnoredClasses; }
    // "Class.Property" pairs.
    const QStringList& IgnoredProperties() const { return FIgnoredProperties; }

    // The language the environment asks for, e.g. "cs_CZ".
    static QString SystemLanguage();

private:
    void Reload();
    void Install();

    QString FLanguage;
    QString FTextDomain = QString::fromLatin1(NoDomain);
    QString FLocaleDir;
    std::shared_ptr<TCatalogueSet> FCatalogues;
    QStringList FIgnoredClasses;
    QStringList FIgnoredProperties;
};
