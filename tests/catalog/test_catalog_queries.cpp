/*
 * Tests ItemDatabase's search, learning and item editing, each slot against a fresh, empty catalog
 * built by init and dropped by cleanup. The searches show one order of results: learned rows for
 * the exact text, ordered by launch count; then case-sensitive prefix matches by descending rowid;
 * then other case-insensitive matches by ascending rowid; cut to the maximum asked for.
 * StatementTrace hooks SQLite's statement trace on the catalog's connection, and ranFullText reads
 * that trace to tell whether a search reached its full-text step. Other slots cover path
 * normalization, deletion with its learning, top items and applications found through installed
 * desktop entries.
 */
#include "catalogfixture.h"
#include "fileicons.h"
#include "testmain.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QtTest>

#include <sqlite3.h>

using namespace CatalogFixture;

namespace {

// Records the statements SQLite runs on the catalog's connection.
class StatementTrace
{
public:
    // Needs an open default QSQLITE connection, which the catalog opened in init provides. The
    // driver handle is a QVariant holding a sqlite3 pointer, and constData points at that pointer.
    StatementTrace()
    {
        const QVariant handle = QSqlDatabase::database().driver()->handle();
        m_db = *static_cast<sqlite3 *const *>(handle.constData());
        // SQLITE_TRACE_STMT calls record as each statement starts, with this object as its
        // context.
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementTrace::record, this);
    }
    // A zero mask unregisters the callback so SQLite never calls record on a destroyed object.
    ~StatementTrace() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    // The SQL text of each traced statement, in the order SQLite started them.
    QStringList statements;

private:
    // sqlite3_sql gives the statement's text as prepared, with parameters left as placeholders, so
    // the prefix test in ranFullText sees the same text on every read.
    static int record(unsigned, void *context, void *statement, void *)
    {
        auto *self = static_cast<StatementTrace *>(context);
        self->statements.append(QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement))));
        return 0;
    }
    sqlite3 *m_db = nullptr;
};

// Whether the full-text step ran, after `learned` learned items were read: its
// statement, or the read of a row it found (the step answers most texts from the
// item rows the store keeps in memory).
bool ranFullText(const QStringList &statements, int learned)
{
    // Each learned record costs one read by rowid, so only reads beyond `learned` can come from
    // the full-text step: with learned = 6, six reads give false and seven give true.
    int reads = 0;
    for (const QString &statement : statements) {
        // Any MATCH statement is the full-text query itself.
        if (statement.contains(QLatin1String("MATCH")))
            return true;
        if (statement.startsWith(QLatin1String("SELECT path,alias,info,rowid from ITEMBOX where rowid")))
            ++reads;
    }
    return reads > learned;
}

} // namespace

class TestCatalogQueries : public QObject
{
    Q_OBJECT

private:
    // Replaced in every init and reset in cleanup, so no slot sees another's items.
    std::unique_ptr<ItemDatabase> db;

private slots:
    void init()
    {
        // The sandbox is reset before the catalog opens, so it starts with no file and no items.
        resetSandbox();
        db = openFreshCatalog();
        // topItems outlives the slots, and the database can empty it, so it is cleared to start
        // each slot alike.
        topItems.clear();
    }
    void cleanup() { db.reset(); }

    void appblockTravelsInAVariant()
    {
        // APPBLOCK must be registered under the name "APPBLOCK" for QVariant to carry it; the
        // fifth field of the initializer is rowid, and it survives the round trip.
        const int id = appblockMetaType();
        QCOMPARE(QMetaType::fromName("APPBLOCK").id(), id);
        APPBLOCK record{QStringLiteral("/p"),
                        QStringLiteral("a"),
                        QStringLiteral("i"),
                        QStringLiteral("k"),
                        QStringLiteral("7"),
                        QString(),
                        QIcon()};
        const QVariant variant = QVariant::fromValue(record);
        QCOMPARE(variant.typeName(), "APPBLOCK");
        QCOMPARE(variant.value<APPBLOCK>().rowid, QStringLiteral("7"));
    }

    // SpaceText puts one blank after each character, a blank included: "a b" gives "a", " ", "b"
    // each followed by a blank, that is "a  b ". A surrogate pair gets a single blank after the
    // pair, and a lone high surrogate counts as one character of its own.
    void spaceText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spaced");
        QTest::newRow("letters") << "abc"
                                 << "a b c ";
        QTest::newRow("one blank") << "a b"
                                   << "a  b ";
        QTest::newRow("two blanks") << "a  b"
                                    << "a   b ";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blank") << " "
                               << " ";
        QTest::newRow("outside the basic plane")
            << QString::fromUtf8("x\xF0\x9F\x98\x80y") << QString::fromUtf8("x \xF0\x9F\x98\x80 y ");
        QTest::newRow("lone high surrogate") << (QString(QChar(0xD83D)) + QLatin1Char('a'))
                                             << (QString(QChar(0xD83D)) + QStringLiteral(" a "));
    }

    void spaceText()
    {
        QFETCH(QString, text);
        QFETCH(QString, spaced);
        QCOMPARE(ItemDatabase::SpaceText(text), spaced);
    }

    // piano is launched twice with "no" and Nokia once, so QUICK holds two rows for key "no" with
    // hot counts 2 and 1.
    void learnedRowsComeFirstForTheirExactText()
    {
        addNamedItem(*db, QStringLiteral("nodejs"));
        const QString nokia = addNamedItem(*db, QStringLiteral("Nokia"));
        const QString piano = addNamedItem(*db, QStringLiteral("piano"));
        launch(*db, piano, QStringLiteral("no"), 2);
        launch(*db, nokia, QStringLiteral("no"));
        QCOMPARE(rows(QStringLiteral("SELECT key,exec,hot FROM QUICK ORDER BY id")),
                 QStringList({"no|" + piano + "|2", "no|" + nokia + "|1"}));

        // The learned rows come first by count (piano, Nokia); nodejs follows as a prefix match.
        QCOMPARE(search(*db, QStringLiteral("no")), QStringList({"piano", "Nokia", "nodejs"}));
        // Other texts do not use the learned rows of "no".
        QCOMPARE(search(*db, QStringLiteral("No")), QStringList({"Nokia", "nodejs", "piano"}));
        // "n" is a case-sensitive prefix of nodejs only; Nokia (rowid 2) and piano (rowid 3)
        // follow in ascending rowid.
        QCOMPARE(search(*db, QStringLiteral("n")), QStringList({"nodejs", "Nokia", "piano"}));

        QList<APPBLOCK> found;
        // A record's key is the searched text; a record found in the catalog has no extra and no
        // icon.
        db->SearchItems(QStringLiteral("no"), found, 5);
        QCOMPARE(found.size(), 3);
        for (const APPBLOCK &record : found) {
            QCOMPARE(record.key, QStringLiteral("no"));
            QVERIFY(record.extra.isEmpty());
            QVERIFY(record.icon.isNull());
        }
        QCOMPARE(found[0].rowid, piano);
        QCOMPARE(found[0].path, itemPath(QStringLiteral("piano.exe")));
    }

    void learnedRowsNeedNotMatchAndAreListedOnce()
    {
        const QString firefox = addNamedItem(*db, QStringLiteral("Firefox"));
        addNamedItem(*db, QStringLiteral("ffmpeg"));
        // "ff" is not in "Firefox", so a learned row is listed even when the item does not match
        // its text.
        launch(*db, firefox, QStringLiteral("ff"));
        // A learned row for an item that is gone is passed over.
        QVERIFY(db->AddQuick(QStringLiteral("999"), QStringLiteral("ff")));
        QCOMPARE(search(*db, QStringLiteral("ff")), QStringList({"Firefox", "ffmpeg"}));
        launch(*db, firefox, QStringLiteral("F"), 1);
        // Firefox is both learned for "F" and a prefix match for it, yet it is listed once.
        QCOMPARE(search(*db, QStringLiteral("F")), QStringList({"Firefox", "ffmpeg"}));
    }

    // tool i is launched i times with "ed", so the learned order is tool6 down to tool1; no tool
    // name contains "ed", while "edit" is found only by the full-text step.
    void fullLearnedListRunsNoFullTextQuery()
    {
        QStringList learned;
        for (int i = 1; i <= 6; ++i) {
            const QString rowid = addNamedItem(*db, QStringLiteral("tool%1").arg(i));
            launch(*db, rowid, QStringLiteral("ed"), i);
            learned.prepend(QStringLiteral("tool%1").arg(i));
        }
        addNamedItem(*db, QStringLiteral("edit"));
        {
            StatementTrace trace;
            // Five learned records fill a list of five, so the search stops without the full-text
            // query and without reading more rows than were learned.
            QCOMPARE(search(*db, QStringLiteral("ed"), 5), learned.mid(0, 5));
            QVERIFY(!ranFullText(trace.statements, 6));
            // Guards the check above: an empty trace would pass it too.
            QVERIFY(!trace.statements.isEmpty());
        }
        {
            // Six learned records leave room for nothing else, but the list is not full
            // while they are read: the full-text query runs.
            StatementTrace trace;
            QCOMPARE(search(*db, QStringLiteral("ed"), 6), learned);
            QVERIFY(ranFullText(trace.statements, 6));
        }
        // With room for a seventh, the unlearned match "edit" follows all six learned rows.
        QCOMPARE(search(*db, QStringLiteral("ed"), 7), learned + QStringList{"edit"});
    }

    void prefixMatchesComeFirstInDescendingRowid()
    {
        addNamedItem(*db, QStringLiteral("Paint"));
        addNamedItem(*db, QStringLiteral("spa"));
        addNamedItem(*db, QStringLiteral("pad"));
        addNamedItem(*db, QStringLiteral("pxa"));
        // "pa" is a prefix of pad only: Paint (rowid 1) and spa (rowid 2) follow in ascending
        // rowid, and pxa does not contain "pa".
        QCOMPARE(search(*db, QStringLiteral("pa")), QStringList({"pad", "Paint", "spa"}));

        addNamedItem(*db, QStringLiteral("pal"));
        addNamedItem(*db, QStringLiteral("pat"));
        // The prefix matches pat, pal and pad come by descending rowid (6, 5, 3), then Paint and
        // spa by ascending rowid.
        QCOMPARE(search(*db, QStringLiteral("pa"), 10), QStringList({"pat", "pal", "pad", "Paint", "spa"}));
        // "Pa" is a case-sensitive prefix of "Paint" only.
        QCOMPARE(search(*db, QStringLiteral("Pa"), 10), QStringList({"Paint", "spa", "pad", "pal", "pat"}));
    }

    void resultsAreCutToTheMaximum()
    {
        // ab1 to ab6 get rowids 1 to 6 and xab1 to xab6 get 7 to 12.
        for (int i = 1; i <= 6; ++i)
            addNamedItem(*db, QStringLiteral("ab%1").arg(i));
        for (int i = 1; i <= 6; ++i)
            addNamedItem(*db, QStringLiteral("xab%1").arg(i));
        QCOMPARE(search(*db, QStringLiteral("ab"), 3), QStringList({"ab6", "ab5", "ab4"}));
        // Six prefix matches by descending rowid, then the first two others by ascending rowid.
        QCOMPARE(search(*db, QStringLiteral("ab"), 8),
                 QStringList({"ab6", "ab5", "ab4", "ab3", "ab2", "ab1", "xab1", "xab2"}));
        QCOMPARE(search(*db, QStringLiteral("xab"), 2), QStringList({"xab6", "xab5"}));
        // "b" begins no name, so all are ordered by ascending rowid.
        QCOMPARE(search(*db, QStringLiteral("b"), 3), QStringList({"ab1", "ab2", "ab3"}));
        // A maximum of zero gives no results.
        QCOMPARE(search(*db, QStringLiteral("ab"), 0), QStringList());

        const QString learned = rowidOf(itemPath(QStringLiteral("xab3.exe")));
        launch(*db, learned, QStringLiteral("ab"));
        // The learned xab3 goes first and takes a place of the three.
        QCOMPARE(search(*db, QStringLiteral("ab"), 3), QStringList({"xab3", "ab6", "ab5"}));
        QCOMPARE(search(*db, QStringLiteral("ab"), 1), QStringList({"xab3"}));
        // Twelve results for room for fourteen: xab3 is listed once, not again among the others.
        QCOMPARE(search(*db, QStringLiteral("ab"), 14),
                 QStringList({"xab3", "ab6", "ab5", "ab4", "ab3", "ab2", "ab1", "xab1", "xab2", "xab4",
                              "xab5", "xab6"}));
    }

    void invalidFullTextQueryGivesLearnedRecordsOnly()
    {
        const QString quoted = addNamedItem(*db, QStringLiteral("say \"hi\""));
        addNamedItem(*db, QStringLiteral("(paren)"));
        // A lone quote is learned for the quoted item, so the search for it lists that item
        // although the text alone finds nothing.
        launch(*db, quoted, QStringLiteral("\""));
        QCOMPARE(search(*db, QStringLiteral("\"")), QStringList({"say \"hi\""}));
        // "(paren)" contains the text, but with no learned row the search for it finds nothing.
        QCOMPARE(search(*db, QStringLiteral("(")), QStringList());
        QCOMPARE(search(*db, QStringLiteral("say")), QStringList({"say \"hi\""}));
    }

    void badInputLeavesTheCatalogUnchanged_data()
    {
        QTest::addColumn<QString>("text");
        const QStringList texts = CatalogFixture::badTexts();
        // Each row is named by the hex of its text's UTF-8 bytes, so blank and control characters
        // still give a readable row name.
        for (const QString &text : texts)
            QTest::newRow(text.toUtf8().toHex().constData()) << text;
    }

    void badInputLeavesTheCatalogUnchanged()
    {
        QFETCH(QString, text);
        // The names hold full-text operators (OR, NEAR), quotes, percent, backslashes, underscore,
        // SQL text, a long run of letters and non-ASCII script.
        const QStringList names = {"a OR b",
                                   "say \"hi\"",
                                   "100% sure",
                                   "C:\\Windows\\notepad",
                                   "under_score",
                                   "'; DROP TABLE ITEMBOX; --",
                                   QString(66, QLatin1Char('a')),
                                   QString::fromUtf8("caf\xC3\xA9 \xF0\x9F\x98\x80"),
                                   QString::fromUtf8("\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA"),
                                   "NEAR and far"};
        for (const QString &name : names)
            addItem(*db, name, itemPath(QString::number(qHash(name)) + ".exe"));
        // A learned row is in place before the snapshot, so the learning tables are part of what
        // must stay as it was.
        launch(*db, rowidOf(itemPath(QString::number(qHash(names[0])) + ".exe")), QStringLiteral("or"));
        QList<APPBLOCK> all;
        db->GetAllItems(all);
        const QStringList before = snapshot();

        QList<APPBLOCK> found;
        db->SearchItems(text, found, 10);
        for (const APPBLOCK &record : found)
            QVERIFY2(record.alias.contains(text, Qt::CaseInsensitive), qPrintable(record.alias));
        QVERIFY(found.size() <= 10);

        QCOMPARE(snapshot(), before);
        QList<APPBLOCK> after;
        db->GetAllItems(after);
        QCOMPARE(aliases(after), aliases(all));
        // The count is a string; ten names added give "10".
        QCOMPARE(db->GetItemCount(), QString::number(names.size()));
    }

    void unusualNamesAreStoredAndFoundAsTheyAre()
    {
        const QString alias = QString::fromUtf8("Caf\xC3\xA9 \"Quote\" 100% d\xC3\xA9j\xC3\xA0");
        QString path = TestSandbox::path(QString::fromUtf8("it's/50%/\xC3\xBCn\xC3\xAF.exe"));
        // The alias has quotes, percent and accents; the path has an apostrophe, percent and
        // non-ASCII letters, and both come back exactly as stored.
        const QString rowid = addItem(*db, alias, path, true);
        QVERIFY(!rowid.isEmpty());
        QList<APPBLOCK> all;
        db->GetAllItems(all);
        QCOMPARE(all.size(), 1);
        QCOMPARE(all[0].alias, alias);
        QCOMPARE(all[0].path, path);
        QCOMPARE(all[0].rowid, rowid);
        // An item read with GetAllItems has an empty key.
        QVERIFY(all[0].key.isEmpty());
        QCOMPARE(search(*db, QStringLiteral("Caf")), QStringList{alias});
        QCOMPARE(search(*db, QStringLiteral("100%")), QStringList{alias});
        QCOMPARE(search(*db, QString::fromUtf8("d\xC3\xA9j\xC3\xA0")), QStringList{alias});
        // A text made only of separators gives the full-text index nothing to match.
        QCOMPARE(search(*db, QStringLiteral("%")), QStringList());
        // Balanced quotes make a valid phrase of the spaced text.
        QCOMPARE(search(*db, QStringLiteral("\"Quote\"")), QStringList{alias});
        // DeleteItem takes the same path that was stored, and the catalog is left empty.
        QVERIFY(db->DeleteItem(path));
        QCOMPARE(db->GetItemCount(), QStringLiteral("0"));
    }

    // The full-text index folds only ASCII letters, stops at a NUL and keeps a
    // character outside the basic plane whole; the case-insensitive "contains"
    // test folds more. A result must pass both.
    void resultsPassTheIndexAndTheCaseInsensitiveTest()
    {
        addNamedItem(*db, QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"));
        addNamedItem(*db, QStringLiteral("\u212a") + QStringLiteral("elvin")); // the Kelvin sign
        addNamedItem(*db, QStringLiteral("\u00c9clair"));
        addNamedItem(*db, QStringLiteral("Stra\u00dfe"));
        addNamedItem(*db, QStringLiteral("\U0001F600 smile"));
        // The name holds a NUL between "ab" and "cd"; one result for "ab" and none for "cd" show
        // the index ends the name at the NUL.
        QCOMPARE(search(*db, QStringLiteral("ab")).size(), 1);
        QCOMPARE(search(*db, QStringLiteral("cd")), QStringList());
        QCOMPARE(search(*db, QStringLiteral("elvin")), QStringList{"\u212a"
                                                                   "elvin"});
        // The Kelvin sign is not folded to "k" by the index, so "kelvin" finds nothing.
        QCOMPARE(search(*db, QStringLiteral("kelvin")), QStringList());
        QCOMPARE(search(*db, QStringLiteral("\u00c9")), QStringList{"\u00c9clair"});
        // The index folds only ASCII, so lowercase "é" does not find "Éclair".
        QCOMPARE(search(*db, QStringLiteral("\u00e9")), QStringList());
        QCOMPARE(search(*db, QStringLiteral("\u00e9CLAIR")), QStringList());
        QCOMPARE(search(*db, QStringLiteral("stra\u00df")), QStringList{"Stra\u00dfe"});
        // "ß" is not folded to "ss".
        QCOMPARE(search(*db, QStringLiteral("strass")), QStringList());
        QCOMPARE(search(*db, QStringLiteral("\U0001F600")), QStringList{"\U0001F600 smile"});
        // The ASCII letters around an emoji are still folded, so "SMILE" finds it.
        QCOMPARE(search(*db, QStringLiteral("SMILE")), QStringList{"\U0001F600 smile"});
    }

    void addItemKeepsOneRowPerPath()
    {
        QString path = QStringLiteral("C:\\Program Files\\App\\app.exe");
        // AddItem rewrites the path it is given in place, backslashes to forward slashes; ind
        // holds SpaceText of the alias.
        QVERIFY(db->AddItem(path, QStringLiteral("App"), QStringLiteral("TOOL"), QStringLiteral("1.0")));
        QCOMPARE(path, QStringLiteral("C:/Program Files/App/app.exe"));
        QCOMPARE(rows(QStringLiteral("SELECT path,alias,type,info,ind FROM ITEMBOX")),
                 QStringList{"C:/Program Files/App/app.exe|App|TOOL|1.0|A p p "});

        QString again = QStringLiteral("C:\\Program Files\\App\\app.exe");
        QVERIFY(db->AddItem(again, QStringLiteral("Renamed"), QStringLiteral("APP"), QString()));
        QString forward = QStringLiteral("C:/Program Files/App/app.exe");
        // Both later calls name the same row, whichever slash the path uses.
        QVERIFY(
            db->AddItem(forward, QStringLiteral("Final name"), QStringLiteral("APP"), QStringLiteral("2")));
        // One row remains with rowid 1: alias, info and ind follow the last call, while type keeps
        // "TOOL" from the first.
        QCOMPARE(rows(QStringLiteral("SELECT rowid,path,alias,type,info,ind FROM ITEMBOX")),
                 QStringList{"1|C:/Program Files/App/app.exe|Final name|TOOL|2|F i n a l  n a m e "});
        QCOMPARE(search(*db, QStringLiteral("Final")), QStringList{"Final name"});
        // The old alias is gone from the index, and "App" in the path finds nothing.
        QCOMPARE(search(*db, QStringLiteral("App")), QStringList());
    }

    void deleteItemRemovesTheItemAndItsLearning()
    {
        const QString keep = addNamedItem(*db, QStringLiteral("keep"));
        const QString gone = addNamedItem(*db, QStringLiteral("gone"));
        // keep gets counts 2 under "k" and 1 under "g", so its TOP count is 3; gone gets 3 and 1.
        launch(*db, keep, QStringLiteral("k"), 2);
        launch(*db, gone, QStringLiteral("k"), 3);
        launch(*db, gone, QStringLiteral("g"));
        launch(*db, keep, QStringLiteral("g"));

        QStringList before = snapshot();
        // Deleting a path that names no row still returns true and changes nothing.
        QVERIFY(db->DeleteItem(itemPath(QStringLiteral("missing.exe"))));
        // The path is taken as given: a backslashed form names no row.
        QString backslashed = itemPath(QStringLiteral("gone.exe"));
        backslashed.replace(QLatin1Char('/'), QLatin1Char('\\'));
        QVERIFY(db->DeleteItem(backslashed));
        QCOMPARE(snapshot(), before);

        QVERIFY(db->DeleteItem(itemPath(QStringLiteral("gone.exe"))));
        // Only keep's item, learned rows and TOP row remain; every row of gone's is removed.
        QCOMPARE(rows(QStringLiteral("SELECT rowid,alias FROM ITEMBOX")), QStringList{keep + "|keep"});
        QCOMPARE(rows(QStringLiteral("SELECT key,exec,hot FROM QUICK ORDER BY id")),
                 QStringList({"k|" + keep + "|2", "g|" + keep + "|1"}));
        QCOMPARE(rows(QStringLiteral("SELECT ITEMBOX_ID,topnum FROM TOP")), QStringList{keep + "|3"});

        // The application manager's changes, in order: an added item renamed, then
        // deleted with the one kept; a backslashed path added as AddItem adds it.
        const QString added = itemPath(QStringLiteral("added.exe"));
        QString other = itemPath(QStringLiteral("other.exe")).replace(QLatin1Char('/'), QLatin1Char('\\'));
        // Each change is an APPBLOCK whose first field is the path and second the alias: the first
        // two name one path, so one row ends with "Renamed"; the backslashed path is stored with
        // forward slashes; an empty alias deletes keep.
        db->ApplyChanges({{added, QStringLiteral("Added"), {}, {}, {}, {}, {}},
                          {added, QStringLiteral("Renamed"), {}, {}, {}, {}, {}},
                          {other, QStringLiteral("Other"), {}, {}, {}, {}, {}},
                          {itemPath(QStringLiteral("keep.exe")), QString(), {}, {}, {}, {}, {}}});
        QCOMPARE(rows(QStringLiteral("SELECT alias,type FROM ITEMBOX ORDER BY rowid")),
                 QStringList({"Renamed|APP", "Other|APP"}));
        QVERIFY(!rowidOf(itemPath(QStringLiteral("other.exe"))).isEmpty());
        // Deleting keep through ApplyChanges also took its learned rows.
        QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM QUICK")), QStringList{"0"});
    }

    void learningCountsPerTextAndItem()
    {
        const QString a = addNamedItem(*db, QStringLiteral("alpha"));
        QVERIFY(db->AddQuick(a, QStringLiteral("al")));
        // The same text for the same item raises hot to 2; "Al" gets a row of its own, so keys are
        // case-sensitive.
        QVERIFY(db->AddQuick(a, QStringLiteral("al")));
        QVERIFY(db->AddQuick(a, QStringLiteral("Al")));
        QVERIFY(db->AddTop(a));
        QVERIFY(db->AddTop(a));
        // A non-numeric id still returns true and is stored as ITEMBOX_ID 0.
        QVERIFY(db->AddTop(QStringLiteral("not a number")));
        QCOMPARE(rows(QStringLiteral("SELECT key,exec,hot FROM QUICK ORDER BY id")),
                 QStringList({"al|" + a + "|2", "Al|" + a + "|1"}));
        QCOMPARE(rows(QStringLiteral("SELECT ITEMBOX_ID,topnum FROM TOP ORDER BY id")),
                 QStringList({a + "|2", "0|1"}));
    }

    void topItemsHoldTheFourMostLaunched()
    {
        QStringList rowids;
        for (int i = 1; i <= 3; ++i) {
            rowids.append(addNamedItem(*db, QStringLiteral("item%1").arg(i), true));
            // item i is launched i times, so the order is item3, item2, item1.
            launch(*db, rowids.last(), QStringLiteral("x"), i);
        }
        QVERIFY(db->GetTopItems(topItems));
        QCOMPARE(aliases(topItems), QStringList({"item3", "item2", "item1"}));
        const APPBLOCK &first = topItems.first();
        // A top item's key is its alias, and its icon is null exactly when FileIcons gives a null
        // icon for its path.
        QCOMPARE(first.key, first.alias);
        QCOMPARE(first.rowid, rowids.last());
        QCOMPARE(first.path, itemPath(QStringLiteral("item3.exe")));
        QCOMPARE(first.icon.isNull(), FileIcons::icon(QFileInfo(first.path)).isNull());

        for (int i = 4; i <= 10; ++i)
            launch(*db, addNamedItem(*db, QStringLiteral("item%1").arg(i)), QStringLiteral("x"), i);
        // A launch count whose item is gone is passed over and does not count.
        QVERIFY(QSqlQuery().exec(QStringLiteral("INSERT INTO TOP (ITEMBOX_ID, topnum) values(999, 100)")));
        QVERIFY(db->GetTopItems(topItems));
        // Only four are kept, by launch count: items 10 down to 7.
        QCOMPARE(aliases(topItems), QStringList({"item10", "item9", "item8", "item7"}));

        // The list given is emptied first; renaming an item empties topItems.
        QList<APPBLOCK> other{APPBLOCK()};
        db->GetTopItems(other);
        // The list passed in held one record before; after the call it holds exactly the four top
        // items.
        QCOMPARE(other.size(), 4);
        APPBLOCK renamed = topItems.first();
        renamed.alias = QStringLiteral("renamed ten");
        // UpdateAlias changes alias and ind together, so the new name is found and the old one is
        // not.
        QVERIFY(db->UpdateAlias(renamed));
        QVERIFY(topItems.isEmpty());
        QCOMPARE(search(*db, QStringLiteral("ten")), QStringList{"renamed ten"});
        QCOMPARE(search(*db, QStringLiteral("item10")), QStringList());
        QCOMPARE(rows(QStringLiteral("SELECT ind FROM ITEMBOX WHERE rowid = ") + renamed.rowid),
                 QStringList{"r e n a m e d  t e n "});
    }

    void emptyCatalog()
    {
        // An empty catalog counts "0", finds nothing and gives empty lists, with GetTopItems still
        // returning true.
        QCOMPARE(db->GetItemCount(), QStringLiteral("0"));
        QCOMPARE(search(*db, QStringLiteral("a")), QStringList());
        QVERIFY(db->GetTopItems(topItems));
        QVERIFY(topItems.isEmpty());
        QList<APPBLOCK> all;
        db->GetAllItems(all);
        QVERIFY(all.isEmpty());
    }

    // After the rules' own results, installed applications found by their generic
    // name, keywords (in the user's language) or command name: words that begin
    // with the text first, case and accents aside; each row says what matched.
    void findsApplicationsByWhatTheyAreFor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("launchedWith");
        QTest::addColumn<int>("maxCount");
        // Each expected entry is the alias, "|", then the record's extra: the matched text as the
        // desktop entry writes it, or empty when the alias or a learned row gave the result.
        QTest::addColumn<QStringList>("found"); // alias|what matched
        QTest::newRow("generic name") << "browser"
                                      << ""
                                      << "" << 5 << QStringList{"Firefox ESR|Web Browser"};
        QTest::newRow("keyword, word start before inside, deleted left out")
            << "ZIP"
            << ""
            << "" << 5 << QStringList{"Archive Manager|zip", "Package Tool|gunzip"};
        QTest::newRow("up to the list length") << "zip"
                                               << ""
                                               << "" << 1 << QStringList{"Archive Manager|zip"};
        QTest::newRow("accents aside") << "editeur"
                                       << ""
                                       << "" << 5
                                       << QStringList{QString::fromUtf8("GIMP|\xC3\xA9"
                                                                        "diteur")};
        QTest::newRow("command name") << "gnome"
                                      << ""
                                      << "" << 5 << QStringList{"Terminal|gnome-terminal"};
        // "Archive Manager" is found by its name, so its extra is empty; Package Tool is found by
        // its generic name after it.
        QTest::newRow("name results first, then by use")
            << "manager"
            << ""
            << "" << 5 << QStringList{"Archive Manager|", "Package Tool|File Manager"};
        // GIMP Image Editor matches by name and by generic name but is listed only once, as a name
        // result.
        QTest::newRow("name matches too: listed once")
            << "image"
            << ""
            << "" << 5 << QStringList{"GIMP Image Editor|", "GIMP|Image Editor"};
        QTest::newRow("keywords in the user's language") << "rechnen"
                                                         << "de"
                                                         << "" << 5 << QStringList{"Calculator|Rechnen"};
        QTest::newRow("untranslated keywords elsewhere") << "math"
                                                         << ""
                                                         << "" << 5 << QStringList{"Calculator|math"};
        // Once launched with "browser", Firefox ESR is a learned row: listed with an empty extra.
        QTest::newRow("learned as any other") << "browser"
                                              << ""
                                              << "browser" << 5 << QStringList{"Firefox ESR|"};
    }

    void findsApplicationsByWhatTheyAreFor()
    {
        QFETCH(QString, text);
        QFETCH(QString, language);
        QFETCH(QString, launchedWith);
        QFETCH(int, maxCount);
        QFETCH(QStringList, found);

        // The terminal entry's command is this script in the sandbox, made executable by its owner
        // below.
        const QString terminal =
            createFile(TestSandbox::path(QStringLiteral("progs/gnome-terminal")), "#!/bin/sh\n");
        QFile::setPermissions(terminal, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QStringList files = {
            writeDesktopEntry(QStringLiteral("firefox.desktop"), QStringLiteral("Firefox ESR"),
                              {"GenericName=Web Browser", "Keywords=Internet;WWW;"}),
            writeDesktopEntry(QStringLiteral("archive.desktop"), QStringLiteral("Archive Manager"),
                              {"Keywords=zip;tar;extract;"}),
            writeDesktopEntry(QStringLiteral("package.desktop"), QStringLiteral("Package Tool"),
                              {"GenericName=File Manager", "Keywords=deb;gunzip;"}),
            writeDesktopEntry(QStringLiteral("zapper.desktop"), QStringLiteral("Zapper"), {"Keywords=zip;"}),
            writeDesktopEntry(QStringLiteral("gimp.desktop"), QStringLiteral("GIMP"),
                              {"GenericName=Image Editor", QString::fromUtf8("Keywords=photo;\xC3\xA9"
                                                                             "diteur;")}),
            writeDesktopEntry(QStringLiteral("gimpimage.desktop"), QStringLiteral("GIMP Image Editor"),
                              {"GenericName=Image Editor"}),
            writeDesktopEntry(QStringLiteral("calc.desktop"), QStringLiteral("Calculator"),
                              {"Keywords=math;arithmetic;", "Keywords[de]=Rechnen;Mathematik;"}),
            writeDesktopEntry(QStringLiteral("terminal.desktop"), QStringLiteral("Terminal"),
                              {"Keywords=shell;prompt;"}, QString(), terminal)};
        // Every entry must be listed before scanning, or ScanAll could miss some.
        QVERIFY(waitUntilInstalled(files));
        // GIO reads the entries in the language of the moment.
        qputenv("LANGUAGE", language.toUtf8());
        db->ScanAll();
        qunsetenv("LANGUAGE");
        // The user deleted this one: it stays out, also when its keyword matches.
        QVERIFY(db->DeleteItem(files[3]));
        if (!launchedWith.isEmpty())
            launch(*db, rowidOf(files[0]), launchedWith);

        QList<APPBLOCK> records;
        db->SearchItems(text, records, maxCount);
        QStringList shown;
        for (const APPBLOCK &record : std::as_const(records)) {
            shown.append(record.alias + QLatin1Char('|') + record.extra);
            // Every record keeps the searched text as its key, also when found through a desktop
            // entry.
            QCOMPARE(record.key, text);
        }
        QCOMPARE(shown, found);
    }

    // An item the manager added for a desktop entry before it was installed is
    // found by use once the entry is listed, though its row stays as it was.
    void applicationsFoundByUseFollowTheListing()
    {
        // The item is added by the entry's path before the file exists, so nothing yet gives it a
        // generic name.
        const QString entry = applicationsDir() + QStringLiteral("/sketch.desktop");
        QString path = entry;
        QVERIFY(db->AddItem(path, QStringLiteral("My Sketch"), QStringLiteral("APP"), QString()));
        QCOMPARE(search(*db, QStringLiteral("drawing")), QStringList());
        QCOMPARE(writeDesktopEntry(QStringLiteral("sketch.desktop"), QStringLiteral("Sketch"),
                                   {"GenericName=Drawing Program"}),
                 entry);
        QVERIFY(waitUntilInstalled({entry}));
        const QStringList before = snapshot();
        db->ScanAll();
        // The scan leaves the row as it was, alias "My Sketch" included.
        QCOMPARE(snapshot(), before);
        // The generic name from the now-listed entry finds the item, shown under its stored alias.
        QCOMPARE(search(*db, QStringLiteral("drawing")), QStringList{"My Sketch"});
    }
};

TOLVANE_TEST_MAIN(TestCatalogQueries)
#include "test_catalog_queries.moc"
