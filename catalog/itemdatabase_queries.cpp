#include "itemdatabase.h"

#include "fileicons.h"
#include "sqlitehandle.h"

#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>

#include <utility>

namespace {

// A record from a "path,alias,info,rowid" row.
APPBLOCK recordOf(const QSqlQuery &query, const QString &key)
{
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
        if (!query.exec() || !query.next())
            return false;
        record = recordOf(query, key);
        return true;
    }

private:
    QSqlQuery query;
};

// Texts whose full-text match the rows in memory answer: spaced, one term per
// character, each an ASCII letter or digit or a character of the basic plane
// beyond ASCII. Others (blanks, punctuation that the statement reads as
// operators, a NUL, surrogates, very long texts) are left to the statement.
bool plainTerms(const QString &text)
{
    if (text.isEmpty() || text.size() > 128)
        return false;
    for (const QChar c : text) {
        if (c.unicode() < 0x80 ? !c.isLetterOrNumber() : c.isSurrogate())
            return false;
    }
    return true;
}

// The statement's match for such a text: the item's index, the spaced alias,
// holds a token for each character of the text. SQLite's tokenizer makes a token
// of every character of the alias up to a NUL, where it stops, and folds only
// ASCII letters.
bool indexHolds(QStringView alias, QStringView text)
{
    if (const qsizetype nul = alias.indexOf(QChar(0)); nul >= 0)
        alias.truncate(nul);
    for (const QChar c : text) {
        const bool asciiLetter = c.unicode() < 0x80 && c.isLetter();
        if (!alias.contains(c) && !(asciiLetter && alias.contains(QChar(c.unicode() ^ 0x20))))
            return false;
    }
    return true;
}

// Case-folded character by character, so that positions stay: for a text without
// surrogates, "the folded alias contains the folded text" is Qt's case-insensitive
// "contains".
QString foldedChars(QStringView text)
{
    QString folded(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        folded[i] = text[i].toCaseFolded();
    return folded;
}

// The ASCII letters and digits of a case-folded text, as bits: an alias can only
// contain the text when it holds each of them, a test quicker than the search.
quint64 asciiBits(QStringView folded)
{
    quint64 bits = 0;
    for (const QChar c : folded) {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            bits |= quint64(1) << (u - '0');
        else if (u >= 'a' && u <= 'z')
            bits |= quint64(1) << (u - 'a' + 10);
    }
    return bits;
}

} // namespace

QString ItemDatabase::SpaceText(const QString &text)
{
    QString spaced;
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
    QSqlQuery quick =
        run(QStringLiteral("SELECT id,key,exec,hot from QUICK where key = ? order by hot desc"), {text});
    while (quick.next()) {
        if (!items.read(quick.value(2).toString(), text, record))
            continue;
        if (learned >= maxCount)
            return;
        list.append(record);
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
            prefixed.prepend(rowid);
            if (prefixed.size() > room)
                prefixed.removeLast();
        } else if (others.size() < room) {
            others.append(rowid);
        }
    });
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

    addAppsFoundByUse(text, list, maxCount);
}

void ItemDatabase::addAppsFoundByUse(const QString &text, QList<APPBLOCK> &list, int maxCount)
{
    if (list.size() >= maxCount)
        return;
    readSearchRows();
    QSet<qint64> listed;
    for (const APPBLOCK &record : std::as_const(list))
        listed.insert(record.rowid.toLongLong());
    // Only applications that have an item: one the user deleted has none.
    const auto found = appFinder.find(text, maxCount - list.size(), [&](const QString &file) {
        const qint64 rowid = listedRows.value(file, -1);
        return rowid != -1 && !listed.contains(rowid);
    });
    ItemReader items(db);
    APPBLOCK record;
    for (const AppFinder::Found &app : found) {
        if (items.read(listedRows.value(app.desktopFile), text, record)) {
            record.extra = app.reason;
            list.append(record);
        }
    }
}

void ItemDatabase::forEachMatch(const QString &text, const std::function<void(qint64, QStringView)> &visit)
{
    readSearchRows();
    if (searchRowsUsable && plainTerms(text)) {
        const QString folded = foldedChars(text);
        const quint64 wanted = asciiBits(folded);
        qsizetype start = 0;
        for (const SearchRow &row : std::as_const(searchRows)) {
            const qsizetype from = std::exchange(start, row.end);
            if ((row.letters & wanted) != wanted)
                continue;
            const QStringView alias = QStringView(searchAliases).sliced(from, row.end - from);
            if (QStringView(searchFolded).sliced(from, row.end - from).contains(folded) &&
                indexHolds(alias, text))
                visit(row.rowid, alias);
        }
        return;
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT rowid,alias from ITEMBOX WHERE ind MATCH ?"));
    query.addBindValue(SpaceText(text));
    if (!query.exec())
        return;
    while (query.next()) {
        const QString alias = query.value(1).toString();
        if (alias.contains(text, Qt::CaseInsensitive))
            visit(query.value(0).toLongLong(), alias);
    }
}

ItemDatabase::ItemTableStamp ItemDatabase::itemTableStamp()
{
    sqlite3 *handle = sqliteHandle(db);
    if (handle != watched) {
        // SQLite tells of each row that a statement writes, and of each commit.
        watched = handle;
        sqlite3_update_hook(handle, &ItemDatabase::noteRowWrite, this);
        sqlite3_commit_hook(handle, &ItemDatabase::noteCommit, this);
    }
    // The data version moves with every transaction that writes the database: by
    // one with each commit of this connection, and with a backup into it.
    unsigned version = 0;
    sqlite3_file_control(handle, "main", SQLITE_FCNTL_DATA_VERSION, &version);
    QSqlQuery schema = run(QStringLiteral("PRAGMA schema_version"));
    return {handle, itemRowWrites, qint64(version) - qint64(commits),
            schema.next() ? schema.value(0).toInt() : -1};
}

void ItemDatabase::noteRowWrite(void *store, int, const char *, const char *table, long long)
{
    // Every write to the item table writes the full-text module's own tables.
    if (qstrncmp(table, "ITEMBOX_", 8) == 0)
        ++static_cast<ItemDatabase *>(store)->itemRowWrites;
}

int ItemDatabase::noteCommit(void *store)
{
    ++static_cast<ItemDatabase *>(store)->commits;
    return 0;
}

void ItemDatabase::readSearchRows()
{
    // The rowids of the listed applications, read with the rows, follow the listing too.
    const ItemTableStamp stamp = itemTableStamp();
    if (stamp == searchRowsStamp && appFinder.listing() == searchRowsListing)
        return;
    searchRowsStamp = stamp;
    searchRowsListing = appFinder.listing();
    searchRowsUsable = false;
    searchRows = {};
    searchAliases = searchFolded = QString();
    listedRows.clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT rowid,alias,ind,path from ITEMBOX ORDER BY rowid")))
        return;
    QList<SearchRow> rows;
    QString aliases;
    bool usable = true;
    while (query.next()) {
        if (const QString path = query.value(3).toString(); appFinder.lists(path))
            listedRows.insert(path, query.value(0).toLongLong());
        if (!usable)
            continue;
        const QString alias = query.value(1).toString();
        // The rule in memory holds for index texts that are the spaced alias, as this
        // store writes them, and for aliases that reach SQLite unchanged (it joins
        // half a surrogate pair with the next character). A catalog with other rows
        // (written by something else) is left to the statement.
        usable = query.value(2).toString() == SpaceText(alias) && alias.isValidUtf16();
        aliases += alias;
        rows.append({query.value(0).toLongLong(), aliases.size(), 0});
    }
    if (!usable)
        return;
    rows.squeeze();
    aliases.squeeze();
    searchFolded = foldedChars(aliases);
    qsizetype start = 0;
    for (SearchRow &row : rows) {
        const qsizetype from = std::exchange(start, row.end);
        row.letters = asciiBits(QStringView(searchFolded).sliced(from, row.end - from));
    }
    searchRows = rows;
    searchAliases = aliases;
    searchRowsUsable = true;
}

bool ItemDatabase::GetTopItems(QList<APPBLOCK> &list)
{
    list.clear();
    ItemReader items(db);
    APPBLOCK record;
    for (QSqlQuery top = run(QStringLiteral("SELECT ITEMBOX_ID from TOP order by topnum DESC"));
         list.size() <= 3 && top.next();) {
        if (items.read(top.value(0).toLongLong(), QString(), record)) {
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
    const bool done = run(known ? QStringLiteral("UPDATE QUICK set hot = hot+1 where key = ? and exec = ?")
                                : QStringLiteral("INSERT INTO QUICK (key, exec) values(?,?)"),
                          {text, rowid})
                          .isActive();
    if (done) {
        changed();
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
        UpdateAlias({{}, alias, {}, {}, redone, {}, {}});
    });
    return true;
}

bool ItemDatabase::AddItem(QString &path, const QString &alias, const QString &type, const QString &info)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool known = run(QStringLiteral("SELECT * from ITEMBOX WHERE path=?"), {path}).next();
    bool changedRows = false;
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
    if (!item.next())
        return true;
    const QString rowid = item.value(0).toString();
    run(QStringLiteral("DELETE FROM QUICK where exec = ?"), {rowid});
    run(QStringLiteral("DELETE FROM TOP where ITEMBOX_ID = ?"), {rowid.toLongLong()});
    // The item of a desktop entry that the user deletes stays deleted while the
    // entry stays: discovery would bring it back at once.
    run(QStringLiteral(
            "UPDATE ITEMNOTE set kind = 'DELETED', ITEMBOX_ID = NULL where ITEMBOX_ID = ? AND kind = "
            "'ENTRY' AND path = ?"),
        {rowid.toLongLong(), path});
    run(QStringLiteral("DELETE FROM ITEMNOTE where ITEMBOX_ID = ?"), {rowid.toLongLong()});
    const bool done = run(QStringLiteral("DELETE FROM ITEMBOX where path=?"), {path}).isActive();
    changed();
    return done;
}

void ItemDatabase::ApplyChanges(const QList<APPBLOCK> &changes)
{
    for (const APPBLOCK &change : changes) {
        QString path = change.path;
        if (change.alias.isEmpty())
            DeleteItem(path);
        else
            AddItem(path, change.alias, QStringLiteral("APP"), QString());
    }
}

void ItemDatabase::GetAllItems(QList<APPBLOCK> &list)
{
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
    query.exec();
    return query;
}

QHash<qint64, ItemDatabase::Note> ItemDatabase::readNotes(const QString &kind)
{
    QHash<qint64, Note> notes;
    QSqlQuery query =
        run(QStringLiteral("SELECT n.ITEMBOX_ID, n.path, n.exec, n.name FROM ITEMNOTE n JOIN "
                           "ITEMBOX i ON i.rowid = n.ITEMBOX_ID WHERE n.kind = ? AND i.path = n.path"),
            {kind});
    while (query.next())
        notes.insert(query.value(0).toLongLong(),
                     {query.value(1).toString(), query.value(2).toString(), query.value(3).toString()});
    return notes;
}
