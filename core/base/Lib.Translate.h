#pragma once
// Text translation as every unit calls it. The translation set-up installs the real translator;
// until then texts come back unchanged. Safe from any thread.

#include <QString>
#include <functional>

// The interface catalogue's translation of MsgId.
QString Translate(const QString& MsgId);
// The same for a UTF-8 literal.
inline QString Translate(const char* MsgId) {
    return Translate(QString::fromUtf8(MsgId));
}
// The translation of MsgId in the catalogue Domain.
QString TranslateDomain(const QString& Domain, const QString& MsgId);

// Domain empty means the default (interface) catalogue. An empty function restores the identity.
using TTranslator = std::function<QString(const QString& Domain, const QString& MsgId)>;
void SetTranslator(TTranslator Translator);
