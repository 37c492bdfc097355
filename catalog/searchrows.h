#pragma once

#include "appfinder.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

// The items as the full-text step of the search sees them, kept in memory, since
// the statement alone misses the keystroke's time at 10,000 items: each item's
// rowid and alias in rowid order, all aliases in one buffer and a case-folded
// copy, and the ASCII letters and digits of each folded alias as bits. Read again
// only when SQLite tells that the item table changed, or when the installed
// applications were listed again; with them, the rowid of each listed
// application's item.
class SearchRows
{
public:
    SearchRows() = default;
    // SQLite's hooks hold its address.
    SearchRows(const SearchRows &) = delete;
    SearchRows &operator=(const SearchRows &) = delete;

    // Brings the rows up to date with the item table of `db` and the listing of `apps`.
    void refresh(const QSqlDatabase &db, const AppFinder &apps);
    // Whether the rows answer the full-text step for `text`: a catalog whose index
    // texts are the spaced aliases, and a text of plain terms.
    bool answer(const QString &text) const;
    // Calls visit(rowid, alias) for each item, in rowid order, that the full-text
    // statement lists for the text and whose alias contains it in any case.
    void forEachMatch(const QString &text, const std::function<void(qint64, QStringView)> &visit) const;
    // The rowid of the item of a listed application; -1 when it has none.
    qint64 listedRow(const QString &desktopFile) const { return listed.value(desktopFile, -1); }

private:
    // What SQLite tells of changes to the item table: the connection, the rows of
    // the full-text module's tables that statements wrote (its update hook), how
    // far the database changed beyond the connection's commits (a backup into it),
    // and the schema version (a table made or dropped). Equal stamps, an
    // unchanged table.
    struct Stamp
    {
        void *connection = nullptr;
        quint64 rowWrites = 0;
        qint64 foreignChanges = 0;
        int schema = -1;
        bool operator==(const Stamp &other) const
        {
            return connection == other.connection && rowWrites == other.rowWrites &&
                   foreignChanges == other.foreignChanges && schema == other.schema;
        }
    };
    Stamp stampOf(const QSqlDatabase &db);
    // SQLite's update and commit hooks (rows: this object).
    static void noteRowWrite(void *rows, int, const char *, const char *table, long long);
    static int noteCommit(void *rows);

    struct Row
    {
        qint64 rowid;
        qsizetype end;   // where its alias ends in `aliases`
        quint64 letters; // the ASCII letters and digits of its folded alias
    };
    QList<Row> rows;
    QString aliases;
    QString folded;
    bool usable = false;
    QHash<QString, qint64> listed;
    // The stamp and the listing the rows were read at.
    Stamp readAt;
    quint64 listingAt = 0;
    // The connection whose hooks count row writes and commits, and the counts.
    void *watched = nullptr;
    quint64 rowWrites = 0;
    quint64 commits = 0;
};
