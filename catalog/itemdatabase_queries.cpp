/*
 * Answers the catalog's searches and records its changes as SQL statements on the item database. A
 * search runs in steps: items learned from earlier launches with the same text, then full-text
 * matches (from the SearchRows copy in memory when it can answer, otherwise from a MATCH
 * statement), a cut to the limit, and finally applications that AppFinder picks by their use.
 * Every statement goes through run, and callers judge success by isActive() or next(). A write
 * that succeeds calls changed(), and while a file is held it also records a closure that repeats
 * the change, either through noteHeld or in heldChanges.
 */
#include "itemdatabase.h"

#include "fileicons.h"

#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>

namespace {

// A record from a "path,alias,info,rowid" row.
APPBLOCK recordOf(const QSqlQuery &query, const QString &key)
{
    // The positions follow APPBLOCK's members: path, alias, info, then the caller's key, the rowid
    // as text, and two empty members.
    return {query.value(0).toString(),
            query.value(1).toString(),
            query.value(2).toString(),
            key,
            query.value(3).toString(),
            {},
            {}};
}

// Reads items by rowid, one statement prepared once.
class ItemReader
{
public:
    explicit ItemReader(const QSqlDatabase &db) : query(db)
    {
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("SELECT path,alias,info,rowid from ITEMBOX where rowid = ?"));
    }
    // The item's record with this key; false when there is no such item.
    bool read(const QVariant &rowid, const QString &key, APPBLOCK &record)
    {
        query.addBindValue(rowid);
        // Returns false both when the statement fails and when no row has this rowid; in either
        // case `record` keeps its earlier contents.
        if (!query.exec() || !query.next())
            return false;
        record = recordOf(query, key);
        return true;
    }

private:
    QSqlQuery query;
};

} // namespace

QString ItemDatabase::SpaceText(const QString &text)
{
    QString spaced;
    // Each character gains at most one blank, so twice the size is enough; for example, "ab"
    // becomes "a b ", with the trailing blank kept.
    spaced.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        spaced.append(text.at(i));
        // A character outside the basic plane stays whole: no blank between the
        // two halves of its surrogate pair.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            spaced.append(text.at(++i));
        spaced.append(QLatin1Char(' '));
    }
    return spaced.replace(QStringLiteral("  "), QStringLiteral(" "));
}

void ItemDatabase::SearchItems(const QString &text, QList<APPBLOCK> &list, int maxCount)
{
    // 1. Learned items: those launched with exactly this text, most often first.
    ItemReader items(db);
    APPBLOCK record;
    QSet<qint64> taken;
    int learned = 0;
    // The exec column holds the item's rowid as text, which is passed straight to the reader.
    QSqlQuery quick =
        run(QStringLiteral("SELECT id,key,exec,hot from QUICK where key = ? order by hot desc"), {text});
    while (quick.next()) {
        // A learned entry whose item no longer exists is skipped and does not count toward
        // maxCount.
        if (!items.read(quick.value(2).toString(), text, record))
            continue;
        // Reaching the limit here ends the whole search, so neither the full-text step nor the
        // applications step runs.
        if (learned >= maxCount)
            return;
        list.append(record);
        // Full-text matches that are already in the list as learned items are not added a second
        // time.
        taken.insert(record.rowid.toLongLong());
        ++learned;
    }

    // 2. Full-text items: those whose index matches the text and whose alias
    // contains it in any case. Those that begin with it in this case go right
    // after the learned items, the latest first; the others follow in rowid
    // order. Only those that can stay after step 3 are read.
    const qsizetype room = qMax(maxCount, 0);
    QList<qint64> prefixed, others;
    forEachMatch(text, [&](qint64 rowid, QStringView alias) {
        if (taken.contains(rowid))
            return;
        if (alias.startsWith(text)) {
            // Prepending puts the latest match first, and dropping the last entry discards the
            // earliest. For example, with room 2 and matches 3, 5, 9 the list goes [3], then
            // [5,3], then [9,5,3], which is cut to [9,5].
            prefixed.prepend(rowid);
            if (prefixed.size() > room)
                prefixed.removeLast();
        } else if (others.size() < room) {
            others.append(rowid);
        }
    });
    // Prefixed matches are inserted directly after the learned items, ahead of anything that comes
    // later.
    qsizetype at = learned;
    for (const qint64 rowid : std::as_const(prefixed)) {
        if (items.read(rowid, text, record))
            list.insert(at++, record);
    }
    for (const qint64 rowid : std::as_const(others)) {
        if (items.read(rowid, text, record))
            list.append(record);
    }

    // 3. The list is cut to maxCount.
    while (list.size() > maxCount && !list.isEmpty())
        list.removeLast();

    // Whatever room is left after the cut goes to applications found by use.
    addAppsFoundByUse(text, list, maxCount);
}

void ItemDatabase::addAppsFoundByUse(const QString &text, QList<APPBLOCK> &list, int maxCount)
{
    if (list.size() >= maxCount)
        return;
    // The refresh brings listedRow up to date with both the item table and the current listing.
    searchRows.refresh(db, appFinder);
    QSet<qint64> listed;
    for (const APPBLOCK &record : std::as_const(list))
        listed.insert(record.rowid.toLongLong());
    // Only applications that have an item: one the user deleted has none.
    const auto found = appFinder.find(text, maxCount - list.size(), [&](const QString &file) {
        const qint64 rowid = searchRows.listedRow(file);
        return rowid != -1 && !listed.contains(rowid);
    });
    ItemReader items(db);
    APPBLOCK record;
    for (const AppFinder::Found &app : found) {
        if (items.read(searchRows.listedRow(app.desktopFile), text, record)) {
            // The record's key is the search text, and `extra` carries AppFinder's reason for the
            // pick.
            record.extra = app.reason;
            list.append(record);
        }
    }
}

void ItemDatabase::forEachMatch(const QString &text, const std::function<void(qint64, QStringView)> &visit)
{
    searchRows.refresh(db, appFinder);
    if (searchRows.answer(text)) {
        searchRows.forEachMatch(text, visit);
        return;
    }
    QSqlQuery query =
        run(QStringLiteral("SELECT rowid,alias from ITEMBOX WHERE ind MATCH ?"), {SpaceText(text)});
    while (query.next()) {
        const QString alias = query.value(1).toString();
        if (alias.contains(text, Qt::CaseInsensitive))
            visit(query.value(0).toLongLong(), alias);
    }
}

bool ItemDatabase::GetTopItems(QList<APPBLOCK> &list)
{
    list.clear();
    ItemReader items(db);
    APPBLOCK record;
    for (QSqlQuery top = run(QStringLiteral("SELECT ITEMBOX_ID from TOP order by topnum DESC"));
         list.size() <= 3 && top.next();) {
        if (items.read(top.value(0).toLongLong(), QString(), record)) {
            // Top items are read without a search text, so the key is set to the alias instead.
            record.key = record.alias;
            record.icon = FileIcons::icon(QFileInfo(record.path));
            list.append(record);
        }
    }
    return true;
}

bool ItemDatabase::AddQuick(const QString &rowid, const QString &text)
{
    const bool known =
        run(QStringLiteral("select key from QUICK where key = ? and exec = ?"), {text, rowid}).next();
    // A known pair has its hot count raised; an unknown pair gets a new row.
    const bool done = run(known ? QStringLiteral("UPDATE QUICK set hot = hot+1 where key = ? and exec = ?")
                                : QStringLiteral("INSERT INTO QUICK (key, exec) values(?,?)"),
                          {text, rowid})
                          .isActive();
    if (done) {
        changed();
        // The closure repeats the learning with the rowid that noteHeld supplies.
        noteHeld(rowid, [this, text](const QString &redone) { AddQuick(redone, text); });
    }
    return done;
}

bool ItemDatabase::AddTop(const QString &rowid)
{
    const qlonglong id = rowid.toLongLong(); // 0 when it is not a number
    const bool known = run(QStringLiteral("SELECT ITEMBOX_ID from TOP where ITEMBOX_ID = ?"), {id}).next();
    const bool done = run(known ? QStringLiteral("UPDATE TOP set topnum = topnum+1 where ITEMBOX_ID = ?")
                                : QStringLiteral("INSERT INTO TOP (ITEMBOX_ID) values(?)"),
                          {id})
                          .isActive();
    if (done) {
        changed();
        noteHeld(rowid, [this](const QString &redone) { AddTop(redone); });
    }
    return done;
}

bool ItemDatabase::UpdateAlias(const APPBLOCK &item)
{
    // The top items are cleared even when the update fails.
    topItems.clear();
    if (!run(QStringLiteral("UPDATE ITEMBOX set alias = ?, ind = ? where rowid = ?"),
             {item.alias, SpaceText(item.alias), item.rowid})
             .isActive())
        return false;
    // The user's alias: discovery keeps it from now on.
    run(QStringLiteral("INSERT OR REPLACE INTO ITEMNOTE (ITEMBOX_ID, kind, path) SELECT rowid, 'ALIAS', path "
                       "FROM ITEMBOX WHERE rowid = ?"),
        {item.rowid});
    changed();
    noteHeld(item.rowid, [this, alias = item.alias](const QString &redone) {
        // The replayed change carries only the alias and the rowid that noteHeld supplies.
        UpdateAlias({{}, alias, {}, {}, redone, {}, {}});
    });
    return true;
}

bool ItemDatabase::AddItem(QString &path, const QString &alias, const QString &type, const QString &info)
{
    // `path` is changed in place, so the caller sees the normalised path.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool known = run(QStringLiteral("SELECT * from ITEMBOX WHERE path=?"), {path}).next();
    bool changedRows = false;
    // A known path is updated by path and an unknown one is inserted. Passing false for userAlias
    // overwrites alias, info and ind.
    if (!storeFinding({path, alias, info, {}, {}, {}, {}}, type, known ? QVariant(path) : QVariant(), false,
                      changedRows))
        return false;
    // This alias is the user's (the application manager's), and an item the user
    // had deleted is back.
    run(QStringLiteral("INSERT OR REPLACE INTO ITEMNOTE (ITEMBOX_ID, kind, path) SELECT rowid, 'ALIAS', path "
                       "FROM ITEMBOX WHERE path = ?"),
        {path});
    run(QStringLiteral("DELETE FROM ITEMNOTE WHERE kind = 'DELETED' AND path = ?"), {path});
    changed();
    if (!heldFile.isEmpty())
        heldChanges.append([this, path, alias, type, info] {
            // The closure works on a copy because AddItem rewrites its path argument.
            QString again = path;
            AddItem(again, alias, type, info);
        });
    return true;
}

bool ItemDatabase::storeFinding(const APPBLOCK &record, const QString &type, const QVariant &where,
                                bool userAlias, bool &changedRows)
{
    const QString spaced = SpaceText(record.alias);
    const QString by =
        where.typeId() == QMetaType::QString ? QStringLiteral("path") : QStringLiteral("rowid");
    QSqlQuery query =
        !where.isValid()
            ? run(QStringLiteral("INSERT INTO ITEMBOX (path,alias,type,info,ind) values(?,?,?,?,?)"),
                  {record.path, record.alias, type, record.info, spaced})
        : userAlias ? run(QStringLiteral("UPDATE ITEMBOX set info=? where %1 = ? AND info IS NOT ?").arg(by),
                          {record.info, where, record.info})
                    : run(QStringLiteral("UPDATE ITEMBOX set alias=?, info=?, ind = ? where %1 = ? AND "
                                         "(alias IS NOT ? OR info IS NOT ? OR ind IS NOT ?)")
                              .arg(by),
                          {record.alias, record.info, spaced, where, record.alias, record.info, spaced});
    // The flag accumulates across calls and is never cleared here.
    changedRows |= query.numRowsAffected() > 0;
    return query.isActive();
}

bool ItemDatabase::DeleteItem(const QString &path)
{
    const bool done = deleteItem(path);
    if (!heldFile.isEmpty())
        heldChanges.append([this, path] { DeleteItem(path); });
    return done;
}

bool ItemDatabase::deleteItem(const QString &path)
{
    QSqlQuery item = run(QStringLiteral("SELECT rowid from ITEMBOX where path=?"), {path});
    if (!item.isActive())
        return false;
    // A path with no item counts as done, since there is nothing to delete.
    if (!item.next())
        return true;
    const QString rowid = item.value(0).toString();
    // The lookup is released before the writes that follow.
    item.finish();
    // QUICK stores the rowid as text, while TOP stores it as a number.
    run(QStringLiteral("DELETE FROM QUICK where exec = ?"), {rowid});
    run(QStringLiteral("DELETE FROM TOP where ITEMBOX_ID = ?"), {rowid.toLongLong()});
    // The item of a desktop entry that the user deletes stays deleted while the
    // entry stays: discovery would bring it back at once.
    run(QStringLiteral(
            "UPDATE ITEMNOTE set kind = 'DELETED', ITEMBOX_ID = NULL where ITEMBOX_ID = ? AND kind = "
            "'ENTRY' AND path = ?"),
        {rowid.toLongLong(), path});
    // This runs after the conversion above, so it cannot remove the DELETED note, whose ITEMBOX_ID
    // is now NULL.
    run(QStringLiteral("DELETE FROM ITEMNOTE where ITEMBOX_ID = ?"), {rowid.toLongLong()});
    // The result reflects only this final delete, not the earlier cleanup statements.
    const bool done = run(QStringLiteral("DELETE FROM ITEMBOX where path=?"), {path}).isActive();
    changed();
    return done;
}

void ItemDatabase::ApplyChanges(const QList<APPBLOCK> &changes)
{
    for (const APPBLOCK &change : changes) {
        QString path = change.path;
        // An empty alias means the item is deleted; any other alias adds or updates an APP item
        // with empty info.
        if (change.alias.isEmpty())
            DeleteItem(path);
        else
            AddItem(path, change.alias, QStringLiteral("APP"), QString());
    }
}

void ItemDatabase::GetAllItems(QList<APPBLOCK> &list)
{
    // Rows are appended to the list without clearing it, and each record gets an empty key.
    QSqlQuery query = run(QStringLiteral("SELECT path,alias,info,rowid from ITEMBOX"));
    while (query.next())
        list.append(recordOf(query, QString()));
}

QSqlQuery ItemDatabase::run(const QString &statement, const QVariantList &values)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(statement);
    for (const QVariant &value : values)
        query.addBindValue(value);
    // The result of exec is not checked here; a failed prepare or exec leaves the query inactive
    // for the caller to notice.
    query.exec();
    return query;
}

QHash<qint64, ItemDatabase::Note> ItemDatabase::readNotes(const QString &kind)
{
    QHash<qint64, Note> notes;
    // Only notes whose item still has the note's path are read, and they are keyed by the item's
    // rowid; if a rowid repeats, the last row read wins.
    QSqlQuery query =
        run(QStringLiteral("SELECT n.ITEMBOX_ID, n.path, n.exec, n.name FROM ITEMNOTE n JOIN "
                           "ITEMBOX i ON i.rowid = n.ITEMBOX_ID WHERE n.kind = ? AND i.path = n.path"),
            {kind});
    while (query.next())
        notes.insert(query.value(0).toLongLong(),
                     {query.value(1).toString(), query.value(2).toString(), query.value(3).toString()});
    return notes;
}
