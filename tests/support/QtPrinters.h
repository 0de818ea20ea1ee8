#pragma once
// Readable Qt values in GoogleTest failure messages. Part of every test's precompiled header.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& Value, std::ostream* Out) {
    *Out << '"' << Value.toStdString() << '"';
}
inline void PrintTo(const QByteArray& Value, std::ostream* Out) {
    *Out << '"' << Value.toStdString() << '"';
}
inline void PrintTo(const QStringList& Value, std::ostream* Out) {
    *Out << '[' << Value.join(QStringLiteral(", ")).toStdString() << ']';
}
