#include "searchrows.h"

#include "itemdatabase.h"
#include "sqlitehandle.h"

#include <QSqlQuery>
#include <QVariant>

#include <utility>

namespace {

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

SearchRows::Stamp SearchRows::stampOf(const QSqlDatabase &db)
{
    sqlite3 *handle = sqliteHandle(db);
    if (!handle)
        return {};
    if (handle != watched) {
        // SQLite tells of each row that a statement writes, and of each commit.
        watched = handle;
        sqlite3_update_hook(handle, &SearchRows::noteRowWrite, this);
        sqlite3_commit_hook(handle, &SearchRows::noteCommit, this);
    }
    // The data version moves with every transaction that writes the database: by
    // one with each commit of this connection, and with a backup into it.
    unsigned version = 0;
    sqlite3_file_control(handle, "main", SQLITE_FCNTL_DATA_VERSION, &version);
    QSqlQuery schema(db);
    schema.exec(QStringLiteral("PRAGMA schema_version"));
    return {handle, rowWrites, qint64(version) - qint64(commits),
            schema.next() ? schema.value(0).toInt() : -1};
}

void SearchRows::noteRowWrite(void *rows, int, const char *, const char *table, long long)
{
    // Every write to the item table writes the full-text module's own tables.
    if (qstrncmp(table, "ITEMBOX_", 8) == 0)
        ++static_cast<SearchRows *>(rows)->rowWrites;
}

int SearchRows::noteCommit(void *rows)
{
    ++static_cast<SearchRows *>(rows)->commits;
    return 0;
}

void SearchRows::refresh(const QSqlDatabase &db, const AppFinder &apps)
{
    // The rowids of the listed applications, read with the rows, follow the listing too.
    const Stamp stamp = stampOf(db);
    if (stamp == readAt && apps.listing() == listingAt)
        return;
    readAt = stamp;
    listingAt = apps.listing();
    usable = false;
    rows = {};
    aliases = folded = QString();
    listed.clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT rowid,alias,ind,path from ITEMBOX ORDER BY rowid")))
        return;
    QList<Row> read;
    QString text;
    bool plain = true;
    while (query.next()) {
        if (const QString path = query.value(3).toString(); apps.lists(path))
            listed.insert(path, query.value(0).toLongLong());
        if (!plain)
            continue;
        const QString alias = query.value(1).toString();
        // The rule in memory holds for index texts that are the spaced alias, as this
        // store writes them, and for aliases that reach SQLite unchanged (it joins
        // half a surrogate pair with the next character). A catalog with other rows
        // (written by something else) is left to the statement.
        plain = query.value(2).toString() == ItemDatabase::SpaceText(alias) && alias.isValidUtf16();
        text += alias;
        read.append({query.value(0).toLongLong(), text.size(), 0});
    }
    if (!plain)
        return;
    read.squeeze();
    text.squeeze();
    folded = foldedChars(text);
    qsizetype start = 0;
    for (Row &row : read) {
        const qsizetype from = std::exchange(start, row.end);
        row.letters = asciiBits(QStringView(folded).sliced(from, row.end - from));
    }
    rows = read;
    aliases = text;
    usable = true;
}

bool SearchRows::answer(const QString &text) const
{
    return usable && plainTerms(text);
}

void SearchRows::forEachMatch(const QString &text,
                              const std::function<void(qint64, QStringView)> &visit) const
{
    const QString foldedText = foldedChars(text);
    const quint64 wanted = asciiBits(foldedText);
    qsizetype start = 0;
    for (const Row &row : rows) {
        const qsizetype from = std::exchange(start, row.end);
        if ((row.letters & wanted) != wanted)
            continue;
        const QStringView alias = QStringView(aliases).sliced(from, row.end - from);
        if (QStringView(folded).sliced(from, row.end - from).contains(foldedText) && indexHolds(alias, text))
            visit(row.rowid, alias);
    }
}
