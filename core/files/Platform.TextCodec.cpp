#include "Platform.TextCodec.h"

#include <QStringDecoder>
#include <mutex>

namespace {
std::mutex gMutex;
QString gLanguage = QStringLiteral("en");

bool IsAscii(const QString& Text) {
    for (QChar c : Text) {
        if (c.unicode() > 0x7F) {
            return false;
        }
    }
    return true;
}
// A broken UTF-16 or UTF-32 file may hold halves of surrogate pairs; they become U+FFFD like any
// other undecodable sequence, so that the text read is written back as it was read.
void ReplaceLoneSurrogates(QString& Text) {
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (Text[i].isHighSurrogate() && i + 1 < Text.size() && Text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (Text[i].isSurrogate()) {
            Text[i] = QChar::ReplacementCharacter;
        }
    }
}
}  // namespace

QString LegacyCodePageForLanguage(const QString& LanguageCode) {
    const QString code = LanguageCode.toLower();
    if (code == u"pl" || code == u"cz" || code == u"hu" || code == u"ro") {
        return QStringLiteral("windows-1250");
    }
    if (code == u"ru" || code == u"bg" || code == u"ua") {
        return QStringLiteral("windows-1251");
    }
    if (code == u"gr") {
        return QStringLiteral("windows-1253");
    }
    if (code == u"tr") {
        return QStringLiteral("windows-1254");
    }
    if (code == u"lt") {
        return QStringLiteral("windows-1257");
    }
    if (code == u"th") {
        return QStringLiteral("windows-874");
    }
    return QStringLiteral("windows-1252");
}

void SetLegacyTextLanguage(const QString& LanguageCode) {
    std::lock_guard<std::mutex> lock(gMutex);
    gLanguage = LanguageCode;
}

QString LegacyTextLanguage() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gLanguage;
}

QString DecodeText8(const QByteArray& Bytes) {
    if (auto bom = QStringConverter::encodingForData(Bytes)) {
        QStringDecoder decoder(*bom, QStringConverter::Flag::ConvertInitialBom);
        QString text = decoder(Bytes);
        // Marks after the first (a file marked again by another editor) are marks too, not text:
        // text read never begins with one, so the mark the writer puts before it reads back alone.
        qsizetype marks = 0;
        while (marks < text.size() && text[marks] == QChar(0xFEFF)) {
            ++marks;
        }
        text.remove(0, marks);
        ReplaceLoneSurrogates(text);
        return text;
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(Bytes);
    if (!utf8.hasError()) {
        return text;
    }
    QStringDecoder legacy(LegacyCodePageForLanguage(LegacyTextLanguage()).toLatin1().constData());
    if (!legacy.isValid()) {
        return QString::fromLatin1(Bytes);
    }
    return legacy(Bytes);
}

QByteArray EncodeText8(const QString& Text) {
    if (IsAscii(Text)) {
        return Text.toLatin1();
    }
    return QByteArray("\xEF\xBB\xBF", 3) + Text.toUtf8();
}
