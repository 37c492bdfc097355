#include "itemdatabase.h"

#include "installedapps.h"
#include "registrykey.h"
#include "specialfolders.h"
#include "sqlitehandle.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>

namespace {

const QString UninstallKey =
    QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
const QString AppPathsKey =
    QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths");

// The program test of the folder walk (every part case-sensitive).
bool isProgram(const QString &path)
{
    return path.endsWith(QLatin1String(".exe")) && !path.endsWith(QLatin1String("setup.exe"));
}

bool isInstallerName(const QString &fileName)
{
    return fileName.contains(QLatin1String("unins")) || fileName.contains(QLatin1String("setup"));
}

} // namespace

void ItemDatabase::ScanAll()
{
    // Every source first, with pending events run between them, then everything
    // found is stored in one go, in the order found.
    scanning = true;
    QList<APPBLOCK> found;
    ScanUninstall(found);
    QCoreApplication::processEvents();
    const QList<InstalledApps::App> apps = InstalledApps::list();
    for (const InstalledApps::App &app : apps)
        found.append({app.desktopFile, app.name, QString(), {}, {}, {}, {}});
    QCoreApplication::processEvents();
    for (int folder : {2, 0, 16, 11, 7}) {
        ScanSpecialFolder(folder, found);
        QCoreApplication::processEvents();
    }
    ScanAppPaths(found);
    scanning = false;
    storeApps(apps, found);
}

void ItemDatabase::followInstalledApps()
{
    // A scan under way has listed them before this notice: after it, again.
    if (scanning) {
        appsSettle.start(300);
        return;
    }
    const QList<InstalledApps::App> apps = InstalledApps::list();
    QList<APPBLOCK> found;
    for (const InstalledApps::App &app : apps)
        found.append({app.desktopFile, app.name, QString(), {}, {}, {}, {}});
    storeApps(apps, found);
}

ItemDatabase::Pass ItemDatabase::readPass()
{
    // The stored paths in one map instead of AddItem's scan per record; only a
    // text equals a text.
    Pass pass;
    QSqlQuery query = run(QStringLiteral("SELECT path,rowid from ITEMBOX"));
    while (query.next()) {
        const QString path = query.value(0).toString();
        if (query.value(0).typeId() == QMetaType::QString && !query.isNull(0))
            pass.rowOfPath.insert(path, pass.rowOfPath.contains(path) ? -1 : query.value(1).toLongLong());
    }
    pass.userAliases = readNotes(QStringLiteral("ALIAS"));
    return pass;
}

void ItemDatabase::StoreRecords(const QList<APPBLOCK> &list, const QString &type)
{
    Pass pass = readPass();
    db.transaction();
    storeRecords(list, type, pass);
    db.commit();
    if (pass.changedRows) {
        changed();
        emit notices.itemsChanged();
    }
}

void ItemDatabase::storeRecords(const QList<APPBLOCK> &list, const QString &type, Pass &pass)
{
    QList<APPBLOCK> records;
    QHash<QString, qsizetype> firstFound;
    for (APPBLOCK record : list) {
        record.path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (const qsizetype at = firstFound.value(record.path, -1); at >= 0) {
            records[at] = record;
        } else {
            firstFound.insert(record.path, records.size());
            records.append(record);
        }
    }
    for (const APPBLOCK &record : std::as_const(records)) {
        const QString &path = record.path;
        // A path with half a surrogate pair reaches SQLite changed: the statement
        // looks it up. A path several rows hold is updated by path, as AddItem does.
        const bool valid = path.isValidUtf16();
        const bool known = valid
                               ? pass.rowOfPath.contains(path)
                               : run(QStringLiteral("SELECT rowid from ITEMBOX WHERE path=?"), {path}).next();
        const qint64 rowid = valid ? pass.rowOfPath.value(path, -1) : -1;
        const QVariant where = !known ? QVariant() : rowid == -1 ? QVariant(path) : QVariant(rowid);
        if (!storeFinding(record, type, where, pass.userAliases.contains(rowid), pass.changedRows) || known)
            continue;
        // Under the path as stored, for the records after it (SQLite changes a
        // path that is not valid UTF-16).
        const qint64 inserted = sqlite3_last_insert_rowid(sqliteHandle(db));
        if (valid)
            pass.rowOfPath.insert(path, inserted);
        else if (QSqlQuery stored =
                     run(QStringLiteral("SELECT path FROM ITEMBOX WHERE rowid = ?"), {inserted});
                 stored.next())
            pass.rowOfPath.insert(stored.value(0).toString(), inserted);
    }
}

void ItemDatabase::storeApps(const QList<InstalledApps::App> &apps, const QList<APPBLOCK> &found)
{
    appFinder.setApps(apps);
    Pass pass = readPass();
    pass.entries = readNotes(QStringLiteral("ENTRY"));
    for (const InstalledApps::App &app : apps)
        pass.listed.insert(app.desktopFile);
    // Desktop entries whose items the user deleted: left out while they stay.
    QSet<QString> deleted;
    for (QSqlQuery notes = run(QStringLiteral("SELECT path FROM ITEMNOTE WHERE kind = 'DELETED'"));
         notes.next();)
        deleted.insert(notes.value(0).toString());
    QList<APPBLOCK> records;
    for (const APPBLOCK &record : found) {
        if (!deleted.contains(record.path) || !pass.listed.contains(record.path))
            records.append(record);
    }
    db.transaction();
    followRenamedEntries(apps, pass);
    storeRecords(records, QStringLiteral("APP"), pass);
    noteEntries(apps, pass);
    // Items whose desktop entry went, with their learning; nothing else. A
    // deleted entry that comes again comes back.
    for (const Note &entry : std::as_const(pass.entries)) {
        if (!pass.listed.contains(entry.path)) {
            deleteItem(entry.path);
            deleted.insert(entry.path);
            pass.changedRows = true;
        }
    }
    for (const QString &path : std::as_const(deleted)) {
        if (!pass.listed.contains(path))
            run(QStringLiteral("DELETE FROM ITEMNOTE WHERE kind = 'DELETED' AND path = ?"), {path});
    }
    db.commit();
    if (pass.changedRows) {
        changed();
        emit notices.itemsChanged();
    }
}

void ItemDatabase::followRenamedEntries(const QList<InstalledApps::App> &apps, Pass &pass)
{
    // An entry that an upgrade renamed (a new file, the same command line and
    // name) takes over the item of the old one, which went: its rowid, learning,
    // launch count and alias.
    for (const InstalledApps::App &app : apps) {
        if (pass.rowOfPath.contains(app.desktopFile))
            continue;
        for (auto entry = pass.entries.begin(); entry != pass.entries.end(); ++entry) {
            Note &note = entry.value();
            if (pass.listed.contains(note.path) || note.exec != app.exec || note.name != app.name)
                continue;
            run(QStringLiteral("UPDATE ITEMBOX set path = ? where rowid = ?"),
                {app.desktopFile, entry.key()});
            run(QStringLiteral("UPDATE ITEMNOTE set path = ? where ITEMBOX_ID = ?"),
                {app.desktopFile, entry.key()});
            pass.rowOfPath.remove(note.path);
            pass.rowOfPath.insert(app.desktopFile, entry.key());
            note.path = app.desktopFile;
            pass.changedRows = true;
            break;
        }
    }
}

void ItemDatabase::noteEntries(const QList<InstalledApps::App> &apps, Pass &pass)
{
    // The desktop entry of each item, for the renames to come.
    for (const InstalledApps::App &app : apps) {
        const qint64 rowid = pass.rowOfPath.value(app.desktopFile, -1);
        const Note note = pass.entries.value(rowid);
        if (rowid != -1 && (note.path != app.desktopFile || note.exec != app.exec || note.name != app.name)) {
            run(QStringLiteral(
                    "INSERT OR REPLACE INTO ITEMNOTE (ITEMBOX_ID, kind, path, exec, name) VALUES (?, "
                    "'ENTRY', ?, ?, ?)"),
                {rowid, app.desktopFile, app.exec, app.name});
            pass.changedRows = true;
        }
    }
}

void ItemDatabase::AddTools()
{
    static const char *const systemTools[] = {"calc",     "mspaint", "write", "cmd",    "dxdiag",
                                              "msconfig", "mstsc",   "ping",  "telnet", "notepad"};
    QList<APPBLOCK> tools;
    const auto add = [&tools](const QString &folder, const char *name) {
        const QString tool = QString::fromLatin1(name);
        tools.append(
            {folder + QLatin1Char('\\') + tool + QStringLiteral(".exe"), tool, QString(), {}, {}, {}, {}});
    };
    const QString system = GetSpecialFolder(37);
    if (!system.isEmpty()) {
        for (const char *name : systemTools)
            add(system, name);
    }
    const QString windows = GetSpecialFolder(36);
    if (!windows.isEmpty())
        add(windows, "regedit");
    StoreRecords(tools, QStringLiteral("TOOL"));
}

void ItemDatabase::ScanSpecialFolder(int folder, QList<APPBLOCK> &list)
{
    const QString path = GetSpecialFolder(folder);
    // A folder set to the home folder is the XDG way of saying there is none
    // (xdg-user-dirs writes XDG_DESKTOP_DIR="$HOME/" when ~/Desktop is missing).
    if (path.isEmpty() || scannedFolders.contains(path) ||
        QFileInfo(path).canonicalFilePath() == QFileInfo(QDir::homePath()).canonicalFilePath())
        return;
    scannedFolders.append(path);
    ScanDir(path, list);
}

bool ItemDatabase::ScanDir(const QString &folder, QList<APPBLOCK> &list)
{
    if (!QFileInfo(folder).isDir())
        return false;
    // The walk stays inside the folder: it never follows a link to a folder (a
    // Wine prefix links to /). It looks at WalkEntries entries at most and goes
    // WalkDepth folders deep at most, so an enormous tree (or a bind mount of a
    // folder into itself) ends within a second or so.
    int entriesLeft = WalkEntries;
    WalkDir(folder, list, 0, entriesLeft);
    return true;
}

void ItemDatabase::WalkDir(const QString &folder, QList<APPBLOCK> &list, int depth, int &entriesLeft)
{
    // In the folder listing's order (folders first, then by name), of the entries
    // still allowed.
    QFileInfoList entries;
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::AllDirs | QDir::NoDotAndDotDot);
    while (entriesLeft > 0 && it.hasNext()) {
        it.next();
        entries.append(it.fileInfo());
        --entriesLeft;
    }
    std::sort(entries.begin(), entries.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return a.isDir() != b.isDir() ? a.isDir() : a.fileName() < b.fileName();
    });
    for (const QFileInfo &entry : std::as_const(entries)) {
        QCoreApplication::processEvents();
        if (entry.isDir()) {
            if (!entry.isSymLink() && depth < WalkDepth)
                WalkDir(entry.filePath(), list, depth + 1, entriesLeft);
        } else if (!entry.isSymLink()) {
            // Only regular files: FIFOs, devices and sockets are never items.
            if (entry.isFile() && isProgram(entry.filePath()) && !isInstallerName(entry.fileName()))
                list.append({entry.filePath(), entry.fileName(), QString(), {}, {}, {}, {}});
        } else {
            // A shortcut is listed under its own name without the extension,
            // pointing at its target, when the target is an existing program.
            const QFileInfo target(entry.symLinkTarget());
            if (target.isFile() && isProgram(target.filePath()) && !isInstallerName(target.fileName()))
                list.append({target.filePath(), entry.completeBaseName(), QString(), {}, {}, {}, {}});
        }
    }
}

void ItemDatabase::ScanUninstall(QList<APPBLOCK> &list)
{
    static const QRegularExpression updateName(QStringLiteral("(KB)[A-Za-z0-9]*"));
    const RegistryKey uninstall(UninstallKey);
    for (const QString &sub : uninstall.childGroups()) {
        if (updateName.match(sub).hasMatch())
            continue;
        const RegistryKey key(UninstallKey + QLatin1Char('\\') + sub);
        APPBLOCK record;
        for (const QString &name : key.allKeys()) {
            const QString value = key.value(name).toString();
            if (name.contains(QLatin1String("DisplayName"))) {
                record.alias = value;
            } else if (name.contains(QLatin1String("DisplayIcon"))) {
                // An uninstaller's icon ends the look at this entry.
                const QFileInfo icon(value);
                if (icon.suffix() != QLatin1String("exe") &&
                    icon.fileName().contains(QLatin1String("uninst")))
                    break;
                record.path = value;
            } else if (name.contains(QLatin1String("DisplayVersion"))) {
                record.info = value;
            }
        }
        if (!record.path.isEmpty() && QFileInfo::exists(record.path))
            list.append(record);
    }
}

void ItemDatabase::ScanAppPaths(QList<APPBLOCK> &list)
{
    const RegistryKey appPaths(AppPathsKey);
    for (const QString &sub : appPaths.childGroups()) {
        const RegistryKey key(AppPathsKey + QLatin1Char('\\') + sub);
        for (const QString &name : key.allKeys()) {
            const QString value = key.value(name).toString();
            const QFileInfo file(value);
            if (file.suffix() != QLatin1String("exe") && file.suffix() != QLatin1String("EXE"))
                continue;
            if (file.exists())
                list.append({value, file.baseName(), QString(), {}, {}, {}, {}});
            break;
        }
    }
}

QString ItemDatabase::GetSpecialFolder(int folder)
{
    return SpecialFolders::path(folder);
}
