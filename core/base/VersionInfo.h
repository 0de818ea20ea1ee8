#pragma once
// TVersionInfo reads the string values of a program file's version block: the company, the file
// and product versions, the names, the copyright. On Linux a program file carries no version
// resource; the build generates the program's block (OrvexVersion.h in the build tree) and links it
// into the program, so the block of the program's own file is that one and every other file has
// none. Tests may install their own block reader.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

// One file's version block: the translation table ("\VarFileInfo\Translation", language and code
// page pairs) and the string tables, keyed by language and code page as eight upper-case hex digits.
struct TVersionBlock {
    QList<QPair<std::uint16_t, std::uint16_t>> Translation;
    QHash<QString, QHash<QString, QString>> StringFileInfo;
};

class TVersionInfo : public QObject {
    Q_OBJECT
public:
    explicit TVersionInfo(QObject* AOwner = nullptr);

    // Reads the block of ExeName into the value fields. A file without a block changes nothing.
    // The string table is LangId_CP's, or else the first entry of the translation table's; a name
    // that table lacks gives an empty text.
    void Execute();

    const QString& LangId_CP() const { return FLangId_CP; }
    void SetLangId_CP(const QString& Value) { FLangId_CP = Value; }
    const QString& ExeName() const { return FExeName; }
    void SetExeName(const QString& Value) { FExeName = Value; }

    const QString& CompanyName() const { return FCompanyName; }
    const QString& FileDescription() const { return FFileDescription; }
    const QString& FileVersion() const { return FFileVersion; }
    const QString& InternalName() const { return FInternalName; }
    const QString& LegalCopyright() const { return FLegalCopyright; }
    const QString& LegalTradeMarks() const { return FLegalTradeMarks; }
    const QString& OriginalFilename() const { return FOriginalFilename; }
    const QString& ProductName() const { return FProductName; }
    const QString& ProductVersion() const { return FProductVersion; }
    const QString& Comments() const { return FComments; }
    const QString& PrivateBuild() const { return FPrivateBuild; }
    const QString& SpecialBuild() const { return FSpecialBuild; }

    // The block of a file, or none.
    using TBlockReader = std::function<std::optional<TVersionBlock>(const QString& FileName)>;
    // Replaces the reader for every instance; an empty function restores the program's own.
    static void SetBlockReader(TBlockReader Reader);
    // The block the build generated for this program (language 0x0409, code page 0x04E4).
    static TVersionBlock ProgramVersionBlock();
    // The running program's file.
    static QString ProgramFileName();

private:
    QString FLangId_CP;
    QString FExeName;
    QString FCompanyName;
    QString FFileDescription;
    QString FFileVersion;
    QString FInternalName;
    QString FLegalCopyright;
    QString FLegalTradeMarks;
    QString FOriginalFilename;
    QString FProductName;
    QString FProductVersion;
    QString FComments;
    QString FPrivateBuild;
    QString FSpecialBuild;
};
