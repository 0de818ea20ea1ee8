#pragma once
// 8-bit text files written by the Windows program (settings files, trouble-code lists, INI files)
// and by ours. Reading honours a byte-order mark (a run of them at the start is all marks: text
// read never begins with U+FEFF); without one, valid UTF-8 is read as UTF-8 and anything else in
// the Windows code page of the interface language. Writing keeps pure ASCII as it is and writes
// anything else as UTF-8 with a byte-order mark, so text read is written back without loss.
// Safe from any thread.

#include <QByteArray>
#include <QString>

// The ICU name of the Windows code page that goes with an interface language code ("pl" ->
// "windows-1250"); "windows-1252" for languages without one of their own.
QString LegacyCodePageForLanguage(const QString& LanguageCode);
// The interface language whose code page decodes legacy text from now on (default "en").
void SetLegacyTextLanguage(const QString& LanguageCode);
QString LegacyTextLanguage();

QString DecodeText8(const QByteArray& Bytes);
QByteArray EncodeText8(const QString& Text);
