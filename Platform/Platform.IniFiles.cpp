/*
 * Keeps an INI file in memory as its own list of text lines and answers every read or write by
 * scanning that list, so untouched lines are written back exactly as they were read. HeaderName,
 * IsComment and KeyOf sort each line into a header, a key line or another line. FindSection,
 * SectionEnd and FindKey turn a section and key into line indexes, and the public reads, writes
 * and deletes all share them. Every change sets FModified, and UpdateFile writes the whole list
 * through a QSaveFile only while that flag is set.
 */
#include "Platform.IniFiles.h"

#include "Platform.TextCodec.h"

#include <QFile>
#include <QSaveFile>

namespace {
// Tested on a trimmed line; KeyOf relies on this so that "; a=b" is never taken for a key.
bool IsComment(const QString& Trimmed) {
    return Trimmed.startsWith(QLatin1Char(';')) || Trimmed.startsWith(QLatin1Char('#'));
}

// The name of a "[name]" header line, or a null string.
QString HeaderName(const QString& Line) {
    const QString t = Line.trimmed();
    if (t.size() >= 2 && t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
        return t.mid(1, t.size() - 2).trimmed();
    }
    return QString();
}
}  // namespace

// An empty name or a missing file leaves the list empty without error; only a file that exists but
// cannot be opened throws.
TMemIniFile::TMemIniFile(const QString& FileName) : FFileName(FileName) {
    QFile file(FileName);
    if (!FileName.isEmpty() && file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            throw EIniFileException(QStringLiteral("Unable to read %1").arg(FileName));
        }
        LoadFromBytes(file.readAll());
    }
}

// Without Reload, the lines and FModified stay as they are, so the next UpdateFile writes them
// under the new name only if something changed. With Reload, an unreadable file empties the list
// instead of throwing, and FModified is cleared either way.
void TMemIniFile::Rename(const QString& FileName, bool Reload) {
    FFileName = FileName;
    if (Reload) {
        QFile file(FileName);
        if (file.open(QIODevice::ReadOnly)) {
            LoadFromBytes(file.readAll());
        } else {
            FLines.clear();
        }
        FModified = false;
    }
}

// CRLF must be replaced before a lone CR. The other order would turn each CRLF into two breaks and
// add a blank line after every line. Text ending in a break splits into a final empty element, and
// only that one is dropped: "a\n\n" becomes ["a", ""], and ToBytes writes that back as the same
// bytes.
void TMemIniFile::LoadFromBytes(const QByteArray& Bytes) {
    QString text = DecodeText8(Bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    FLines = text.split(QLatin1Char('\n'));
    if (!FLines.isEmpty() && FLines.last().isEmpty()) {
        FLines.removeLast();
    }
    FModified = false;
}

QByteArray TMemIniFile::ToBytes() const {
    QString text;
    for (const QString& line : FLines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return EncodeText8(text);
}

// Equal lists leave FModified alone, so Clear on an already empty file causes no write.
void TMemIniFile::SetStrings(const QStringList& Lines) {
    if (Lines != FLines) {
        FLines = Lines;
        FModified = true;
    }
}

void TMemIniFile::Clear() { SetStrings(QStringList()); }

// Needs "=" after at least one character of the trimmed line, so "=x" is no key; headers and
// comments are never keys even when they hold "=". For example, " Width = 10 " gives "Width".
QString TMemIniFile::KeyOf(const QString& Line, bool* IsKey) {
    const QString t = Line.trimmed();
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    const bool key = eq > 0 && !IsComment(t) && HeaderName(t).isNull();
    if (IsKey) {
        *IsKey = key;
    }
    return key ? t.left(eq).trimmed() : QString();
}

// Meant for lines KeyOf accepts: takes everything after the first "=", trimmed, then drops one
// pair of matching outer quotes. "Name = 'a b'" gives "a b"; a lone quote stays because the value
// is shorter than 2.
QString TMemIniFile::ValueOf(const QString& Line) {
    QString v = Line.mid(Line.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (v.size() >= 2 && ((v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'))) ||
                          (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\''))))) {
        v = v.mid(1, v.size() - 2);
    }
    return v;
}

// The first header matching the trimmed name, without regard to case, wins; a later header of the
// same name is never reached by any lookup.
int TMemIniFile::FindSection(const QString& Section) const {
    for (int i = 0; i < FLines.size(); ++i) {
        const QString name = HeaderName(FLines[i]);
        if (!name.isNull() && name.compare(Section.trimmed(), Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

// Returns the index of the next header, or the line count for the last section; comment and blank
// lines inside count as part of the section.
int TMemIniFile::SectionEnd(int Header) const {
    int i = Header + 1;
    while (i < FLines.size() && HeaderName(FLines[i]).isNull()) {
        ++i;
    }
    return i;
}

// A negative Header means no section, which lets callers write FindKey(FindSection(...)). Only the
// first matching key line of the section is found.
int TMemIniFile::FindKey(int Header, const QString& Ident) const {
    if (Header < 0) {
        return -1;
    }
    const int end = SectionEnd(Header);
    for (int i = Header + 1; i < end; ++i) {
        bool isKey = false;
        const QString key = KeyOf(FLines[i], &isKey);
        if (isKey && key.compare(Ident.trimmed(), Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

QString TMemIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default) const {
    const int line = FindKey(FindSection(Section), Ident);
    return line < 0 ? Default : ValueOf(FLines[line]);
}

void TMemIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value) {
    int header = FindSection(Section);
    // A missing section is appended at the end of the file, with this key as its only line.
    if (header < 0) {
        FLines.append(QLatin1Char('[') + Section.trimmed() + QLatin1Char(']'));
        FLines.append(Ident.trimmed() + QLatin1Char('=') + Value);
        FModified = true;
        return;
    }
    const int line = FindKey(header, Ident);
    if (line >= 0) {
        // Writing the value already present leaves the file unmodified.
        if (ValueOf(FLines[line]) != Value) {
            FLines[line] = KeyOf(FLines[line]) + QLatin1Char('=') + Value;  // the key as the file spells it
            FModified = true;
        }
        return;
    }
    // New key: after the section's last non-blank line.
    int insertAt = SectionEnd(header);
    // Example: lines [A], x=1, blank, [B] give SectionEnd 3, and the blank moves insertAt to 2.
    // The new key then follows x=1, and the blank still separates it from [B]. The header + 1
    // bound keeps a key from going above its header.
    while (insertAt > header + 1 && FLines[insertAt - 1].trimmed().isEmpty()) {
        --insertAt;
    }
    FLines.insert(insertAt, Ident.trimmed() + QLatin1Char('=') + Value);
    FModified = true;
}

std::int64_t TMemIniFile::ReadInteger(const QString& Section, const QString& Ident, std::int64_t Default) const {
    std::int64_t v = 0;
    return TryStrToInt(ReadString(Section, Ident, QString()), v) ? v : Default;
}

void TMemIniFile::WriteInteger(const QString& Section, const QString& Ident, std::int64_t Value) {
    WriteString(Section, Ident, QString::number(Value));
}

bool TMemIniFile::ReadBool(const QString& Section, const QString& Ident, bool Default) const {
    // Default passes through ReadInteger as 1 or 0, so a missing or non-integer value yields
    // Default, and any non-zero integer, such as "-1", reads as true.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TMemIniFile::WriteBool(const QString& Section, const QString& Ident, bool Value) {
    WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TMemIniFile::ReadFloat(const QString& Section, const QString& Ident, double Default) const {
    double v = 0;
    return TryStrToFloat(ReadString(Section, Ident, QString()), v) ? v : Default;
}

void TMemIniFile::WriteFloat(const QString& Section, const QString& Ident, double Value) {
    WriteString(Section, Ident, FloatToStr(Value));
}

bool TMemIniFile::SectionExists(const QString& Section) const { return FindSection(Section) >= 0; }

bool TMemIniFile::ValueExists(const QString& Section, const QString& Ident) const {
    return FindKey(FindSection(Section), Ident) >= 0;
}

QStringList TMemIniFile::ReadSection(const QString& Section) const {
    QStringList keys;
    const int header = FindSection(Section);
    if (header >= 0) {
        const int end = SectionEnd(header);
        for (int i = header + 1; i < end; ++i) {
            bool isKey = false;
            const QString key = KeyOf(FLines[i], &isKey);
            if (isKey) {
                keys.append(key);
            }
        }
    }
    return keys;
}

QStringList TMemIniFile::ReadSections() const {
    QStringList names;
    for (const QString& line : FLines) {
        const QString name = HeaderName(line);
        if (!name.isNull()) {
            names.append(name);
        }
    }
    return names;
}

// Each value is looked up again by key, so a key that appears twice in the section gives the first
// line's value both times.
QStringList TMemIniFile::ReadSectionValues(const QString& Section) const {
    QStringList values;
    for (const QString& key : ReadSection(Section)) {
        values.append(key + QLatin1Char('=') + ReadString(Section, key, QString()));
    }
    return values;
}

// Removes the header and every line up to the next header, comments and blanks included, but only
// for the first section of that name.
void TMemIniFile::EraseSection(const QString& Section) {
    const int header = FindSection(Section);
    if (header >= 0) {
        const int end = SectionEnd(header);
        FLines.remove(header, end - header);
        FModified = true;
    }
}

void TMemIniFile::DeleteKey(const QString& Section, const QString& Ident) {
    const int line = FindKey(FindSection(Section), Ident);
    if (line >= 0) {
        FLines.removeAt(line);
        FModified = true;
    }
}

// When the write throws, FModified stays set, so a later call tries again.
void TMemIniFile::UpdateFile() {
    if (!FModified) {
        return;
    }
    WriteBytesAtomically(ToBytes());
    FModified = false;
}

// QSaveFile replaces FFileName only on commit, so a failed open, a short write or a failed commit
// each throw and leave the old file as it was.
void TMemIniFile::WriteBytesAtomically(const QByteArray& Bytes) {
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(Bytes) != Bytes.size() || !file.commit()) {
        throw EIniFileException(QStringLiteral("Unable to write to %1").arg(FFileName));
    }
}
