/*
 * Keeps an INI file in memory as a list of sections, each holding its header line and its raw
 * lines, so comments, spacing and untouched lines are written back as they were read. Section 0
 * holds the lines before the first header and has no header. Names match without regard to case: a
 * section index maps folded names to sections, and each section lazily builds a key index over its
 * lines. Writes keep both indexes right and set FModified; UpdateFile writes the whole text only
 * after a change. Where a name appears twice, reads and writes use the first one.
 */
#include "Platform.IniFiles.h"

#include "Platform.FileAccess.h"
#include "Platform.TextCodec.h"

#include <QFileInfo>

namespace {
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

// Names compare without regard to case. Nearly every name is ASCII: folded here without Qt's
// Unicode tables, and without a copy when it has no capital; other names by full case folding.
QString NameKey(const QString& Name) {
    const QString t = Name.trimmed();
    // UTF-16 units read directly; surrogate halves are >= 0x80, so names outside the BMP also take
    // the full folding path.
    const auto* p = reinterpret_cast<const char16_t*>(t.constData());
    const qsizetype n = t.size();
    qsizetype firstCapital = -1;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] >= 0x80) {
            return t.toCaseFolded();
        }
        if (firstCapital < 0 && p[i] >= u'A' && p[i] <= u'Z') {
            firstCapital = i;
        }
    }
    if (firstCapital < 0) {
        return t;
    }
    // Writing through data() detaches the copy, so t is left unchanged. Example: "gasMain" is
    // copied and lowered from index 3 on, giving "gasmain".
    QString folded = t;
    char16_t* q = reinterpret_cast<char16_t*>(folded.data());
    for (qsizetype i = firstCapital; i < n; ++i) {
        if (q[i] >= u'A' && q[i] <= u'Z') {
            q[i] = static_cast<char16_t>(q[i] + (u'a' - u'A'));
        }
    }
    return folded;
}
}  // namespace

// Parse of an empty list first gives one empty section 0, so an empty or absent file name still
// yields a usable file. A file that exists but can't be read raises here, whereas Rename falls
// back to empty content.
TMemIniFile::TMemIniFile(const QString& FileName) : FFileName(FileName) {
    Parse(QStringList());
    if (!FileName.isEmpty() && QFileInfo::exists(FileName)) {
        QByteArray bytes;
        QString error;
        if (!ReadRegularFile(FileName, KMaxTextFileSize, bytes, error)) {
            throw EIniFileException(QStringLiteral("Unable to read %1: %2").arg(FileName, error));
        }
        LoadFromBytes(bytes);
    }
}

// Without Reload the content is kept and goes to the new name at the next UpdateFile, but only if
// it has been modified.
void TMemIniFile::Rename(const QString& FileName, bool Reload) {
    FFileName = FileName;
    if (Reload) {
        QByteArray bytes;
        QString error;
        if (ReadRegularFile(FileName, KMaxTextFileSize, bytes, error)) {
            LoadFromBytes(bytes);
        } else {
            Parse(QStringList());
        }
        FModified = false;
    }
}

// Each header line opens a new section and keeps its own text as Header; every other line, blank
// or comment, goes to the current section.
void TMemIniFile::Parse(const QStringList& Lines) {
    FSections.clear();
    FSections.emplace_back();
    FLastLineCut = false;
    for (const QString& line : Lines) {
        if (!HeaderName(line).isNull()) {
            FSections.emplace_back();
            FSections.back().Header = line;
        } else {
            FSections.back().Lines.append(line);
        }
    }
    IndexSections();
}

// Section 0 is never indexed, and a repeated name keeps its first section. FLastSection is cleared
// because section numbers may have shifted.
void TMemIniFile::IndexSections() {
    FSectionIndex.clear();
    FLastSection = -1;
    for (int i = 1; i < static_cast<int>(FSections.size()); ++i) {
        const QString name = NameKey(HeaderName(FSections[i].Header));
        if (!FSectionIndex.contains(name)) {
            FSectionIndex.insert(name, i);
        }
    }
}

void TMemIniFile::LoadFromBytes(const QByteArray& Bytes) {
    QString text = DecodeText8(Bytes);
    // CRLF is replaced before lone CR, so "a\r\nb" becomes "a\nb" rather than gaining a blank
    // line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // Drops the empty piece after a final newline, so "a\n" gives one line.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    Parse(lines);
    // Set after Parse, which resets it. It records text that has no final newline.
    FLastLineCut = !text.isEmpty() && !text.endsWith(QLatin1Char('\n'));
    FModified = false;
}

QStringList TMemIniFile::GetStrings() const {
    QStringList lines;
    for (const TSection& section : FSections) {
        if (!section.Header.isNull()) {
            lines.append(section.Header);
        }
        lines.append(section.Lines);
    }
    return lines;
}

// Each line counts its length plus 2 for CRLF. Section 0's null header adds nothing. Example:
// "[A]" and "x=1" give 10 bytes.
QByteArray TMemIniFile::ToBytes() const {
    // ASCII content (the rule) goes byte for byte into one buffer of the final size.
    qsizetype size = 0;
    for (const TSection& section : FSections) {
        size += section.Header.isNull() ? 0 : section.Header.size() + 2;
        for (const QString& line : section.Lines) {
            size += line.size() + 2;
        }
    }
    QByteArray bytes(size, Qt::Uninitialized);
    char* out = bytes.data();
    // The OR of all units stays below 0x80 exactly when every unit is ASCII. Only then is the
    // byte-for-byte buffer correct; otherwise the text is rebuilt and encoded by EncodeText8.
    char16_t seen = 0;
    const auto put = [&out, &seen](const QString& Line) {
        const auto* p = reinterpret_cast<const char16_t*>(Line.constData());
        for (qsizetype i = 0, n = Line.size(); i < n; ++i) {
            seen |= p[i];
            out[i] = static_cast<char>(p[i]);
        }
        out += Line.size();
        *out++ = '\r';
        *out++ = '\n';
    };
    for (const TSection& section : FSections) {
        if (!section.Header.isNull()) {
            put(section.Header);
        }
        for (const QString& line : section.Lines) {
            put(line);
        }
    }
    if (seen < 0x80) {
        return bytes;
    }
    QString text;
    text.reserve(size);
    const auto add = [&text](const QString& Line) {
        text += Line;
        text += QStringLiteral("\r\n");
    };
    for (const TSection& section : FSections) {
        if (!section.Header.isNull()) {
            add(section.Header);
        }
        for (const QString& line : section.Lines) {
            add(line);
        }
    }
    return EncodeText8(text);
}

// An identical list changes nothing and leaves FModified as it was.
void TMemIniFile::SetStrings(const QStringList& Lines) {
    if (Lines != GetStrings()) {
        Parse(Lines);
        FModified = true;
    }
}

// Clearing an already empty file does not mark it modified.
void TMemIniFile::Clear() {
    SetStrings(QStringList());
}

// A line is a key only with '=' after at least one character, and only when it is not a comment or
// a header. "a = b" gives "a"; "=b" is not a key.
QString TMemIniFile::KeyOf(const QString& Line, bool* IsKey) {
    const QString t = Line.trimmed();
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    const bool key = eq > 0 && !IsComment(t) && HeaderName(t).isNull();
    if (IsKey) {
        *IsKey = key;
    }
    return key ? t.left(eq).trimmed() : QString();
}

// One pair of matching outer quotes is removed after trimming. Example: a value written as "" x ""
// reads back as " x ".
QString TMemIniFile::ValueOf(const QString& Line) {
    QString v = Line.mid(Line.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (v.size() >= 2 && ((v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'))) ||
                          (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\''))))) {
        v = v.mid(1, v.size() - 2);
    }
    return v;
}

// The cache compares the exact spelling, so "Main" followed by "main" folds again. A miss is not
// cached.
int TMemIniFile::FindSection(const QString& Section) const {
    // Callers go through a section's keys one after the other: the name as last given is
    // remembered, so only a change of section folds and hashes.
    if (FLastSection >= 0 && Section == FLastSectionName) {
        return FLastSection;
    }
    const int s = FSectionIndex.value(NameKey(Section), -1);
    if (s >= 0) {
        FLastSectionName = Section;
        FLastSection = s;
    }
    return s;
}

int TMemIniFile::FindKey(int Section, const QString& Ident) const {
    return FindFoldedKey(Section, NameKey(Ident));
}

// Key must already be folded. Section -1, for a missing section, gives -1. The index is built on
// first use, even through const, and a repeated key keeps its first line.
int TMemIniFile::FindFoldedKey(int Section, const QString& Key) const {
    if (Section < 0) {
        return -1;
    }
    const TSection& section = FSections[Section];
    if (!section.KeysValid) {
        section.Keys.clear();
        for (int i = 0; i < section.Lines.size(); ++i) {
            bool isKey = false;
            const QString key = NameKey(KeyOf(section.Lines[i], &isKey));
            if (isKey && !section.Keys.contains(key)) {
                section.Keys.insert(key, i);
            }
        }
        section.KeysValid = true;
    }
    return section.Keys.value(Key, -1);
}

// A missing section or key gives Default.
QString TMemIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default) const {
    const int s = FindSection(Section);
    const int line = FindKey(s, Ident);
    return line < 0 ? Default : ValueOf(FSections[s].Lines[line]);
}

// Values with outer spaces, or that already look quoted, are wrapped in double quotes so that
// ValueOf's trim and unquote give them back. Example: " a" becomes "" a"", which reads back as "
// a".
QString TMemIniFile::QuotedValue(const QString& Value) {
    if (Value.isEmpty()) {
        return Value;
    }
    const QChar first = Value.front();
    const QChar last = Value.back();
    const bool quoted =
        Value.size() >= 2 && first == last && (first == QLatin1Char('"') || first == QLatin1Char('\''));
    if (!quoted && !first.isSpace() && !last.isSpace()) {
        return Value;
    }
    return QLatin1Char('"') + Value + QLatin1Char('"');
}

void TMemIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value) {
    // A new section is appended at the end with its key and is entered in the section index. The
    // FindSection cache is left as it was because misses were never cached.
    int s = FindSection(Section);
    if (s < 0) {
        TSection& added = FSections.emplace_back();
        added.Header = QLatin1Char('[') + Section.trimmed() + QLatin1Char(']');
        added.Lines.append(Ident.trimmed() + QLatin1Char('=') + Value);
        s = static_cast<int>(FSections.size()) - 1;
        FSectionIndex.insert(NameKey(Section), s);
        FModified = true;
        return;
    }
    TSection& section = FSections[s];
    const QString key = NameKey(Ident);
    const int line = FindFoldedKey(s, key);
    if (line >= 0) {
        if (ValueOf(section.Lines[line]) != Value) {
            // The key as the file spells it.
            section.Lines[line] = KeyOf(section.Lines[line]) + QLatin1Char('=') + Value;
            FModified = true;
        }
        return;
    }
    // New key: after the section's last non-blank line. Only blank lines move, so the key index
    // stays right.
    int insertAt = section.Lines.size();
    while (insertAt > 0 && section.Lines[insertAt - 1].trimmed().isEmpty()) {
        --insertAt;
    }
    section.Lines.insert(insertAt, Ident.trimmed() + QLatin1Char('=') + Value);
    section.Keys.insert(key, insertAt);
    FModified = true;
}

std::int64_t TMemIniFile::ReadInteger(const QString& Section, const QString& Ident,
                                      std::int64_t Default) const {
    // A missing key reads as an empty string, which fails TryStrToInt and so gives Default, as
    // does any non-numeric text.
    std::int64_t v = 0;
    return TryStrToInt(ReadString(Section, Ident, QString()), v) ? v : Default;
}

void TMemIniFile::WriteInteger(const QString& Section, const QString& Ident, std::int64_t Value) {
    WriteString(Section, Ident, QString::number(Value));
}

bool TMemIniFile::ReadBool(const QString& Section, const QString& Ident, bool Default) const {
    // Any non-zero integer reads as true.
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

bool TMemIniFile::SectionExists(const QString& Section) const {
    return FindSection(Section) >= 0;
}

bool TMemIniFile::ValueExists(const QString& Section, const QString& Ident) const {
    return FindKey(FindSection(Section), Ident) >= 0;
}

// Keys in file order, as the file spells them, including any repeated key.
QStringList TMemIniFile::ReadSection(const QString& Section) const {
    QStringList keys;
    const int s = FindSection(Section);
    if (s >= 0) {
        for (const QString& line : FSections[s].Lines) {
            bool isKey = false;
            const QString key = KeyOf(line, &isKey);
            if (isKey) {
                keys.append(key);
            }
        }
    }
    return keys;
}

QStringList TMemIniFile::ReadSections() const {
    QStringList names;
    // Starts at 1 because section 0 has no header. Repeated sections are all listed.
    for (std::size_t i = 1; i < FSections.size(); ++i) {
        names.append(HeaderName(FSections[i].Header));
    }
    return names;
}

// A repeated key is listed twice, both times with its first line's value, since ReadString finds
// the first match.
QStringList TMemIniFile::ReadSectionValues(const QString& Section) const {
    QStringList values;
    for (const QString& key : ReadSection(Section)) {
        values.append(key + QLatin1Char('=') + ReadString(Section, key, QString()));
    }
    return values;
}

// Only the first of any repeated sections is erased. Reindexing is needed because the later
// sections shift down.
void TMemIniFile::EraseSection(const QString& Section) {
    const int s = FindSection(Section);
    if (s >= 0) {
        FSections.erase(FSections.begin() + s);
        IndexSections();
        FModified = true;
    }
}

void TMemIniFile::DeleteKey(const QString& Section, const QString& Ident) {
    const int s = FindSection(Section);
    const int line = FindKey(s, Ident);
    if (line >= 0) {
        FSections[s].Lines.removeAt(line);
        // Later lines shift up, so the key index must be rebuilt.
        FSections[s].KeysValid = false;
        FModified = true;
    }
}

void TMemIniFile::UpdateFile() {
    if (!FModified) {
        return;
    }
    // If the write throws, FModified stays set, so a later UpdateFile tries again.
    WriteBytesAtomically(ToBytes());
    FModified = false;
}

void TMemIniFile::WriteBytesAtomically(const QByteArray& Bytes) {
    QString error;
    if (!WriteFileAtomically(FFileName, Bytes, error)) {
        throw EIniFileException(error);
    }
}
