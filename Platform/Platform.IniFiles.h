#pragma once
// Our INI file in place of the VCL's: held in memory as the file's own lines, so that file order,
// comments, blank lines and foreign sections survive; section and key names match without regard
// to case; a write changes one line in place (or adds one at the end of its section); UpdateFile
// replaces the file atomically and only when something changed. Main thread only.

#include "Lib.Rtl.h"

#include <QString>
#include <QStringList>

// A file that could not be read or written.
class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

class TMemIniFile {
public:
    // Reads the file when it exists (see Platform.TextCodec for the encoding); empty otherwise.
    explicit TMemIniFile(const QString& FileName);
    virtual ~TMemIniFile() = default;

    const QString& FileName() const { return FFileName; }
    void Rename(const QString& FileName, bool Reload);

    QString ReadString(const QString& Section, const QString& Ident, const QString& Default) const;
    void WriteString(const QString& Section, const QString& Ident, const QString& Value);
    // Decimal, or hexadecimal with "$" or "0x"; the default for anything else.
    std::int64_t ReadInteger(const QString& Section, const QString& Ident, std::int64_t Default) const;
    void WriteInteger(const QString& Section, const QString& Ident, std::int64_t Value);
    // An integer that is not 0; written as "1" or "0".
    bool ReadBool(const QString& Section, const QString& Ident, bool Default) const;
    void WriteBool(const QString& Section, const QString& Ident, bool Value);
    // "." as decimal separator whatever the locale.
    double ReadFloat(const QString& Section, const QString& Ident, double Default) const;
    void WriteFloat(const QString& Section, const QString& Ident, double Value);

    bool SectionExists(const QString& Section) const;
    bool ValueExists(const QString& Section, const QString& Ident) const;
    QStringList ReadSection(const QString& Section) const;  // the keys, in file order
    QStringList ReadSections() const;
    QStringList ReadSectionValues(const QString& Section) const;  // "key=value" lines
    void EraseSection(const QString& Section);
    void DeleteKey(const QString& Section, const QString& Ident);
    void Clear();

    // The whole content as lines, and replacing it.
    QStringList GetStrings() const { return FLines; }
    void SetStrings(const QStringList& Lines);
    // The content as the bytes UpdateFile writes (lines ended by CR LF).
    QByteArray ToBytes() const;
    void LoadFromBytes(const QByteArray& Bytes);

    bool Modified() const { return FModified; }
    // Writes the content to FileName when it changed since it was read or last written; raises
    // EIniFileException when the file can not be written (the old file then stays whole).
    virtual void UpdateFile();

protected:
    void WriteBytesAtomically(const QByteArray& Bytes);
    void SetModified(bool Value) { FModified = Value; }

private:
    int FindSection(const QString& Section) const;         // header line, or -1
    int SectionEnd(int Header) const;                      // first line after the section
    int FindKey(int Header, const QString& Ident) const;   // key line, or -1
    static QString KeyOf(const QString& Line, bool* IsKey = nullptr);
    static QString ValueOf(const QString& Line);

    QString FFileName;
    QStringList FLines;
    bool FModified = false;
};
