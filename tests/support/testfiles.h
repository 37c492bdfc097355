#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

// Files and desktop entries that tests write, inside the test sandbox (see
// testmain.h); a path given to these helpers names a place in it.
namespace TestFiles {

// Creates (or replaces) the file at `path` and its folders with these contents,
// and with `permissions` when given. Returns its absolute path, or an empty text
// when it cannot be written.
QString createFile(const QString &path, const QByteArray &contents = "x",
                   QFile::Permissions permissions = QFile::Permissions());
// Sets the file's modified time; false when it cannot.
bool setModified(const QString &path, const QDateTime &time);

// $XDG_DATA_HOME/applications (created).
QString applicationsDir();
// The text of an application desktop entry: its group, Type=Application, Name=name
// and then the lines.
QByteArray desktopEntryText(const QString &name, const QStringList &lines);
// Writes an application desktop entry `fileName` into `folder` (default:
// applicationsDir()) with Name=name, Exec=exec and the extra lines; returns its path.
QString writeDesktopEntry(const QString &fileName, const QString &name,
                          const QStringList &extraLines = QStringList(), const QString &folder = QString(),
                          const QString &exec = QStringLiteral("true"));
// Writes a desktop entry file with exactly these contents; returns its path.
QString writeRawDesktopEntry(const QString &fileName, const QByteArray &contents,
                             const QString &folder = QString());

} // namespace TestFiles
