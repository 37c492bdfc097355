/*
 * Helpers for catalog tests that put the sandbox into a known state, add and read catalog rows,
 * and write registry fixtures. Tests call resetSandbox before each case, then openFresh or
 * openFreshCatalog to open an empty catalog. addItem, launch and search drive ItemDatabase.
 * rowidOf, rows and snapshot query Qt's default SQL connection directly. AsOrdinaryUser drops
 * root's effective uid for the span of its lifetime.
 */
#include "catalogfixture.h"
#include "installedapps.h"

#include "registrykey.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>

#include <QTest>
#include <unistd.h>

#include <algorithm>

namespace CatalogFixture {

const QString UninstallKey =
    QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
const QString AppPathsKey =
    QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths");

void removeCatalogFile()
{
    // With its journal and every copy set aside.
    const QFileInfo file(ItemDatabase::databaseFile());
    // The pattern matches every file whose name begins with the catalog's file name, e.g.
    // data.db-journal and data.db.bad beside data.db; QDir::Files leaves folders alone.
    for (const QString &name : QDir(file.path()).entryList({file.fileName() + QLatin1Char('*')}, QDir::Files))
        QFile::remove(file.path() + QLatin1Char('/') + name);
}

// root is decided once from the effective uid; for an ordinary user the constructor returns at
// once and the destructor does nothing.
AsOrdinaryUser::AsOrdinaryUser() : root(::geteuid() == 0)
{
    if (!root)
        return;
    // Walks upward from the catalog's folder while the path is still inside the sandbox, adding
    // read and enter bits to each folder's current mode, so the dropped user can reach the
    // catalog.
    for (QDir dir(QFileInfo(ItemDatabase::databaseFile()).path());
         dir.absolutePath().startsWith(QDir::cleanPath(TestSandbox::path(QString()))); dir.cdUp()) {
        const QFileInfo folder(dir.absolutePath());
        QFile::setPermissions(folder.filePath(), folder.permissions() | ReadOnlyFolder);
    }
    // Write bits for owner, group and others let the dropped user create files in the temporary
    // folder.
    QFile::setPermissions(QDir::tempPath(),
                          ReadOnlyFolder | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther);
    // Only the effective uid changes, so the real uid stays 0 and the destructor can switch back.
    if (::seteuid(65534) != 0)
        qFatal("cannot act as nobody");
}

AsOrdinaryUser::~AsOrdinaryUser()
{
    // A failed return to root aborts the run instead of leaving later tests without root's rights.
    if (root && ::seteuid(0) != 0)
        qFatal("cannot act as root again");
}

void resetSandbox()
{
    removeCatalogFile();
    QDir(applicationsDir()).removeRecursively();
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/autostart"))
        .removeRecursively();
    QDir desktop(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    // Directory symlinks fall to the else branch and are removed as links, so removeRecursively
    // never deletes what they point to.
    for (const QFileInfo &entry :
         desktop.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
    clearRegistry();
}

void openFresh(ItemDatabase &db)
{
    removeCatalogFile();
    db.OpenCatalog();
}

std::unique_ptr<ItemDatabase> openFreshCatalog()
{
    auto db = std::make_unique<ItemDatabase>();
    openFresh(*db);
    return db;
}

QString itemPath(const QString &fileName)
{
    return TestSandbox::path(QStringLiteral("items/") + fileName);
}

// AddItem receives a copy it may change, and the rowid lookup uses that copy, so it finds the row
// under the path as stored.
QString addItem(ItemDatabase &db, const QString &alias, const QString &path, bool createTarget,
                const QString &type, const QString &info)
{
    if (createTarget)
        createFile(path);
    QString stored = path;
    if (!db.AddItem(stored, alias, type, info))
        return QString();
    return rowidOf(stored);
}

QString addNamedItem(ItemDatabase &db, const QString &alias, bool createTarget)
{
    // E.g. alias "Paint" gives itemPath("Paint.exe"), the sandbox's items/Paint.exe.
    return addItem(db, alias, itemPath(alias + QStringLiteral(".exe")), createTarget);
}

QString rowidOf(const QString &path)
{
    // With no database argument the query runs on the default connection.
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT rowid FROM ITEMBOX WHERE path = ?"));
    query.addBindValue(path);
    if (query.exec() && query.next())
        return query.value(0).toString();
    return QString();
}

// Each pass makes one AddQuick and one AddTop call, so times = 2 yields two of each.
void launch(ItemDatabase &db, const QString &rowid, const QString &text, int times)
{
    for (int i = 0; i < times; ++i) {
        db.AddQuick(rowid, text);
        db.AddTop(rowid);
    }
}

QStringList aliases(const QList<APPBLOCK> &records)
{
    QStringList names;
    for (const APPBLOCK &record : records)
        names.append(record.alias);
    return names;
}

QStringList search(ItemDatabase &db, const QString &text, int maxCount)
{
    QList<APPBLOCK> found;
    db.SearchItems(text, found, maxCount);
    return aliases(found);
}

QStringList rows(const QString &sql)
{
    QStringList result;
    QSqlQuery query;
    query.setForwardOnly(true);
    // A failed query returns one marker row naming the SQL, so a comparison fails and shows which
    // query broke.
    if (!query.exec(sql))
        return {QStringLiteral("<failed: %1>").arg(sql)};
    while (query.next()) {
        QStringList columns;
        for (int i = 0; i < query.record().count(); ++i)
            columns.append(query.value(i).toString());
        // A row of rowid 5, key "ed" and hot 1 becomes "5|ed|1".
        result.append(columns.join(QLatin1Char('|')));
    }
    return result;
}

QStringList snapshot()
{
    // Each query is ordered by its key, so two unchanged catalogs give equal lists.
    return rows(QStringLiteral("SELECT rowid,path,alias,type,info,ind FROM ITEMBOX ORDER BY rowid")) +
           rows(QStringLiteral("SELECT id,key,exec,hot FROM QUICK ORDER BY id")) +
           rows(QStringLiteral("SELECT id,ITEMBOX_ID,topnum FROM TOP ORDER BY id"));
}

bool waitUntilInstalled(const QStringList &files)
{
    // Polls the lambda until it returns true or 15000 ms pass; an empty list passes at the first
    // check.
    return QTest::qWaitFor(
        [&files] {
            QStringList listed;
            for (const InstalledApps::App &app : InstalledApps::list())
                listed.append(app.desktopFile);
            return std::all_of(files.cbegin(), files.cend(),
                               [&listed](const QString &file) { return listed.contains(file); });
        },
        15000);
}

void setRegistryValues(const QString &keyPath, const QList<QPair<QString, QVariant>> &values)
{
    RegistryKey key(keyPath);
    // Values are set in list order, so a repeated name keeps its last value; sync() writes them
    // out before returning.
    for (const auto &[name, value] : values)
        key.setValue(name, value);
    key.sync();
}

void addUninstallEntry(const QString &subkey, const QList<QPair<QString, QVariant>> &values)
{
    setRegistryValues(UninstallKey + QLatin1Char('\\') + subkey, values);
}

void addAppPath(const QString &subkey, const QList<QPair<QString, QVariant>> &values)
{
    setRegistryValues(AppPathsKey + QLatin1Char('\\') + subkey, values);
}

void clearRegistry()
{
    QDir dir(qEnvironmentVariable("TOLVANE_REGISTRY_DIR"));
    // Only *.ini files directly in the folder are removed; subfolders are left as they are.
    for (const QString &file : dir.entryList({QStringLiteral("*.ini")}, QDir::Files))
        dir.remove(file);
}

QStringList badTexts()
{
    // Besides operators, quotes and SQL fragments, the list holds two texts of 66 characters and
    // two of 66 and 100 built by repetition, for long input.
    return {"\"",
            "*",
            "-",
            "^",
            "(",
            ")",
            "OR",
            "NEAR",
            "AND",
            "NOT",
            "a OR b",
            "a NEAR/2 b",
            "\"a\"",
            "a*",
            "-a",
            "^a",
            "a:b",
            "ind:a",
            "(a",
            "a)",
            "'",
            "';",
            "'; DROP TABLE ITEMBOX; --",
            "\" OR 1=1 --",
            "%",
            "_",
            "a%",
            "\\",
            "a\\b",
            "C:\\Windows\\",
            "%s%s%n",
            "NULL",
            "\t",
            "line\nbreak",
            "<b>bold</b>",
            "  ",
            QString::fromUtf8("\xF0\x9F\x98\x80"),
            QString::fromUtf8("a\xF0\x9F\x98\x80"),
            QString(QChar(0xDC00)),
            QString(QChar(0xD83D)) + QStringLiteral("a"),
            QString::fromUtf8("\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA"),
            QString::fromUtf8("\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"),
            QString::fromUtf8("\xE2\x80\x8F"
                              "a"),
            QString::fromUtf8("\xE2\x80\xAE"
                              "abc"),
            QString(66, QLatin1Char('a')),
            QString(66, QLatin1Char('"')),
            QStringLiteral("ab").repeated(33),
            QStringLiteral("ab").repeated(50),
            QString::fromUtf8("caf\xC3\xA9")};
}

} // namespace CatalogFixture
