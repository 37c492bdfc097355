// The catalog's shortcuts against the plain statements they stand for: the
// statements that the specification gives for AddItem and SearchItems run on
// the catalog's own connection (AddItem's inside a savepoint that is rolled back
// again), and after every step of a long random mix of operations the store
// leaves the rows that they leave and gives the list that they give.
#include "catalogfixture.h"
#include "installedapps.h"
#include "testmain.h"

#include <QRandomGenerator>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>

#include <sqlite3.h>

#include <cstring>
#include <functional>

namespace {

const char ItemTable[] = "CREATE VIRTUAL TABLE ITEMBOX USING FTS4(path  VARCHAR(260),alias VARCHAR(260),"
                         "type  VARCHAR(10),info  VARCHAR(500),ind VARCHAR(500))";

// Runs one statement on the catalog's connection with its values bound in order.
QSqlQuery statement(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query;
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        qWarning() << sql << query.lastError().text();
    return query;
}

// AddItem's statements, as the specification gives them.
void addItemStatements(QString path, const QString &alias, const QString &type, const QString &info)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!statement(QStringLiteral("SELECT * from ITEMBOX WHERE path=?"), {path}).next())
        statement(QStringLiteral("INSERT INTO ITEMBOX (path,alias,type,info,ind) values(?,?,?,?,?)"),
                  {path, alias, type, info, ItemDatabase::SpaceText(alias)});
    else
        statement(QStringLiteral("UPDATE ITEMBOX set alias=?, info=?, ind = ? where path=?"),
                  {alias, info, ItemDatabase::SpaceText(alias), path});
}

// Every item row with the type of each value, so a number never passes for a text.
QStringList itemRows()
{
    QStringList result;
    QSqlQuery query;
    query.exec(
        QStringLiteral("SELECT rowid,typeof(path),path,alias,type,info,ind FROM ITEMBOX ORDER BY rowid"));
    while (query.next()) {
        QStringList columns;
        for (int i = 0; i < 7; ++i)
            columns.append(query.value(i).toString());
        result.append(columns.join(QLatin1Char('|')));
    }
    return result;
}

// The item rows that `statements` leave on the catalog, which is then as before.
QStringList rowsAfter(const std::function<void()> &statements)
{
    statement(QStringLiteral("SAVEPOINT reference"));
    statements();
    const QStringList rows = itemRows();
    statement(QStringLiteral("ROLLBACK TO reference"));
    statement(QStringLiteral("RELEASE reference"));
    return rows;
}

// The full-text module's own check that its index holds exactly the rows' terms.
bool indexIsSound()
{
    return statement(QStringLiteral("INSERT INTO ITEMBOX(ITEMBOX) VALUES('integrity-check')")).isActive();
}

// A record of an item row read by "SELECT path,alias,info,rowid ...".
APPBLOCK recordOf(const QSqlQuery &row, const QString &text)
{
    return {row.value(0).toString(),
            row.value(1).toString(),
            row.value(2).toString(),
            text,
            row.value(3).toString(),
            QString(),
            QIcon()};
}

// What SearchItems gives by the specification, from its statements: the items
// learned for exactly the text, most often first (the list ends with them when
// they fill it); then, of the items the full-text statement lists that are not
// among them and whose alias holds the text in any case, those that begin with
// it in this case, latest first, then the others in rowid order; cut to the length.
QList<APPBLOCK> searchStatements(const QString &text, int maxCount)
{
    QList<APPBLOCK> learned, prefixed, others;
    QSet<QString> taken;
    QSqlQuery quick = statement(
        QStringLiteral("SELECT id,key,exec,hot from QUICK where key = ? order by hot desc"), {text});
    while (quick.next()) {
        QSqlQuery item =
            statement(QStringLiteral("SELECT path,alias,info,rowid from ITEMBOX where rowid = ?"),
                      {quick.value(2).toString()});
        if (item.next()) {
            learned.append(recordOf(item, text));
            taken.insert(learned.last().rowid);
        }
    }
    if (learned.size() > maxCount)
        return learned.mid(0, qMax(maxCount, 0));
    QSqlQuery match;
    match.prepare(QStringLiteral("SELECT path,alias,info,rowid from ITEMBOX WHERE ind MATCH ?"));
    match.addBindValue(ItemDatabase::SpaceText(text));
    match.exec(); // a text that is no valid full-text query lists nothing
    while (match.next()) {
        const APPBLOCK record = recordOf(match, text);
        if (!taken.contains(record.rowid) && record.alias.contains(text, Qt::CaseInsensitive))
            (record.alias.startsWith(text) ? prefixed : others).append(record);
    }
    std::reverse(prefixed.begin(), prefixed.end());
    return (learned + prefixed + others).mid(0, qMax(maxCount, 0));
}

// Every field of every record, so two lists compare as a whole.
QStringList described(const QList<APPBLOCK> &list)
{
    QStringList result;
    for (const APPBLOCK &record : list) {
        result.append(QStringList{record.path, record.alias, record.info, record.key, record.rowid,
                                  record.extra,
                                  record.icon.isNull() ? QStringLiteral("no icon") : QStringLiteral("icon")}
                          .join(QLatin1Char('|')));
    }
    return result;
}

// Counts the full-text statements SQLite runs on the catalog's connection.
class MatchCounter
{
public:
    MatchCounter()
    {
        const QVariant handle = QSqlDatabase::database().driver()->handle();
        m_db = *static_cast<sqlite3 *const *>(handle.constData());
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &MatchCounter::record, this);
    }
    ~MatchCounter() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    int matches = 0;

private:
    static int record(unsigned, void *context, void *statement, void *)
    {
        if (std::strstr(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)), "MATCH"))
            ++static_cast<MatchCounter *>(context)->matches;
        return 0;
    }
    sqlite3 *m_db = nullptr;
};

// Characters that matter to the tokenizer and the comparisons: ASCII letters
// of both cases, digits, punctuation and blanks, letters whose case mapping is
// special (é ß İ ı ǅ, the Kelvin sign), CJK, right-to-left letters, combining
// marks and characters outside the basic plane.
const QStringList Alphabet = {
    QStringLiteral("a"),          QStringLiteral("A"),         QStringLiteral("b"),
    QStringLiteral("B"),          QStringLiteral("e"),         QStringLiteral("E"),
    QStringLiteral("k"),          QStringLiteral("K"),         QStringLiteral("s"),
    QStringLiteral("S"),          QStringLiteral("i"),         QStringLiteral("I"),
    QStringLiteral("z"),          QStringLiteral("0"),         QStringLiteral("1"),
    QStringLiteral("9"),          QStringLiteral(" "),         QStringLiteral("-"),
    QStringLiteral("."),          QStringLiteral("\""),        QStringLiteral("*"),
    QStringLiteral("_"),          QStringLiteral(":"),         QStringLiteral("\t"),
    QStringLiteral("\u00e9"),     QStringLiteral("\u00c9"),    QStringLiteral("\u00df"),
    QStringLiteral("\u0130"),     QStringLiteral("\u0131"),    QStringLiteral("\u01c5"),
    QStringLiteral("\u212a"),     QStringLiteral("\u4e2d"),    QStringLiteral("\u6587"),
    QStringLiteral("\u05d0"),     QStringLiteral("\u0628"),    QStringLiteral("\u0301"),
    QStringLiteral("\U0001F600"), QStringLiteral("\U0001F601")};

QString randomText(QRandomGenerator &random, int length)
{
    QString text;
    for (int i = 0; i < length; ++i)
        text += Alphabet[random.bounded(Alphabet.size())];
    return text;
}

// A typed text: random characters, or a piece of an alias (so that prefixes
// and inner matches are common), sometimes with its case changed.
QString randomTyped(QRandomGenerator &random, const QStringList &aliases)
{
    QString text;
    if (random.bounded(2) || aliases.isEmpty()) {
        text = randomText(random, random.bounded(1, 7));
    } else {
        const QString &alias = aliases[random.bounded(aliases.size())];
        const int from = alias.isEmpty() ? 0 : random.bounded(int(alias.size()));
        text = alias.mid(from, random.bounded(1, 7));
        if (random.bounded(4) == 0)
            text = random.bounded(2) ? text.toUpper() : text.toLower();
    }
    return text;
}

} // namespace

class TestCatalogEquivalence : public QObject
{
    Q_OBJECT

private slots:
    void init() { CatalogFixture::resetSandbox(); }

    // AddItem keeps, updates and inserts exactly the rows its statements would,
    // whatever else changed the catalog in between: other statements, deleted
    // items, rolled-back transactions, a save and a load.
    void addItemAsTheStatements()
    {
        // Paths that differ in ways the comparison must see: case, separators,
        // blanks, characters beyond ASCII and outside the basic plane, a lone
        // surrogate half, an embedded NUL, the empty and the null text.
        const QStringList pool = {QStringLiteral("/opt/a/App.exe"),
                                  QStringLiteral("/opt/a/app.exe"),
                                  QStringLiteral("\\opt\\a\\App.exe"),
                                  QStringLiteral("/opt/a/App.exe "),
                                  QStringLiteral("/opt/é/Café.exe"),
                                  QStringLiteral("/opt/e\u0301/Cafe\u0301.exe"),
                                  QStringLiteral("/opt/中文/程序.exe"),
                                  QStringLiteral("/opt/😀/smile.exe"),
                                  QString(QChar(0xD800)) + QStringLiteral("/half.exe"),
                                  QStringLiteral("/opt/nul") + QChar(0) + QStringLiteral("x.exe"),
                                  QStringLiteral(""),
                                  QString(),
                                  QStringLiteral("12"),
                                  QStringLiteral("/usr/share/applications/x.desktop"),
                                  QStringLiteral("C:\\Program Files\\Tool\\tool.exe")};
        auto store = CatalogFixture::openFreshCatalog();
        QRandomGenerator random(2024);
        for (int step = 0; step < 1500; ++step) {
            // Often a path not seen yet, so inserts keep happening throughout.
            QString path = pool[random.bounded(pool.size())];
            if (random.bounded(2) && !path.isNull())
                path += QString::number(random.bounded(300));
            const QString alias = QStringLiteral("Name %1").arg(random.bounded(50));
            const QString info = QStringLiteral("v%1").arg(step);
            const int op = random.bounded(100);
            const QStringList before = itemRows();
            QStringList expected;
            if (op < 70 || (op >= 84 && op < 90)) {
                // AddItem, the latter inside a transaction that is rolled back.
                if (op >= 84)
                    statement(QStringLiteral("BEGIN"));
                expected = rowsAfter([&] { addItemStatements(path, alias, QStringLiteral("APP"), info); });
                QString stored = path;
                store->AddItem(stored, alias, QStringLiteral("APP"), info);
                if (op >= 84) {
                    QCOMPARE(itemRows(), expected);
                    statement(QStringLiteral("ROLLBACK"));
                    expected = before;
                }
            } else if (op < 76) {
                // Another writer inserts a row, sometimes with a number for a path.
                const QVariant value = random.bounded(2) ? QVariant(12) : QVariant(path);
                statement(QStringLiteral("INSERT INTO ITEMBOX (path,alias,type,info,ind) values(?,?,?,?,?)"),
                          {value, alias, QStringLiteral("APP"), QString(), ItemDatabase::SpaceText(alias)});
            } else if (op < 84) {
                expected =
                    rowsAfter([&] { statement(QStringLiteral("DELETE FROM ITEMBOX where path=?"), {path}); });
                store->DeleteItem(path);
            } else if (op < 95) {
                store->AddQuick(QString::number(random.bounded(1, 20)), alias.left(2));
                expected = before;
            } else if (op < 97) {
                statement(QStringLiteral("UPDATE ITEMBOX set path = ? where rowid = ?"),
                          {pool[random.bounded(pool.size())], random.bounded(1, 30)});
            } else if (op < 98) {
                // The item table dropped and made again, empty.
                statement(QStringLiteral("DROP TABLE ITEMBOX"));
                statement(QLatin1String(ItemTable));
            } else {
                store.reset(); // saves data.db
                store = std::make_unique<ItemDatabase>();
                store->OpenCatalog();
                expected = before;
            }
            const QStringList mine = itemRows();
            if (!expected.isEmpty() && mine != expected)
                QFAIL(qPrintable(QStringLiteral("step %1 (operation %2, path \"%3\"): %4 rows against %5")
                                     .arg(step)
                                     .arg(op)
                                     .arg(path)
                                     .arg(mine.size())
                                     .arg(expected.size())));
        }
        QVERIFY(itemRows().size() > 5);
        QVERIFY(indexIsSound());
    }

    // ScanAll stores what its sources found as AddItem would, one record after
    // the other: the same rows with the same values, over rows that were there
    // before (the same values, other values, a path held twice, a number for a
    // path), for a file that two sources find and for a path with half a
    // surrogate pair. A second scan that finds nothing new writes nothing.
    void scanStoresAsAddItem()
    {
        using namespace CatalogFixture;
        CatalogFixture::openFreshCatalog().reset();
        const QString shared = createFile(itemPath(QStringLiteral("shared.exe")));
        const QString twice = createFile(itemPath(QStringLiteral("twice.exe")));
        addUninstallEntry(
            QStringLiteral("Shared"),
            {{"DisplayName", "Shared Tool"}, {"DisplayIcon", shared}, {"DisplayVersion", "2.0"}});
        addUninstallEntry(QStringLiteral("Twice"), {{"DisplayName", "Twice"}, {"DisplayIcon", twice}});
        addAppPath(QStringLiteral("shared.exe"), {{"Default", shared}});
        // Stored as a character of its own by the registry file; the file system
        // knows it as U+FFFD.
        const QString half = itemPath(QStringLiteral("odd") + QChar(0xD800) + QStringLiteral("/half.exe"));
        createFile(itemPath(QStringLiteral("odd") + QChar(0xFFFD) + QStringLiteral("/half.exe")));
        addAppPath(QStringLiteral("half.exe"), {{"Default", half}});
        const QString editor = writeDesktopEntry(QStringLiteral("editor.desktop"), QStringLiteral("Editor"));
        writeDesktopEntry(QStringLiteral("viewer.desktop"), QStringLiteral("Viewer"));
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        createFile(desktop + QStringLiteral("/tool.exe"));
        createFile(desktop + QStringLiteral("/sub/deep.exe"));
        // GIO reads the folders again once it has noticed the change.
        QTRY_COMPARE_WITH_TIMEOUT(InstalledApps::list().size(), 2, 15000);
        // A store that loaded its file: it has walked no folder yet.
        auto store = std::make_unique<ItemDatabase>();
        store->OpenCatalog();

        const QString insert =
            QStringLiteral("INSERT INTO ITEMBOX (path,alias,type,info,ind) values(?,?,?,?,?)");
        statement(insert, {shared, QStringLiteral("old"), QStringLiteral("APP"), QVariant(),
                           QStringLiteral("o l d ")});
        for (int i = 0; i < 2; ++i)
            statement(insert, {twice, QStringLiteral("dup"), QStringLiteral("APP"), QString(),
                               QStringLiteral("d u p ")});
        statement(insert,
                  {12, QStringLiteral("number"), QStringLiteral("APP"), QString(), QStringLiteral("n ")});
        statement(insert, {editor, QStringLiteral("Editor"), QStringLiteral("TOOL"), QVariant(),
                           ItemDatabase::SpaceText(QStringLiteral("Editor"))});

        // What ScanAll's sources find, stored with AddItem's statements one after the other.
        const auto replay = [&](bool walk) {
            QList<APPBLOCK> found;
            store->ScanUninstall(found);
            for (const InstalledApps::App &app : InstalledApps::list())
                found.append({app.desktopFile, app.name, QString(), {}, {}, {}, {}});
            QStringList walked;
            for (int folder : {2, 0, 16, 11, 7}) {
                const QString path = store->GetSpecialFolder(folder);
                if (walk && !path.isEmpty() && !walked.contains(path)) {
                    walked.append(path);
                    store->ScanDir(path, found);
                }
            }
            store->ScanAppPaths(found);
            return rowsAfter([&] {
                QCOMPARE(found.size(), walk ? 8 : 5);
                for (const APPBLOCK &record : std::as_const(found))
                    addItemStatements(record.path, record.alias, QStringLiteral("APP"), record.info);
            });
        };
        QStringList expected = replay(true);
        store->ScanAll();
        QCOMPARE(itemRows(), expected);
        QSqlQuery count;
        count.prepare(QStringLiteral("SELECT count(*) FROM ITEMBOX WHERE path = ?"));
        count.addBindValue(half);
        QVERIFY(count.exec() && count.next());
        QCOMPARE(count.value(0).toInt(), 1);

        const QVariant handle = QSqlDatabase::database().driver()->handle();
        sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
        // (AddItem writes the path with half a surrogate pair again; it is gone now.)
        addAppPath(QStringLiteral("half.exe"), {{"Default", "/no/such.exe"}});
        expected = replay(false);
        const qint64 changes = sqlite3_total_changes64(connection);
        store->ScanAll();
        QCOMPARE(itemRows(), expected);
        QCOMPARE(sqlite3_total_changes64(connection), changes);
    }

    // SearchItems gives the same list, field by field, as its statements on
    // random catalogs, learned rows and texts, for several list lengths, while
    // the store changes the catalog between searches. The first round is a
    // catalog as this store writes it; in the second some aliases hold a NUL; the
    // third is loaded from a file that another program wrote (index texts that
    // are not the spaced alias) and holds half a surrogate pair in an alias.
    void searchAsTheStatements()
    {
        QRandomGenerator random(77);
        const QList<int> lengths = {0, 1, 5, 50};
        QStringList texts = CatalogFixture::badTexts();
        texts += {QStringLiteral("a").repeated(128),
                  QStringLiteral("a").repeated(129),
                  QStringLiteral("OR"),
                  QStringLiteral("NEAR"),
                  QStringLiteral("\u212a"),
                  QStringLiteral("k")};
        auto store = CatalogFixture::openFreshCatalog();
        int compared = 0, found = 0, fromMemory = 0;
        const auto compare = [&](const QString &text, const QString &when) {
            for (int maxCount : lengths) {
                QList<APPBLOCK> mine;
                int matches;
                {
                    MatchCounter counter;
                    store->SearchItems(text, mine, maxCount);
                    matches = counter.matches;
                }
                const QStringList theirs = described(searchStatements(text, maxCount));
                if (described(mine) != theirs) {
                    qWarning() << "mine:" << described(mine);
                    qWarning() << "theirs:" << theirs;
                    QFAIL(qPrintable(
                        QStringLiteral("%1: text \"%2\", %3 records at most").arg(when, text).arg(maxCount)));
                }
                ++compared;
                found += theirs.isEmpty() ? 0 : 1;
                if (matches == 0 && !theirs.isEmpty())
                    ++fromMemory;
            }
        };

        for (int round = 0; round < 3; ++round) {
            QStringList aliases;
            for (int i = 0; i < 1500; ++i) {
                QString alias = randomText(random, random.bounded(1, 12));
                if (round == 1 && i % 300 == 7)
                    alias.insert(1, QChar(0));
                QString path = QStringLiteral("/opt/r%1/item%2").arg(round).arg(i);
                store->AddItem(path, alias, QStringLiteral("APP"), QStringLiteral("info %1").arg(i));
                aliases.append(alias);
            }
            if (round == 2) {
                // Index texts another program stored: the alias unspaced (tokens
                // of several characters), in upper or lower case.
                CatalogFixture::rows(QStringLiteral("UPDATE ITEMBOX set ind = alias where rowid % 10 = 3"));
                CatalogFixture::rows(
                    QStringLiteral("UPDATE ITEMBOX set ind = upper(ind) where rowid % 10 = 5"));
                CatalogFixture::rows(
                    QStringLiteral("UPDATE ITEMBOX set ind = lower(alias) where rowid % 10 = 7"));
                APPBLOCK half;
                half.rowid = QStringLiteral("4");
                half.alias = QString(QChar(0xD800)) + QStringLiteral("ab");
                store->UpdateAlias(half);
                store.reset(); // saves data.db
                store = std::make_unique<ItemDatabase>();
                store->OpenCatalog();
            }
            for (int i = 0; i < 200; ++i)
                store->AddQuick(QString::number(random.bounded(1, 1600)), randomTyped(random, aliases));
            const int memoryBefore = fromMemory, foundBefore = found;
            for (const QString &text : std::as_const(texts))
                compare(text, QStringLiteral("round %1, awkward texts").arg(round));

            for (int step = 0; step < 150; ++step) {
                const int op = random.bounded(100);
                const QString rowid = QString::number(random.bounded(1, 1600 * (round + 1)));
                const QString alias = randomText(random, random.bounded(1, 10));
                if (op < 30) {
                    // Only searches; the learned rows change below.
                } else if (op < 45) {
                    store->AddQuick(rowid, randomTyped(random, aliases));
                } else if (op < 50) {
                    store->AddTop(rowid);
                } else if (op < 62) {
                    QString path = QStringLiteral("/opt/r%1/item%2").arg(round).arg(random.bounded(1600));
                    store->AddItem(path, alias, QStringLiteral("APP"), QString());
                    aliases.append(alias);
                } else if (op < 74) {
                    APPBLOCK item;
                    item.rowid = rowid;
                    item.alias = alias;
                    store->UpdateAlias(item);
                    aliases.append(alias);
                } else if (op < 84) {
                    store->DeleteItem(QStringLiteral("/opt/r%1/item%2").arg(round).arg(random.bounded(1500)));
                } else if (op < 87) {
                    CatalogFixture::rows(
                        QStringLiteral("UPDATE QUICK set exec = '%1' where id % 50 = 3").arg(rowid));
                } else if (op < 90) {
                    // Another writer than the store renames an item.
                    statement(QStringLiteral("UPDATE ITEMBOX set alias = ?, ind = ? where rowid = ?"),
                              {alias, ItemDatabase::SpaceText(alias), rowid});
                    aliases.append(alias);
                } else if (op < 96) {
                    store.reset(); // saves data.db
                    store = std::make_unique<ItemDatabase>();
                    store->OpenCatalog();
                } else if (op < 97) {
                    // The item table made again, then filled by the store.
                    CatalogFixture::rows(QStringLiteral("DROP TABLE ITEMBOX"));
                    CatalogFixture::rows(QLatin1String(ItemTable));
                    for (int i = 0; i < 300; ++i) {
                        QString path = QStringLiteral("/opt/again/item%1").arg(i);
                        store->AddItem(path, aliases.at(random.bounded(aliases.size())),
                                       QStringLiteral("APP"), QString());
                    }
                }
                const QString when =
                    QStringLiteral("round %1, step %2 (operation %3)").arg(round).arg(step).arg(op);
                for (int i = 0; i < 3; ++i)
                    compare(randomTyped(random, aliases), when);
                if (QTest::currentTestFailed())
                    return;
            }
            qInfo("round %d: %d lists not empty, %d of these found without the full-text statement", round,
                  found - foundBefore, fromMemory - memoryBefore);
            // Most lists of a catalog that this store wrote come from memory.
            if (round < 2)
                QVERIFY(fromMemory - memoryBefore > (found - foundBefore) / 2);
        }
        qInfo("%d lists compared, %d not empty", compared, found);
    }
};

TOLVANE_TEST_MAIN(TestCatalogEquivalence)
#include "test_catalog_equivalence.moc"
