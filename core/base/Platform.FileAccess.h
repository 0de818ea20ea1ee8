#pragma once
// Opening the files the user names, and replacing files atomically. Every loader reads through
// OpenRegularFile or ReadRegularFile: only a regular file is opened (a FIFO, a device such as
// /dev/zero or a folder is refused at once, never waited on or read until memory runs out), and
// only one of at most the size its kind can hold. Any thread; no shared state.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>

// The largest settings file, INI file, code list, catalogue or oscilloscope file a loader takes:
// real ones are a few hundred kilobytes at most.
inline constexpr qint64 KMaxTextFileSize = qint64(4) << 20;

// Opens Path read-only when it is a regular file of at most MaxSize bytes; otherwise File stays
// closed and Error says why (the size named when the file is too large). The open itself never
// blocks (a FIFO without a writer is refused, not waited on).
bool OpenRegularFile(QFile& File, const QString& Path, qint64 MaxSize, QString& Error);

// The whole of Path under the rules of OpenRegularFile; a file that grows past MaxSize while it is
// read is refused too.
bool ReadRegularFile(const QString& Path, qint64 MaxSize, QByteArray& Bytes, QString& Error);

// The temporary file a save of Path writes before it renames it over Path: in the same folder
// (the rename stays atomic), named after Path plus ".orvex-tmp"; a name that would pass the
// folder's limit (NAME_MAX bytes) is cut and given a digest of the whole name, so it fits and
// stays apart from the temporary names of other targets.
QString AtomicSaveTemporaryName(const QString& Path);

// Replaces Path with Bytes: written to the temporary file (a leftover of an interrupted save of
// that name is removed first), synced, renamed over Path, then the folder is synced so the rename
// survives a power cut. An existing Path keeps its permissions and is never read; a read-only one
// is refused; a symbolic link is followed. On failure Path is unchanged, the temporary file is
// gone, and Error says why.
bool WriteFileAtomically(const QString& Path, const QByteArray& Bytes, QString& Error);

// Writes the next piece of a file being replaced; false once a write failed (later pieces are not
// written, and the save fails with that write's reason).
using TFileWriter = std::function<bool(const char* Data, qsizetype Size)>;

// As above, for content too large to hold whole: Produce writes it piece by piece through the
// writer it is handed. An exception from Produce passes on, with Path unchanged and the temporary
// file gone.
bool WriteFileAtomically(const QString& Path, const std::function<void(const TFileWriter& Write)>& Produce,
                         QString& Error);
