#pragma once
// Our INI file in place of the VCL's: held in memory as the file's own lines, so that file order,
// comments, blank lines and foreign sections survive; section and key names match without regard
// to case; a write changes one line in place (or adds one at the end of its section); UpdateFile
// replaces the file atomically and only when something changed. Where a name occurs twice, the
// first occurrence counts. Sections and keys are found through indexes, so reading or writing a
// whole file costs time linear in its size. Main thread only.

#include "Lib.Rtl.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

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

    // A value reads back trimmed, and without one pair of quotes around it.
    QString ReadString(const QString& Section, const QString& Ident, const QString& Default) const;
    void WriteString(const QString& Section, const QString& Ident, const QString& Value);
    // Value as WriteString must get it for ReadString to give Value back whole: in quotes when it
    // begins or ends with white space or is in quotes itself; as it is otherwise.
    static QString QuotedValue(const QString& Value);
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
    QStringList GetStrings() const;
    void SetStrings(const QStringList& Lines);
    // The content as the bytes UpdateFile writes (lines ended by CR LF).
    QByteArray ToBytes() const;
    void LoadFromBytes(const QByteArray& Bytes);
    // Whether the text read stops inside its last line (no line break after it): a writer ends
    // every line with one, so the file was cut short.
    bool LastLineCut() const { return FLastLineCut; }

    bool Modified() const { return FModified; }
    // Writes the content to FileName when it changed since it was read or last written; raises
    // EIniFileException when the file can not be written (the old file then stays whole).
    virtual void UpdateFile();

protected:
    void WriteBytesAtomically(const QByteArray& Bytes);
    void SetModified(bool Value) { FModified = Value; }

private:
    // A header line and the lines up to the next header; the first one holds the lines before any
    // header and has no header.
    struct TSection {
        QString Header;
        QStringList Lines;
        // Lower-case key -> its first line in Lines; built on first use, dropped when lines move.
        mutable QHash<QString, int> Keys;
        mutable bool KeysValid = false;
    };

    void Parse(const QStringList& Lines);
    void IndexSections();
    int FindSection(const QString& Section) const;             // index into FSections, or -1
    int FindKey(int Section, const QString& Ident) const;      // line in that section, or -1
    int FindFoldedKey(int Section, const QString& Key) const;  // Key as NameKey gives it
    static QString KeyOf(const QString& Line, bool* IsKey = nullptr);
    static QString ValueOf(const QString& Line);

    QString FFileName;
    std::vector<TSection> FSections;
    // Lower-case section name -> its first section.
    QHash<QString, int> FSectionIndex;
    // The section FindSection found last, under the name as it was given; -1 for none.
    mutable QString FLastSectionName;
    mutable int FLastSection = -1;
    bool FModified = false;
    bool FLastLineCut = false;
};
