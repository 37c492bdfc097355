#pragma once

#include "appblock.h"
#include "appfinder.h"
#include "catalogsaver.h"
#include "installedapps.h"
#include "searchrows.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

#include <functional>
#include <memory>

// The catalog store: an in-memory SQLite database with a full-text index, loaded
// whole from data.db at start and written whole back within a second or two of
// every change, and when the store is destroyed. Holds the queries, the learning
// records and application discovery, and follows the installed applications.
class ItemDatabase
{
public:
    ItemDatabase();
    ~ItemDatabase();
    ItemDatabase(const ItemDatabase &) = delete;
    ItemDatabase &operator=(const ItemDatabase &) = delete;

    // Store and persistence.
    void OpenCatalog();
    bool CopyDatabase(QSqlDatabase &connection, const QString &file, bool save);
    bool CreateTables(const QString &databaseName);
    QString GetItemCount();
    // Full path of the catalog file.
    static QString databaseFile();
    // Writes what has changed now, after a save under way (a session manager's
    // save). True when the file holds every change.
    bool SaveNow();
    // How long after a change the catalog is written: a second; tests and
    // benchmarks take less. And how often a save that failed, or a data.db
    // that could not be read, is tried again: every five seconds.
    void SetSaveDelay(int ms, int retryMs = 5000);
    // What the store tells the windows by itself.
    CatalogNotices notices;

    // Queries and learning.
    void SearchItems(const QString &text, QList<APPBLOCK> &list, int maxCount);
    bool GetTopItems(QList<APPBLOCK> &list);
    bool AddQuick(const QString &rowid, const QString &text);
    bool AddTop(const QString &rowid);
    bool UpdateAlias(const APPBLOCK &item);
    bool AddItem(QString &path, const QString &alias, const QString &type, const QString &info);
    bool DeleteItem(const QString &path);
    // The application manager's changes, in its order: a record with an empty
    // alias deletes the item of its path, any other adds or renames it (AddItem).
    void ApplyChanges(const QList<APPBLOCK> &changes);
    void GetAllItems(QList<APPBLOCK> &list);
    static QString SpaceText(const QString &text);

    // Application discovery.
    void ScanAll();
    void AddTools();
    void ScanSpecialFolder(int folder, QList<APPBLOCK> &list);
    bool ScanDir(const QString &folder, QList<APPBLOCK> &list);
    void ScanUninstall(QList<APPBLOCK> &list);
    void ScanAppPaths(QList<APPBLOCK> &list);
    QString GetSpecialFolder(int folder);

private:
    void SaveAndClose();
    // Saves the open store when the process ends through exit().
    static void saveAtExit();
    // data.db could not be read for a passing reason: the catalog runs in
    // memory, writes nothing to it, and notes what the user does (heldChanges),
    // to do it again on the file's catalog once that can be read.
    void holdFile(const QString &file, const QString &error, bool readSome);
    // Tries to read the held file again; true when the catalog writes to it
    // again. While `ending`, the windows are not told.
    bool tryReload(bool ending);
    // Notes a change the user made to the item `rowid` while the file is held:
    // `redo` does it again on the file's catalog, given the item's rowid there
    // (the item is added there first when the file lacks it).
    void noteHeld(const QString &rowid, const std::function<void(const QString &)> &redo);
    // Tells on the standard error output that the changes of this run did not
    // reach the file (the process is ending, no window can say it).
    static void reportUnsaved(const QString &file, const QString &error);
    // A note on an item, in a table of its own (see readNotes).
    struct Note
    {
        QString path;
        QString exec; // an entry's command line
        QString name; // an entry's name
    };
    // What one pass of discovery knows of the stored items: each path's rowid
    // (-1: several rows hold it), the items whose alias the user gave; with the
    // installed applications, the desktop entry noted for each item and the
    // entries listed now; and whether the pass changed a row.
    struct Pass
    {
        QHash<QString, qint64> rowOfPath;
        QHash<qint64, Note> userAliases;
        QHash<qint64, Note> entries;
        QSet<QString> listed;
        bool changedRows = false;
    };
    // Stores one finding, the one rule for AddItem and discovery alike: a new
    // path gets a row of the type; the row(s) of a known path (`where`: its rowid,
    // or the path itself) get the alias and info, or only the info when the
    // user gave the alias. A row that holds the values already is left alone.
    bool storeFinding(const APPBLOCK &record, const QString &type, const QVariant &where, bool userAlias,
                      bool &changedRows);
    // Stores discovery findings in one go, except for aliases the user gave: a
    // path found twice is stored where it was first found, with its last values.
    void StoreRecords(const QList<APPBLOCK> &list, const QString &type);
    void storeRecords(const QList<APPBLOCK> &list, const QString &type, Pass &pass);
    Pass readPass();
    // Brings the items of desktop entries up to date with the installed
    // applications just listed (`found`: those and what else the scan found):
    // entries renamed by an upgrade keep their items, items of entries that
    // went are deleted, the ones the user deleted stay out.
    void storeApps(const QList<InstalledApps::App> &apps, const QList<APPBLOCK> &found);
    void followRenamedEntries(const QList<InstalledApps::App> &apps, Pass &pass);
    void noteEntries(const QList<InstalledApps::App> &apps, Pass &pass);
    // Brings the catalog up to date with the installed applications.
    void followInstalledApps();
    // DeleteItem without noting it for a held file (discovery's deletions).
    bool deleteItem(const QString &path);
    // The catalog changed: it is saved soon.
    void changed();
    // Runs a statement with its values bound in order; the query tells the outcome.
    QSqlQuery run(const QString &statement, const QVariantList &values = {});
    // Notes on items, in the table ITEMNOTE: "ENTRY" for an item that came from
    // a desktop entry (with the entry's command line and name), "ALIAS" for an
    // item whose alias the user gave, "DELETED" for a desktop entry whose item
    // the user deleted. A note of an item counts only while the item has the path
    // noted with it: readNotes gives those of a kind by rowid.
    QHash<qint64, Note> readNotes(const QString &kind);
    // One level of a folder walk, `depth` folders below its root, with the
    // number of entries it may still look at.
    void WalkDir(const QString &folder, QList<APPBLOCK> &list, int depth, int &entriesLeft);
    static constexpr int WalkEntries = 50000;
    static constexpr int WalkDepth = 32;

    // Calls visit(rowid, alias) for each item, in rowid order, that the full-text
    // statement lists for the text and whose alias contains it in any case.
    void forEachMatch(const QString &text, const std::function<void(qint64, QStringView)> &visit);
    // After the rules' own results, while the list has room: installed
    // applications found by what they are for, each with the text that matched
    // in `extra`.
    void addAppsFoundByUse(const QString &text, QList<APPBLOCK> &list, int maxCount);

    QSqlDatabase db;
    QStringList scannedFolders;
    CatalogSaver saver{notices};
    // GIO's notice of changed applications, and the pause after it, in which
    // more changes (a package being installed) come together.
    std::unique_ptr<InstalledApps::Monitor> appsMonitor;
    QTimer appsSettle;
    bool scanning = false;
    // The items as the full-text step sees them, kept in memory.
    SearchRows searchRows;
    // The installed applications as last listed.
    AppFinder appFinder;
    // Set when a data.db that failed to load could not be moved aside: then it is
    // never written over.
    bool keepFile = false;
    // The data.db that could not be read yet, what the user did meanwhile, and
    // the timer that tries again.
    QString heldFile;
    QString heldError;
    QList<std::function<void()>> heldChanges;
    QTimer reloadTimer;
};
