/*
 * Writes the files tests need. createFile is the base: it creates missing folders, replaces the
 * contents and can set permissions. The desktop-entry helpers build an entry's text and write it
 * through createFile, into the user applications folder or a folder given.
 */
#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace TestFiles {

QString createFile(const QString &path, const QByteArray &contents, QFile::Permissions permissions)
{
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    QFile file(info.absoluteFilePath());
    // Failing to open the file or a short write gives an empty path; so does a failed permission
    // change.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size())
        return QString();
    file.close();
    // Empty permissions (the default) leave whatever the file got on creation.
    if (permissions && !file.setPermissions(permissions))
        return QString();
    return info.absoluteFilePath();
}

bool setModified(const QString &path, const QDateTime &time)
{
    QFile file(path);
    // Only an open file can have its time set, so it is opened read-write first.
    return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
}

QString applicationsDir()
{
    // GenericDataLocation follows XDG_DATA_HOME on Linux.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                        QStringLiteral("/applications");
    QDir().mkpath(dir);
    return dir;
}

QByteArray desktopEntryText(const QString &name, const QStringList &lines)
{
    const QStringList all =
        QStringList{QStringLiteral("[Desktop Entry]"), QStringLiteral("Type=Application"), "Name=" + name} +
        lines;
    // For name Pad and lines {"Exec=true"}, this gives "[Desktop
    // Entry]\nType=Application\nName=Pad\nExec=true\n", with a newline after the last line.
    return (all.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

QString writeRawDesktopEntry(const QString &fileName, const QByteArray &contents, const QString &folder)
{
    const QString dir = folder.isEmpty() ? applicationsDir() : folder;
    return createFile(dir + QLatin1Char('/') + fileName, contents);
}

QString writeDesktopEntry(const QString &fileName, const QString &name, const QStringList &extraLines,
                          const QString &folder, const QString &exec)
{
    // Exec comes right after Name and before the extra lines.
    return writeRawDesktopEntry(fileName, desktopEntryText(name, QStringList{"Exec=" + exec} + extraLines),
                                folder);
}

} // namespace TestFiles
