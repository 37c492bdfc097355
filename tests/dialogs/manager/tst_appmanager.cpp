/*
 * Drives the application manager dialog (QAppshow) and its add (qAddApp) and rename (qModapp)
 * dialogs with simulated clicks and keys, then checks the table rows and the pendingChanges queue
 * they build. Before every test, init creates a fresh manager loaded with a three-item catalog;
 * after it, cleanup destroys that manager and deletes any answer still armed for a modal dialog.
 * Each answer for a nested dialog is armed with whenModalShows before the click that opens it,
 * because that click returns only after the dialog has closed. Rows are read as "name|path" and
 * changes as "path=alias".
 */
#include "modalanswer.h"
#include "qaddapp.h"
#include "qappshow.h"
#include "qmodapp.h"
#include "testmain.h"

#include "fileicons.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

// Builds a catalog item with a non-empty rowid, unlike the queued changes, which
// renameTwiceKeepsLastName expects to carry an empty rowid, info and key.
APPBLOCK record(const QString &alias, const QString &path)
{
    APPBLOCK r;
    r.alias = alias;
    r.path = path;
    r.rowid = QStringLiteral("1");
    return r;
}

// Three catalog items, deliberately not in name order.
QList<APPBLOCK> catalog()
{
    // SetItems keeps this order, so Gamma is row 0, Alpha row 1 and Beta row 2. Every row number
    // used in the tests depends on it.
    return {record(QStringLiteral("Gamma"), QStringLiteral("/opt/gamma/gamma")),
            record(QStringLiteral("Alpha"), QStringLiteral("/opt/alpha/alpha.sh")),
            record(QStringLiteral("Beta"), QStringLiteral("/opt/beta/beta"))};
}

// Flattens the queue in queue order. A deletion has an empty alias ("/opt/beta/beta=") and an item
// added without browsing has an empty path ("=Delta").
QStringList changes(const QAppshow &dlg)
{
    QStringList out;
    for (const APPBLOCK &c : dlg.pendingChanges)
        out << c.path + QLatin1Char('=') + c.alias;
    return out;
}

QTableWidget *table(QAppshow &dlg)
{
    // Finds the table by its object name, listShow. The result is null if no such child exists,
    // which formAndTable checks before other tests rely on it.
    return dlg.findChild<QTableWidget *>(QStringLiteral("listShow"));
}

// Searches all descendants by object name and returns null when none matches.
QPushButton *button(QWidget *dlg, const char *name)
{
    return dlg->findChild<QPushButton *>(QLatin1String(name));
}

void click(QWidget *dlg, const char *name)
{
    QPushButton *b = button(dlg, name);
    // QVERIFY2 returns from this helper, not from the calling test. A missing button marks the
    // test failed, but the caller's remaining steps still run.
    QVERIFY2(b, name);
    QTest::mouseClick(b, Qt::LeftButton);
}

// The rows as "name|path", top to bottom.
QStringList rows(QAppshow &dlg)
{
    QStringList out;
    QTableWidget *t = table(dlg);
    // Every row is expected to hold an item in both column 0 and column 1.
    for (int r = 0; r < t->rowCount(); ++r)
        out << t->item(r, 0)->text() + QLatin1Char('|') + t->item(r, 1)->text();
    return out;
}

// Returns the first row whose path cell matches the text exactly, or -1. With an empty string it
// finds the first row added without browsing.
int rowOfPath(QAppshow &dlg, const QString &path)
{
    QTableWidget *t = table(dlg);
    for (int r = 0; r < t->rowCount(); ++r) {
        if (t->item(r, 1)->text() == path)
            return r;
    }
    return -1;
}

void clickRow(QAppshow &dlg, int row)
{
    QTableWidget *t = table(dlg);
    // Clicks the centre of the path cell. Because the table selects whole rows, this makes that
    // row current.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(t->item(row, 1)).center());
}

void clickHeader(QAppshow &dlg, int section)
{
    QHeaderView *h = table(dlg)->horizontalHeader();
    // Clicks 30 pixels right of the section's left edge, halfway down the header. With the column
    // widths of 180 and 260 that formAndTable checks, this lands inside the section.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(section) + 30, h->height() / 2));
}

// Answers the next add dialog: optionally browses to `file`, then types `name`
// (when not null) and clicks OK.
void answerAdd(const QString &name, const QString &file = QString())
{
    // Both dialogs are modal, so the file dialog's answer is armed inside the add dialog's answer,
    // just before btnPath. A null name keeps whatever the browse filled in, while an empty but
    // non-null name clears the field.
    whenModalShows<qAddApp>([name, file](qAddApp *add) {
        if (!file.isEmpty()) {
            whenModalShows<QFileDialog>([file](QFileDialog *fd) {
                fd->selectFile(file);
                static_cast<QDialog *>(fd)->accept();
            });
            click(add, "btnPath");
        }
        if (!name.isNull()) {
            auto edit = add->findChild<QLineEdit *>(QStringLiteral("edtName"));
            edit->clear();
            QTest::keyClicks(edit, name);
        }
        click(add, "btnOK");
    });
}

// Answers the next rename dialog with `name`, typed over the selected old name.
void answerRename(const QString &name)
{
    // The rename field opens with the old name selected, as renameToSameNameChangesNothing checks,
    // so typed text replaces it. An empty name clears the field outright, because typing nothing
    // would leave the old name in place.
    whenModalShows<qModapp>([name](qModapp *mod) {
        auto edit = mod->findChild<QLineEdit *>(QStringLiteral("edtNew"));
        if (name.isEmpty())
            edit->clear();
        else
            QTest::keyClicks(edit, name);
        click(mod, "btnOK");
    });
}

// Makes the row current, arms the rename answer, then clicks btnModify, which renames the current
// row.
void renameRow(QAppshow &dlg, int row, const QString &name)
{
    clickRow(dlg, row);
    answerRename(name);
    click(&dlg, "btnModify");
}

// Shown and holding the keyboard focus.
bool showActive(QWidget *w)
{
    // Key events go to the focus widget of the active window, so keyboard tests need activation
    // and not just show. Returns false if the window does not become active in time.
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

QString makeFile(const QString &relative)
{
    // Parent directories are made first so nested relative paths work. The path is returned even
    // when the open fails, in which case no file is written.
    const QString path = TestSandbox::path(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("#!/bin/sh\n");
    return path;
}

} // namespace

// Each private slot is a test. init and cleanup run around every one, so dlg always starts as a
// fresh manager holding catalog().
class TestAppManager : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The manager has no parent and the unique_ptr owns it. SetItems fills the table before
        // any test shows it.
        dlg = std::make_unique<QAppshow>(nullptr);
        dlg->SetItems(catalog());
    }
    void cleanup()
    {
        dlg.reset();
        // An answer left armed by a failed check must not answer the next test's dialog.
        const QList<QTimer *> pending = qApp->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        qDeleteAll(pending);
    }

    void formAndTable()
    {
        // Checks the manager's fixed form: object name, modality, frameless window, table geometry
        // and columns, and five buttons with empty captions.
        QCOMPARE(dlg->objectName(), QStringLiteral("appshow"));
        QCOMPARE(dlg->windowModality(), Qt::WindowModal);
        QVERIFY(dlg->windowFlags() & Qt::FramelessWindowHint);
        QTableWidget *t = table(*dlg);
        QVERIFY(t);
        for (const char *name : {"btnAdd", "btnDelete", "btnModify", "btnEnsure", "btnCancel"}) {
            QVERIFY2(button(dlg.get(), name), name);
            QVERIFY(button(dlg.get(), name)->text().isEmpty());
        }
        QCOMPARE(t->geometry(), QRect(10, 40, 461, 301));
        QCOMPARE(t->horizontalHeaderItem(0)->text(), QStringLiteral("Name"));
        QCOMPARE(t->horizontalHeaderItem(1)->text(), QStringLiteral("Path"));
        QCOMPARE(t->columnWidth(0), 180);
        QCOMPARE(t->columnWidth(1), 260);
        // Only the name column's resize mode is fixed by this check.
        QCOMPARE(t->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
        QVERIFY(!t->verticalHeader()->isVisible());
        // With no edit triggers, cells are never edited in place. A double click therefore reaches
        // the rename dialog instead, as renameByDoubleClick shows.
        QCOMPARE(t->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(t->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(t->selectionMode(), QAbstractItemView::SingleSelection);
        // Catalog order, row 0 current, every cell's tooltip its own text.
        QCOMPARE(rows(*dlg),
                 QStringList({"Gamma|/opt/gamma/gamma", "Alpha|/opt/alpha/alpha.sh", "Beta|/opt/beta/beta"}));
        QCOMPARE(t->currentRow(), 0);
        for (int r = 0; r < t->rowCount(); ++r) {
            for (int c = 0; c < 2; ++c)
                QCOMPARE(t->item(r, c)->toolTip(), t->item(r, c)->text());
        }
        // Loading items queues nothing, because SetItems sets the starting state rather than a
        // change.
        QVERIFY(dlg->pendingChanges.isEmpty());
    }

    // A desktop entry's path cell shows what it starts; every change still names
    // the entry's file, which is the item.
    void desktopEntriesShowWhatTheyStart()
    {
        const QString editor = makeFile(QStringLiteral("entries/org.example.Editor.desktop"));
        QFile editorFile(editor);
        // makeFile wrote a shell line, so the file is truncated and rewritten as a desktop entry.
        QVERIFY(editorFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Exec holds a quoted program path with a blank, an argument and a %U field code. The row
        // shows the command with the field code dropped and the quotes kept.
        editorFile.write(
            "[Desktop Entry]\nType=Application\nName=Editor\nExec=\"/opt/My Editor/edit\" -n %U\n");
        editorFile.close();
        const QString calc = makeFile(QStringLiteral("entries/org.example.Calc.desktop"));
        QFile calcFile(calc);
        QVERIFY(calcFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // This entry has no Exec but is DBusActivatable, so its row shows the file name without
        // its .desktop suffix: org.example.Calc.
        calcFile.write("[Desktop Entry]\nType=Application\nName=Calc\nDBusActivatable=true\n");
        calcFile.close();
        dlg->SetItems({record(QStringLiteral("Editor"), editor), record(QStringLiteral("Calc"), calc),
                       record(QStringLiteral("Beta"), QStringLiteral("/opt/beta/beta"))});
        QCOMPARE(rows(*dlg), QStringList({"Editor|\"/opt/My Editor/edit\" -n", "Calc|org.example.Calc",
                                          "Beta|/opt/beta/beta"}));
        QCOMPARE(table(*dlg)->item(0, 1)->toolTip(), QStringLiteral("\"/opt/My Editor/edit\" -n"));
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));

        renameRow(*dlg, 0, QStringLiteral("Editor Two"));
        clickRow(*dlg, 1);
        click(dlg.get(), "btnDelete");
        // The rename and the deletion both name the desktop files, editor and calc, not the
        // commands the rows show.
        QCOMPARE(changes(*dlg), QStringList({editor + "=Editor Two", calc + "="}));

        // The entry's file is known, though its row shows a command.
        MessageBoxAnswerer boxes;
        // Adding the editor's file again is caught by comparing with the item's file, not with the
        // command shown. Only two rows remain because Calc was deleted.
        answerAdd(QStringLiteral("Again"), editor);
        click(dlg.get(), "btnAdd");
        QTRY_COMPARE(boxes.texts, QStringList{QStringLiteral("the application already exists.")});
        QCOMPARE(table(*dlg)->rowCount(), 2);
        QCOMPARE(changes(*dlg), QStringList({editor + "=Editor Two", calc + "="}));
    }

    void headerSortsAscendingThenDescending()
    {
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        // The first click on the name header sorts ascending and the second reverses the order.
        // Each path moves with its name.
        clickHeader(*dlg, 0);
        QCOMPARE(rows(*dlg),
                 QStringList({"Alpha|/opt/alpha/alpha.sh", "Beta|/opt/beta/beta", "Gamma|/opt/gamma/gamma"}));
        clickHeader(*dlg, 0);
        QCOMPARE(rows(*dlg),
                 QStringList({"Gamma|/opt/gamma/gamma", "Beta|/opt/beta/beta", "Alpha|/opt/alpha/alpha.sh"}));
    }

    void cancelLeavesChangesUnapplied()
    {
        // The whole session runs inside the manager's own exec, answered from this callback. The
        // add answer is armed before btnAdd, and renameRow arms the rename.
        whenModalShows<QAppshow>([](QAppshow *d) {
            answerAdd(QStringLiteral("Delta"));
            click(d, "btnAdd");
            // Delta was appended at the end, so row 0 is still Gamma and row 1 Alpha, which
            // becomes the deletion.
            renameRow(*d, 0, QStringLiteral("Gamma Two"));
            clickRow(*d, 1);
            click(d, "btnDelete");
            click(d, "btnCancel");
        });
        // Cancel rejects the run but does not clear the queue. All three entries stay, in the
        // order they were made.
        QCOMPARE(dlg->exec(), int(QDialog::Rejected));
        // The caller applies pendingChanges only after an accepted run.
        QCOMPARE(changes(*dlg),
                 QStringList({"=Delta", "/opt/gamma/gamma=Gamma Two", "/opt/alpha/alpha.sh="}));
    }

    void okAcceptsWithChanges()
    {
        whenModalShows<QAppshow>([](QAppshow *d) {
            // Row 2 is Beta, the last catalog item.
            clickRow(*d, 2);
            click(d, "btnDelete");
            click(d, "btnEnsure");
        });
        // btnEnsure accepts the run, and the table still lacks Beta after exec returns.
        QCOMPARE(dlg->exec(), int(QDialog::Accepted));
        QCOMPARE(changes(*dlg), QStringList({"/opt/beta/beta="}));
        QCOMPARE(rows(*dlg), QStringList({"Gamma|/opt/gamma/gamma", "Alpha|/opt/alpha/alpha.sh"}));
    }

    void addThenDeleteQueuesNothing()
    {
        const QString file = makeFile(QStringLiteral("home/tools/delta.sh"));
        dlg->show();
        // A null name keeps the name the browse filled in, which is the file's name, delta.sh.
        // That becomes the queued alias.
        answerAdd(QString(), file);
        click(dlg.get(), "btnAdd");
        QCOMPARE(changes(*dlg), QStringList({file + "=delta.sh"}));
        const int row = rowOfPath(*dlg, file);
        // With no sort active, the new row is appended after the three catalog rows, at index 3.
        QCOMPARE(row, 3);
        clickRow(*dlg, row);
        click(dlg.get(), "btnDelete");
        QCOMPARE(rowOfPath(*dlg, file), -1);
        // Deleting a row added in this session drops its queued addition instead of queueing a
        // deletion, so the queue ends empty.
        QVERIFY(dlg->pendingChanges.isEmpty());
    }

    void renameTwiceKeepsLastName()
    {
        dlg->show();
        // Both renames target Alpha at row 1. The second replaces the first entry rather than
        // adding another.
        renameRow(*dlg, 1, QStringLiteral("First"));
        renameRow(*dlg, 1, QStringLiteral("Second"));
        QCOMPARE(changes(*dlg), QStringList({"/opt/alpha/alpha.sh=Second"}));
        QTableWidgetItem *cell = table(*dlg)->item(1, 0);
        QCOMPARE(cell->text(), QStringLiteral("Second"));
        QCOMPARE(cell->toolTip(), QStringLiteral("Second"));
        QCOMPARE(table(*dlg)->item(1, 1)->text(), QStringLiteral("/opt/alpha/alpha.sh"));
        // Queued entries carry only a path and an alias: their rowid is empty even though the
        // catalog item's was "1".
        for (const APPBLOCK &c : dlg->pendingChanges)
            QVERIFY(c.rowid.isEmpty() && c.info.isEmpty() && c.key.isEmpty());
    }

    void renameByDoubleClick()
    {
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        QTableWidget *t = table(*dlg);
        answerRename(QStringLiteral("Bee"));
        // The single click makes Beta's row current. The double click on its name cell then opens
        // the rename dialog armed just before.
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(t->item(2, 0)).center());
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(t->item(2, 0)).center());
        QCOMPARE(changes(*dlg), QStringList({"/opt/beta/beta=Bee"}));
        QCOMPARE(t->item(2, 0)->text(), QStringLiteral("Bee"));
    }

    void renameToSameNameChangesNothing()
    {
        dlg->show();
        // The item pointer is kept to prove that an unchanged rename leaves the very same cell in
        // place.
        QTableWidgetItem *before = table(*dlg)->item(0, 0);
        clickRow(*dlg, 0);
        whenModalShows<qModapp>([](qModapp *mod) {
            // The dialog shows the old name in edtName and preselects it in edtNew. Pressing OK
            // without changing it queues nothing.
            QCOMPARE(mod->findChild<QLineEdit *>(QStringLiteral("edtName"))->text(), QStringLiteral("Gamma"));
            QCOMPARE(mod->findChild<QLineEdit *>(QStringLiteral("edtNew"))->selectedText(),
                     QStringLiteral("Gamma"));
            click(mod, "btnOK");
        });
        click(dlg.get(), "btnModify");
        QVERIFY(dlg->pendingChanges.isEmpty());
        QCOMPARE(table(*dlg)->item(0, 0), before);

        // Cancelling the rename changes nothing either.
        whenModalShows<qModapp>([](qModapp *mod) {
            // Typing X replaces the selected name, but Cancel discards it.
            QTest::keyClicks(mod->findChild<QLineEdit *>(QStringLiteral("edtNew")), QStringLiteral("X"));
            click(mod, "btnCancel");
        });
        click(dlg.get(), "btnModify");
        QVERIFY(dlg->pendingChanges.isEmpty());
        QCOMPARE(table(*dlg)->item(0, 0)->text(), QStringLiteral("Gamma"));
    }

    void deleteRenamedCatalogItemQueuesDeletion()
    {
        dlg->show();
        // Gamma is renamed and then deleted. The deletion replaces the rename, so the queue holds
        // only "/opt/gamma/gamma=".
        renameRow(*dlg, 0, QStringLiteral("Renamed"));
        clickRow(*dlg, 0);
        click(dlg.get(), "btnDelete");
        QCOMPARE(changes(*dlg), QStringList({"/opt/gamma/gamma="}));
        QCOMPARE(rowOfPath(*dlg, QStringLiteral("/opt/gamma/gamma")), -1);
    }

    void addedRenamedThenDeletedQueuesNothing()
    {
        dlg->show();
        answerAdd(QStringLiteral("Mine"));
        click(dlg.get(), "btnAdd");
        // The added row has no path, so searching for an empty path finds it.
        const int row = rowOfPath(*dlg, QString());
        renameRow(*dlg, row, QStringLiteral("Mine Too"));
        // Renaming an unsaved addition rewrites its queued entry and keeps its empty path.
        QCOMPARE(changes(*dlg), QStringList({"=Mine Too"}));
        clickRow(*dlg, row);
        click(dlg.get(), "btnDelete");
        // Deleting that row removes its entry outright, as in addThenDeleteQueuesNothing.
        QVERIFY(dlg->pendingChanges.isEmpty());
    }

    void deleteThenAddSamePathKeepsOneEntry()
    {
        // A catalog item deleted and then added again from its file: one entry,
        // the addition; deleting it again asks for the deletion once more.
        const QString file = makeFile(QStringLiteral("home/tools/again.sh"));
        QList<APPBLOCK> items = catalog();
        items << record(QStringLiteral("Again"), file);
        dlg->SetItems(items);
        dlg->show();
        // Row 3 is Again, appended after the catalog.
        clickRow(*dlg, 3);
        click(dlg.get(), "btnDelete");
        QCOMPARE(changes(*dlg), QStringList({file + "="}));
        answerAdd(QStringLiteral("Again Two"), file);
        click(dlg.get(), "btnAdd");
        // The re-add replaces the queued deletion with a single entry for the same path carrying
        // the new alias.
        QCOMPARE(changes(*dlg), QStringList({file + "=Again Two"}));
        clickRow(*dlg, rowOfPath(*dlg, file));
        click(dlg.get(), "btnDelete");
        // The file was a catalog item, so deleting the re-added row queues a deletion again
        // instead of emptying the queue.
        QCOMPARE(changes(*dlg), QStringList({file + "="}));
    }

    void existingPathIsRefused()
    {
        const QString file = makeFile(QStringLiteral("home/tools/known.sh"));
        QList<APPBLOCK> items = catalog();
        items << record(QStringLiteral("Known"), file);
        dlg->SetItems(items);
        dlg->show();
        MessageBoxAnswerer boxes;
        answerAdd(QStringLiteral("Known again"), file);
        click(dlg.get(), "btnAdd");
        // A refused duplicate shows one box, titled Title, with this text. The table keeps its 4
        // rows and nothing is queued.
        QCOMPARE(boxes.titles, QStringList({"Title"}));
        QCOMPARE(boxes.texts, QStringList({"the application already exists."}));
        QCOMPARE(table(*dlg)->rowCount(), 4);
        QVERIFY(dlg->pendingChanges.isEmpty());
    }

    void pathCheckIsExactText()
    {
        // The same file written with other letter case is not caught.
        const QString lower = makeFile(QStringLiteral("home/tools/case.sh"));
        const QString upper = makeFile(QStringLiteral("home/tools/CASE.sh"));
        QList<APPBLOCK> items = catalog();
        items << record(QStringLiteral("Case"), lower);
        dlg->SetItems(items);
        dlg->show();
        MessageBoxAnswerer boxes;
        answerAdd(QString(), upper);
        click(dlg.get(), "btnAdd");
        // The duplicate check compares path text exactly, so upper is added without a box and
        // named after its file, CASE.sh.
        QVERIFY(boxes.texts.isEmpty());
        QCOMPARE(changes(*dlg), QStringList({upper + "=CASE.sh"}));
    }

    void addAfterSortingKeepsItsPath()
    {
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        // The table is sorted ascending by name before the add, so Bravo lands between Beta and
        // Gamma instead of at the end.
        clickHeader(*dlg, 0);
        const QString file = makeFile(QStringLiteral("home/tools/bravo.sh"));
        answerAdd(QStringLiteral("Bravo"), file);
        click(dlg.get(), "btnAdd");
        QCOMPARE(rows(*dlg), QStringList({"Alpha|/opt/alpha/alpha.sh", "Beta|/opt/beta/beta", "Bravo|" + file,
                                          "Gamma|/opt/gamma/gamma"}));
        // A rename under the active sort moves the whole row.
        renameRow(*dlg, 3, QStringLiteral("Aaron"));
        // Renaming Gamma at row 3 to Aaron moves it, with its path, to row 0. The queue lists the
        // add before the rename, in the order they were made.
        QCOMPARE(rows(*dlg), QStringList({"Aaron|/opt/gamma/gamma", "Alpha|/opt/alpha/alpha.sh",
                                          "Beta|/opt/beta/beta", "Bravo|" + file}));
        QCOMPARE(changes(*dlg), QStringList({file + "=Bravo", "/opt/gamma/gamma=Aaron"}));
    }

    void deleteKey()
    {
        dlg->show();
        QTableWidget *t = table(*dlg);
        clickRow(*dlg, 1);
        // Delete removes row 1, Alpha, and queues its deletion, just as btnDelete does.
        QTest::keyClick(t, Qt::Key_Delete);
        QCOMPARE(rows(*dlg), QStringList({"Gamma|/opt/gamma/gamma", "Beta|/opt/beta/beta"}));
        QCOMPARE(changes(*dlg), QStringList({"/opt/alpha/alpha.sh="}));

        // Other keys do nothing.
        QTest::keyClick(t, Qt::Key_Backspace);
        QCOMPARE(t->rowCount(), 2);

        // Without a current row the key does nothing.
        t->setCurrentIndex(QModelIndex());
        // An invalid index clears the current row to -1. After that, Delete, btnDelete and
        // btnModify all leave the table and the queue unchanged.
        QCOMPARE(t->currentRow(), -1);
        QTest::keyClick(t, Qt::Key_Delete);
        QCOMPARE(t->rowCount(), 2);
        QCOMPARE(changes(*dlg), QStringList({"/opt/alpha/alpha.sh="}));
        click(dlg.get(), "btnDelete");
        QCOMPARE(t->rowCount(), 2);
        click(dlg.get(), "btnModify"); // no row: no rename dialog (nothing answers one)
        QCOMPARE(changes(*dlg), QStringList({"/opt/alpha/alpha.sh="}));
    }

    void okWithoutBrowsingAddsEmptyPath()
    {
        dlg->show();
        answerAdd(QStringLiteral("No Path"));
        click(dlg.get(), "btnAdd");
        // OK without browsing queues an empty path, and the new row's path cell is empty.
        QCOMPARE(changes(*dlg), QStringList({"=No Path"}));
        QCOMPARE(table(*dlg)->rowCount(), 4);
        QCOMPARE(table(*dlg)->item(3, 0)->text(), QStringLiteral("No Path"));
        QCOMPARE(table(*dlg)->item(3, 1)->text(), QString());
    }

    void cancelledAddAddsNothing()
    {
        dlg->show();
        whenModalShows<qAddApp>([](qAddApp *add) {
            QTest::keyClicks(add->findChild<QLineEdit *>(QStringLiteral("edtName")), QStringLiteral("Nope"));
            click(add, "btnCancel");
        });
        // Cancel drops the typed name: the table keeps its 3 rows and nothing is queued.
        click(dlg.get(), "btnAdd");
        QCOMPARE(table(*dlg)->rowCount(), 3);
        QVERIFY(dlg->pendingChanges.isEmpty());
    }

    void browseFillsNameAndPath()
    {
        const QString file = makeFile(QStringLiteral("home/my tools/run me.sh"));
        // The add dialog runs on its own here, outside the manager, so chosenPath and chosenName
        // can be read directly.
        qAddApp add;
        add.show();
        // The browse opens a file dialog titled Open Document, starting in the current directory
        // with a single all-files filter. Rejecting it leaves both the name and the path empty.
        whenModalShows<QFileDialog>([](QFileDialog *fd) {
            QCOMPARE(fd->windowTitle(), QStringLiteral("Open Document"));
            QCOMPARE(fd->directory().absolutePath(), QDir::currentPath());
            QCOMPARE(fd->nameFilters(), QStringList({"All files(*)"}));
            fd->reject();
        });
        click(&add, "btnPath");
        auto name = add.findChild<QLineEdit *>(QStringLiteral("edtName"));
        auto path = add.findChild<QLineEdit *>(QStringLiteral("edtPath"));
        // A cancelled browse changes nothing.
        QVERIFY(name->text().isEmpty());
        QVERIFY(add.chosenPath().isEmpty());

        whenModalShows<QFileDialog>([file](QFileDialog *fd) {
            fd->selectFile(file);
            static_cast<QDialog *>(fd)->accept();
        });
        click(&add, "btnPath");
        // Accepting fills the name with the file's last path part, blanks kept, and fills the
        // read-only path field with the full path.
        QCOMPARE(name->text(), QStringLiteral("run me.sh"));
        QCOMPARE(path->text(), file);
        QVERIFY(path->isReadOnly());
        QCOMPARE(add.chosenPath(), file);
        QCOMPARE(add.chosenName(), QStringLiteral("run me.sh"));

        // The typed name wins over the file's name.
        name->clear();
        QTest::keyClicks(name, QStringLiteral("Runner"));
        // chosenName follows the name field as it stands at OK, while chosenPath stays the browsed
        // file.
        click(&add, "btnOK");
        QCOMPARE(add.result(), int(QDialog::Accepted));
        QCOMPARE(add.chosenName(), QStringLiteral("Runner"));
        QCOMPARE(add.chosenPath(), file);
    }

    void browsePicksProgramWithoutExtension()
    {
        const QString program = makeFile(QStringLiteral("home/bin/myprogram"));
        qAddApp add;
        add.show();
        whenModalShows<QFileDialog>([program](QFileDialog *fd) {
            fd->selectFile(program);
            static_cast<QDialog *>(fd)->accept();
        });
        click(&add, "btnPath");
        QCOMPARE(add.chosenPath(), program);
        // A file without an extension is picked like any other, and its whole file name becomes
        // the name.
        QCOMPARE(add.chosenName(), QStringLiteral("myprogram"));
    }

    void emptyNameKeepsAddDialogOpen()
    {
        qAddApp add;
        add.show();
        QVERIFY(QTest::qWaitForWindowExposed(&add));
        MessageBoxAnswerer boxes;
        // OK with an empty name shows a Title box. The dialog stays visible and its result stays
        // 0.
        click(&add, "btnOK");
        QCOMPARE(boxes.titles, QStringList({"Title"}));
        QCOMPARE(boxes.texts, QStringList({"Name can not be empty"}));
        QVERIFY(add.isVisible());
        QCOMPARE(add.result(), 0);
        // Return in the name field presses OK, the default button.
        QTest::keyClicks(add.findChild<QLineEdit *>(QStringLiteral("edtName")), QStringLiteral("Ok now"));
        // Return in the name field presses btnOK, which is the default button (see formShapes).
        // Without a browse, chosenPath stays empty.
        QTest::keyClick(add.findChild<QLineEdit *>(QStringLiteral("edtName")), Qt::Key_Return);
        QVERIFY(!add.isVisible());
        QCOMPARE(add.result(), int(QDialog::Accepted));
        QCOMPARE(add.chosenName(), QStringLiteral("Ok now"));
        QCOMPARE(add.chosenPath(), QString());
    }

    void emptyNameKeepsRenameDialogOpen()
    {
        // The constructor's argument fills the read-only edtName and is preselected in edtNew.
        qModapp mod(QStringLiteral("Old"));
        mod.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mod));
        auto edtName = mod.findChild<QLineEdit *>(QStringLiteral("edtName"));
        auto edtNew = mod.findChild<QLineEdit *>(QStringLiteral("edtNew"));
        QCOMPARE(edtName->text(), QStringLiteral("Old"));
        QVERIFY(edtName->isReadOnly());
        QCOMPARE(edtNew->selectedText(), QStringLiteral("Old"));
        edtNew->clear();
        MessageBoxAnswerer boxes;
        // OK with edtNew cleared is refused with a box, and newName stays empty until an OK is
        // accepted.
        click(&mod, "btnOK");
        QCOMPARE(boxes.titles, QStringList({"Title"}));
        QCOMPARE(boxes.texts, QStringList({"Name can not be empty"}));
        QVERIFY(mod.isVisible());
        QVERIFY(mod.newName().isEmpty());
        QTest::keyClicks(edtNew, QStringLiteral("New"));
        click(&mod, "btnOK");
        QVERIFY(!mod.isVisible());
        QCOMPARE(mod.result(), int(QDialog::Accepted));
        QCOMPARE(mod.newName(), QStringLiteral("New"));
    }

    void iconsArriveAfterShow()
    {
        const QString a = makeFile(QStringLiteral("home/apps/a.sh"));
        const QString b = makeFile(QStringLiteral("home/apps/b.sh"));
        // This is only a path; no file is made for it.
        const QString gone = TestSandbox::path("home/apps/missing.sh");
        // The missing file first: it gets whatever the icon provider gives, maybe none.
        dlg->SetItems({record(QStringLiteral("Gone"), gone), record(QStringLiteral("A"), a),
                       record(QStringLiteral("B"), b)});
        QTableWidget *t = table(*dlg);
        const auto hasIcon = [t](int row) { return !t->item(row, 0)->icon().isNull(); };
        // SetItems sets no icons; they arrive only after the manager is shown.
        QVERIFY(!hasIcon(1) && !hasIcon(2));
        dlg->show();
        // The fill waits for its timer after the first show.
        QVERIFY(!hasIcon(1) && !hasIcon(2));
        // QTRY waits for the last row's icon. Checking row 1 straight after assumes it was filled
        // no later than row 2.
        QTRY_VERIFY(hasIcon(2));
        QVERIFY(hasIcon(1));
        QCOMPARE(rows(*dlg), QStringList({"Gone|" + gone, "A|" + a, "B|" + b}));
        for (int r = 0; r < t->rowCount(); ++r)
            QCOMPARE(t->item(r, 0)->toolTip(), t->item(r, 0)->text());
        // An added row gets its icon at once.
        answerAdd(QStringLiteral("C"), makeFile(QStringLiteral("home/apps/c.sh")));
        click(dlg.get(), "btnAdd");
        // No waiting here: an added row already has its icon when the click on btnAdd returns.
        QVERIFY(hasIcon(3));
    }

    void okDuringIconFillIsServed()
    {
        const QString file = makeFile(QStringLiteral("home/apps/many.sh"));
        QList<APPBLOCK> many;
        // The 3000 rows share one file, enough rows that the fill is still running when the first
        // icon appears.
        for (int i = 0; i < 3000; ++i)
            many << record(QStringLiteral("Item %1").arg(i), file);
        dlg->SetItems(many);
        QTableWidget *t = table(*dlg);
        bool clickedMidFill = false;
        whenModalShows<QAppshow>([t, &clickedMidFill](QAppshow *d) {
            // The poll timer is owned by the manager, so it dies with it. A zero interval makes it
            // fire on each pass of the event loop inside exec.
            auto poll = new QTimer(d);
            QObject::connect(poll, &QTimer::timeout, d, [=, &clickedMidFill] {
                // The poll waits until the fill has set the first icon, then records whether the
                // last row still lacks one and clicks OK.
                if (t->item(0, 0)->icon().isNull())
                    return;
                poll->stop();
                clickedMidFill = t->item(t->rowCount() - 1, 0)->icon().isNull();
                click(d, "btnEnsure");
            });
            poll->start(0);
        });
        QCOMPARE(dlg->exec(), int(QDialog::Accepted));
        QVERIFY(clickedMidFill);
        // The fill stopped with the dialog; events after it touch nothing.
        QVERIFY(t->item(t->rowCount() - 1, 0)->icon().isNull());
        QCoreApplication::processEvents();
        dlg.reset();
        QCoreApplication::processEvents();
    }

    void destroyedDuringIconFill()
    {
        const QString file = makeFile(QStringLiteral("home/apps/many.sh"));
        QList<APPBLOCK> many;
        for (int i = 0; i < 3000; ++i)
            many << record(QStringLiteral("Item %1").arg(i), file);
        auto doomed = new QAppshow(nullptr);
        // The QPointer turns null once doomed is deleted, which both the poll and QTRY_VERIFY
        // watch.
        QPointer<QAppshow> guard(doomed);
        doomed->SetItems(many);
        QTableWidget *t = table(*doomed);
        doomed->show();
        bool deletedMidFill = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            // guard is tested first because t belongs to the manager and is gone once guard is
            // null.
            if (!guard || t->item(0, 0)->icon().isNull())
                return;
            poll.stop();
            deletedMidFill = t->item(t->rowCount() - 1, 0)->icon().isNull();
            // Deletes the shown manager directly from a timer slot while its fill is still
            // running.
            delete guard.data();
        });
        poll.start(0);
        QTRY_VERIFY(guard.isNull());
        QVERIFY(deletedMidFill);
        // More event processing after the fill loop returned: nothing left to crash on.
        QCoreApplication::processEvents();
        // The poll stopped itself before the delete, so it is no longer active.
        QVERIFY(!poll.isActive());
    }

    void deleteDuringIconFill()
    {
        // Rows deleted while the icons come in: the fill follows the shrinking table.
        const QString file = TestSandbox::path(QStringLiteral("home/apps/file"));
        QList<APPBLOCK> many;
        for (int i = 0; i < 400; ++i) {
            // 400 distinct files, file0 to file399, so each row's path keeps its original index.
            makeFile(QStringLiteral("home/apps/file") + QString::number(i));
            many << record(QStringLiteral("Item %1").arg(i), file + QString::number(i));
        }
        dlg->SetItems(many);
        QTableWidget *t = table(*dlg);
        dlg->show();
        int deletions = 0;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            // Once the first icon is in, each tick deletes the last row, stopping at 10 rows.
            if (t->item(0, 0)->icon().isNull() || t->rowCount() <= 10)
                return;
            t->setCurrentCell(t->rowCount() - 1, 0);
            click(dlg.get(), "btnDelete");
            ++deletions;
        });
        poll.start(0);
        // The wait ends when the table is down to 10 rows or the last row has its icon, meaning
        // the fill reached the end.
        QTRY_VERIFY(t->rowCount() <= 10 || !t->item(t->rowCount() - 1, 0)->icon().isNull());
        poll.stop();
        QVERIFY(deletions > 0);
        // Each deleted catalog row queues exactly one entry.
        QCOMPARE(dlg->pendingChanges.size(), deletions);
        QCOMPARE(t->rowCount(), 400 - deletions);
        QTRY_VERIFY(!t->item(t->rowCount() - 1, 0)->icon().isNull());
        // Only rows at the end were deleted, so row r still holds file r.
        for (int r = 0; r < t->rowCount(); ++r)
            QCOMPARE(t->item(r, 1)->text(), file + QString::number(r));
    }

    // The manager from the keyboard alone: the table has the focus first; Up and
    // Down choose a row, F2 or Return renames it, Delete deletes it; Tab goes on
    // through the five buttons and back to the table; Return or Space presses the
    // button that has the focus.
    void keyboardOnly()
    {
        QVERIFY(showActive(dlg.get()));
        QTableWidget *t = table(*dlg);
        // On show the table takes the focus, with row 0 current.
        QTRY_COMPARE(QApplication::focusWidget(), t);
        QCOMPARE(t->currentRow(), 0);
        // A key for the widget with the keyboard focus, once the manager has it back
        // after a dialog of its own closed.
        const auto press = [this](int key) {
            // Each key goes to whatever widget has the focus, but only after the focus is back in
            // the manager, which can lag once a nested dialog closes.
            QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == dlg.get());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        };

        // F2 and Return rename the current row; the rename dialog answers to keys too.
        const auto renameWithKeys = [](const QString &name) {
            whenModalShows<qModapp>([name](qModapp *mod) {
                // Focus starts in edtNew with the old name selected, so typing replaces the name
                // and Return presses OK.
                QTest::keyClicks(mod->focusWidget(), name);
                QTest::keyClick(mod->focusWidget(), Qt::Key_Return);
            });
        };
        press(Qt::Key_Down);
        QCOMPARE(t->currentRow(), 1);
        renameWithKeys(QStringLiteral("Alpha Two"));
        // F2 renames row 1, Alpha.
        press(Qt::Key_F2);
        QCOMPARE(t->item(1, 0)->text(), QStringLiteral("Alpha Two"));
        press(Qt::Key_Down);
        renameWithKeys(QStringLiteral("Beta Two"));
        // Return in the table renames row 2, Beta.
        press(Qt::Key_Return);
        QCOMPARE(t->item(2, 0)->text(), QStringLiteral("Beta Two"));
        QCOMPARE(changes(*dlg), QStringList({"/opt/alpha/alpha.sh=Alpha Two", "/opt/beta/beta=Beta Two"}));
        // Escape in the rename dialog cancels it, not the manager.
        whenModalShows<qModapp>([](qModapp *mod) { QTest::keyClick(mod->focusWidget(), Qt::Key_Escape); });
        // Escape closes only the rename dialog. The manager stays visible and the name is
        // unchanged.
        press(Qt::Key_F2);
        QVERIFY(dlg->isVisible());
        QCOMPARE(t->item(2, 0)->text(), QStringLiteral("Beta Two"));

        // Delete deletes the current row.
        press(Qt::Key_Up);
        press(Qt::Key_Up);
        QCOMPARE(t->currentRow(), 0);
        // Two presses of Up from row 2 reach row 0, Gamma, which Delete then removes.
        press(Qt::Key_Delete);
        QCOMPARE(rows(*dlg), QStringList({"Alpha Two|/opt/alpha/alpha.sh", "Beta Two|/opt/beta/beta"}));

        // Tab leaves the table and walks through the buttons, Shift+Tab back.
        QStringList order;
        // Six Tabs from the table pass through the five buttons in order and wrap back to the
        // table.
        for (int i = 0; i < 6; ++i) {
            press(Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order,
                 QStringList({"btnAdd", "btnDelete", "btnModify", "btnEnsure", "btnCancel", "listShow"}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab,
                        Qt::ShiftModifier); // (the focus is here)
        // Shift+Tab from the table goes back to the last button, btnCancel.
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("btnCancel"));

        // Return on Add opens the add dialog; Space on Modify renames.
        press(Qt::Key_Tab);
        // Two Tabs from Cancel pass through the table and reach btnAdd.
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("btnAdd"));
        whenModalShows<qAddApp>([](qAddApp *add) {
            QTest::keyClicks(add->focusWidget(), QStringLiteral("Typed"));
            QTest::keyClick(add->focusWidget(), Qt::Key_Return);
        });
        press(Qt::Key_Return);
        // With no sort active, the typed row is appended as row 2 after the two rows left.
        QCOMPARE(t->rowCount(), 3);
        QCOMPARE(t->item(2, 0)->text(), QStringLiteral("Typed"));
        // Space on Modify renames the current row, still the first one.
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("btnModify"));
        // The add did not move the current row, so row 0 is still current.
        QCOMPARE(t->currentRow(), 0);
        renameWithKeys(QStringLiteral("Alpha Three"));
        press(Qt::Key_Space);
        QCOMPARE(t->item(0, 0)->text(), QStringLiteral("Alpha Three"));

        // Return on OK ends the run, accepted, when it is released.
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("btnEnsure"));
        // The press alone leaves the manager shown; only the release presses OK and accepts the
        // run.
        QTest::keyPress(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(dlg->isVisible());
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!dlg->isVisible());
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        // Renaming Alpha a second time dropped its first entry and appended the new one. The final
        // order is therefore Beta, Gamma's deletion, Typed, Alpha.
        QCOMPARE(changes(*dlg), QStringList({"/opt/beta/beta=Beta Two", "/opt/gamma/gamma=", "=Typed",
                                             "/opt/alpha/alpha.sh=Alpha Three"}));
    }

    // A button with the keyboard focus shows it.
    void buttonsShowTheFocus()
    {
        QVERIFY(showActive(dlg.get()));
        for (const char *name : {"btnAdd", "btnDelete", "btnModify", "btnEnsure", "btnCancel"}) {
            QPushButton *b = button(dlg.get(), name);
            // Each button must take Tab focus, and its image grabbed with the focus must differ
            // from its image without.
            QVERIFY2(b->focusPolicy() & Qt::TabFocus, name);
            // The focus moves to the table first, so the image without focus comes from an
            // unfocused button.
            table(*dlg)->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(!b->hasFocus());
            const QImage without = b->grab().toImage();
            b->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(b->hasFocus());
            const QImage with = b->grab().toImage();
            QVERIFY2(with != without, name);
        }
        // The add and rename dialogs' buttons too.
        qAddApp add;
        qModapp mod(QStringLiteral("Old"));
        for (QDialog *d : {static_cast<QDialog *>(&add), static_cast<QDialog *>(&mod)}) {
            QVERIFY(showActive(d));
            // The dialog's first line edit is where the focus is parked between grabs.
            QWidget *field = d->findChild<QLineEdit *>();
            // Every push button in each dialog is checked, whatever its name.
            for (QPushButton *b : d->findChildren<QPushButton *>()) {
                field->setFocus(Qt::TabFocusReason);
                QTRY_VERIFY(field->hasFocus());
                const QImage without = b->grab().toImage();
                b->setFocus(Qt::TabFocusReason);
                QTRY_VERIFY(b->hasFocus());
                const QImage with = b->grab().toImage();
                QVERIFY2(with != without, qPrintable(b->objectName()));
            }
            d->hide();
        }
    }

    // In the add and rename dialogs Return presses the button that has the focus:
    // on Cancel it cancels (it used to reach the dialog and press OK).
    void returnPressesTheButtonWithTheFocus()
    {
        qModapp mod(QStringLiteral("Old"));
        QVERIFY(showActive(&mod));
        QTest::keyClicks(mod.focusWidget(), QStringLiteral("New"));
        // From edtNew, Tab reaches btnOK and then btnCancel. Return on Cancel rejects the dialog
        // even though OK is the default.
        QTest::keyClick(mod.focusWidget(), Qt::Key_Tab);
        QCOMPARE(mod.focusWidget()->objectName(), QStringLiteral("btnOK"));
        QTest::keyClick(mod.focusWidget(), Qt::Key_Tab);
        QCOMPARE(mod.focusWidget()->objectName(), QStringLiteral("btnCancel"));
        QTest::keyClick(mod.focusWidget(), Qt::Key_Return);
        QVERIFY(!mod.isVisible());
        QCOMPARE(mod.result(), int(QDialog::Rejected));
        // After the cancel, newName is empty even though New was typed.
        QVERIFY(mod.newName().isEmpty());

        qAddApp add;
        QVERIFY(showActive(&add));
        QTest::keyClicks(add.focusWidget(), QStringLiteral("Name"));
        QStringList order;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(add.focusWidget(), Qt::Key_Tab);
            order << add.focusWidget()->objectName();
        }
        // The add dialog's Tab order runs from the name to the read-only path, the browse button,
        // OK and Cancel.
        QCOMPARE(order, QStringList({"edtPath", "btnPath", "btnOK", "btnCancel"}));
        QTest::keyClick(add.focusWidget(), Qt::Key_Return);
        QVERIFY(!add.isVisible());
        QCOMPARE(add.result(), int(QDialog::Rejected));
    }

    // Names and paths sort as people read them: letter case aside, accented letters
    // with their base letter, numbers by their value.
    void sortsAsPeopleRead()
    {
        QList<APPBLOCK> items;
        // Mixed letter case, an accented name and numbered names, in jumbled order.
        const QStringList unsorted{"Blender",
                                   "Zoom",
                                   "alacritty",
                                   "btop",
                                   "firefox",
                                   "item 10",
                                   "item 9",
                                   QString::fromUtf8("\xC3\x89"
                                                     "clair"),
                                   "Item 2"};
        for (const QString &name : unsorted)
            items << record(name, QStringLiteral("/opt/") + name);
        dlg->SetItems(items);
        QVERIFY(showActive(dlg.get()));
        const auto names = [this] {
            QStringList out;
            for (int r = 0; r < table(*dlg)->rowCount(); ++r)
                out << table(*dlg)->item(r, 0)->text();
            return out;
        };
        // Case is ignored (alacritty before Blender), the accented name sorts by its base letter,
        // and numbers compare by value (Item 2, item 9, item 10).
        const QStringList ascending({"alacritty", "Blender", "btop",
                                     QString::fromUtf8("\xC3\x89"
                                                       "clair"),
                                     "firefox", "Item 2", "item 9", "item 10", "Zoom"});
        clickHeader(*dlg, 0);
        QCOMPARE(names(), ascending);
        clickHeader(*dlg, 0);
        QStringList descending = ascending;
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(names(), descending);

        // The path column the same way; each row keeps its name.
        clickHeader(*dlg, 1);
        // Each path is /opt/ plus its name, so sorting by path gives the same order as sorting by
        // name ascending.
        QCOMPARE(names(), ascending);
        for (int r = 0; r < table(*dlg)->rowCount(); ++r)
            QCOMPARE(table(*dlg)->item(r, 1)->text(),
                     QStringLiteral("/opt/") + table(*dlg)->item(r, 0)->text());
        // A row added or renamed takes its place in that order.
        answerAdd(QStringLiteral("item 3"), makeFile(QStringLiteral("home/tools/item 3")));
        click(dlg.get(), "btnAdd");
        clickHeader(*dlg, 0);
        // Rows 5 to 8 of the ascending name order: item 3 falls between Item 2 and item 9 by its
        // number.
        QCOMPARE(names().mid(5, 4), QStringList({"Item 2", "item 3", "item 9", "item 10"}));
    }

    // A name of blanks only is refused like an empty one; the ends of a name are trimmed.
    void blankNamesRefusedAndNamesTrimmed_data()
    {
        // Runs the test below once for each dialog.
        QTest::addColumn<QString>("dialog");
        QTest::newRow("add") << "add";
        QTest::newRow("rename") << "rename";
    }

    void blankNamesRefusedAndNamesTrimmed()
    {
        QFETCH(QString, dialog);
        // Held as a QDialog so the same steps apply to both dialogs; qobject_cast recovers the
        // concrete type at the end.
        std::unique_ptr<QDialog> d;
        if (dialog == QLatin1String("add"))
            d = std::make_unique<qAddApp>();
        else
            d = std::make_unique<qModapp>(QStringLiteral("Old"));
        QVERIFY(showActive(d.get()));
        auto field = d->findChild<QLineEdit *>(dialog == QLatin1String("add") ? QStringLiteral("edtName")
                                                                              : QStringLiteral("edtNew"));
        MessageBoxAnswerer boxes;
        // Three blank-only names, each refused: spaces, tabs with a space, and a single non-ASCII
        // blank.
        for (const QString &blank : {QStringLiteral("   "), QStringLiteral("\t \t"), QString(QChar(0xA0))}) {
            field->setText(blank);
            QTest::keyClick(field, Qt::Key_Return);
            QVERIFY(d->isVisible());
            QCOMPARE(d->result(), 0);
        }
        // Each refused try shows one box, and all three share the same title and text.
        QCOMPARE(boxes.texts, QStringList(3, QStringLiteral("Name can not be empty")));
        QCOMPARE(boxes.titles, QStringList(3, QStringLiteral("Title")));

        // Only the ends are trimmed; the run of three blanks inside the name stays.
        field->setText(QStringLiteral("  New   name \t"));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!d->isVisible());
        QCOMPARE(d->result(), int(QDialog::Accepted));
        if (auto add = qobject_cast<qAddApp *>(d.get()))
            QCOMPARE(add->chosenName(), QStringLiteral("New   name"));
        else
            QCOMPARE(static_cast<qModapp *>(d.get())->newName(), QStringLiteral("New   name"));
    }

    // The add and rename forms: title, captions, the rows and buttons where their
    // images leave room, the default button and which field is read-only.
    void formShapes_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("caption");
        // label, edtName, label_2, the second field, btnOK, btnCancel
        QTest::addColumn<QList<QRect>>("rects");
        // Rectangles are in dialog coordinates, in the widget order given above.
        QTest::newRow("add") << "add"
                             << "Add Application"
                             << "edtPath"
                             << "PATH"
                             << QList<QRect>{{5, 41, 49, 21},   {55, 41, 281, 21},  {5, 69, 49, 20},
                                             {55, 69, 281, 20}, {250, 110, 72, 30}, {330, 110, 72, 30}};
        QTest::newRow("rename") << "rename"
                                << "Modify Application"
                                << "edtNew"
                                << "NEW NAME"
                                << QList<QRect>{{6, 40, 82, 21},   {90, 40, 281, 21},  {6, 70, 82, 20},
                                                {90, 70, 281, 20}, {254, 112, 72, 33}, {334, 112, 72, 33}};
    }

    void formShapes()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, title);
        QFETCH(QString, second);
        QFETCH(QString, caption);
        QFETCH(QList<QRect>, rects);
        std::unique_ptr<QDialog> d;
        if (dialog == QLatin1String("add"))
            d = std::make_unique<qAddApp>();
        else
            d = std::make_unique<qModapp>(QStringLiteral("Old"));
        // The dialog is never shown here, so every geometry checked comes from the form as built.
        QCOMPARE(d->windowTitle(), title);
        const QStringList names{"label", "edtName", "label_2", second, "btnOK", "btnCancel"};
        for (int i = 0; i < names.size(); ++i) {
            QWidget *w = d->findChild<QWidget *>(names.at(i));
            QVERIFY2(w, qPrintable(names.at(i)));
            QCOMPARE(w->geometry(), rects.at(i));
        }
        // The captions are rich text, so only the word between '>' and '<' is checked.
        QVERIFY(d->findChild<QLabel *>(QStringLiteral("label"))->text().contains(QStringLiteral(">NAME<")));
        QVERIFY(d->findChild<QLabel *>(QStringLiteral("label_2"))->text().contains('>' + caption + '<'));
        // OK is the default button and Cancel is not auto-default, so Return presses OK unless
        // Cancel has the focus.
        QVERIFY(button(d.get(), "btnOK")->isDefault());
        QVERIFY(!button(d.get(), "btnCancel")->autoDefault());
        // In the add dialog the name is editable and the path read-only. In the rename dialog the
        // old name is read-only and the new one editable.
        QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("edtName"))->isReadOnly(), dialog == "rename");
        QCOMPARE(d->findChild<QLineEdit *>(second)->isReadOnly(), dialog == "add");
    }

    // A rename that differs only in blanks at the ends changes nothing.
    void renameToTheSameNameWithBlanksChangesNothing()
    {
        dlg->show();
        // After trimming, the name equals the old one, Gamma, so nothing is queued and the cell
        // text stays Gamma.
        renameRow(*dlg, 0, QStringLiteral(" Gamma  "));
        QVERIFY(dlg->pendingChanges.isEmpty());
        QCOMPARE(table(*dlg)->item(0, 0)->text(), QStringLiteral("Gamma"));
    }

    // Rows deleted and the table sorted while the icons come in: every row still
    // ends with the icon of its own file.
    void iconFillSurvivesDeletingAndSorting()
    {
        QList<APPBLOCK> many;
        for (int i = 0; i < 300; ++i) {
            const QString file =
                makeFile(QStringLiteral("home/fill/file%1.%2").arg(i).arg(i % 2 ? "txt" : "sh"));
            // Names count down with zero padding, from Item 299 to Item 000, so sorting by name
            // reverses the rows.
            many << record(QStringLiteral("Item %1").arg(299 - i, 3, 10, QLatin1Char('0')), file);
        }
        dlg->SetItems(many);
        QTableWidget *t = table(*dlg);
        dlg->show();
        int step = 0;
        bool started = false;
        // The fill setting an icon emits itemChanged, which marks that it has started.
        connect(t, &QTableWidget::itemChanged, this, [&started] { started = true; });
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            // Wait until the fill has started and is not done yet.
            if (!started || !t->item(t->rowCount() - 1, 0)->icon().isNull())
                return;
            // While the fill runs, the first three ticks delete row 0, the fourth sorts by name
            // and the fifth stops the poll. No step runs once the last row has its icon.
            if (step < 3) {
                t->setCurrentCell(0, 0);
                click(dlg.get(), "btnDelete");
            } else if (step == 3) {
                clickHeader(*dlg, 0);
            } else {
                poll.stop();
            }
            ++step;
        });
        poll.start(0);
        // step > 3 means the sort has run. If the fill finishes first, the steps stop and this
        // wait fails on its timeout.
        QTRY_VERIFY_WITH_TIMEOUT(step > 3, 20000);
        QCOMPARE(t->rowCount(), 297);
        const auto allHaveIcons = [t] {
            for (int r = 0; r < t->rowCount(); ++r) {
                if (t->item(r, 0)->icon().isNull())
                    return false;
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(allHaveIcons(), 20000);
        for (int r = 0; r < t->rowCount(); ++r) {
            const QString path = t->item(r, 1)->text();
            // Each row's 16-pixel icon must match FileIcons for its own path, so icons have to
            // stay with their rows through the deletions and the sort.
            QCOMPARE(t->item(r, 0)->icon().pixmap(16).toImage(),
                     FileIcons::icon(QFileInfo(path)).pixmap(16).toImage());
        }
    }

    void dragByTopBandOnly()
    {
        dlg->move(100, 100);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        // The window moves by the mouse's travel: from (200,10) to (230,25) is +30 and +15.
        const QPoint start = dlg->pos();
        // A press in the top band drags the window.
        QTest::mousePress(dlg.get(), Qt::LeftButton, {}, QPoint(200, 10));
        QTest::mouseMove(dlg.get(), QPoint(230, 25));
        QTest::mouseRelease(dlg.get(), Qt::LeftButton, {}, QPoint(230, 25));
        QTRY_COMPARE(dlg->pos(), start + QPoint(30, 15));
        // A press on a child marks "no drag": the next move leaves the window alone.
        const QPoint moved = dlg->pos();
        QPushButton *add = button(dlg.get(), "btnAdd");
        // The press goes to btnAdd, not to the manager, so the move that follows on the manager
        // must not shift the window.
        QTest::mousePress(add, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseMove(dlg.get(), QPoint(250, 20));
        QTest::mouseRelease(dlg.get(), Qt::LeftButton, {}, QPoint(250, 20));
        // Processes events so any queued move would happen before the position is compared.
        QCoreApplication::processEvents();
        QCOMPARE(dlg->pos(), moved);
    }

private:
    // Created by init and reset by cleanup; some tests reset it earlier themselves.
    std::unique_ptr<QAppshow> dlg;
};

TOLVANE_TEST_MAIN(TestAppManager)
#include "tst_appmanager.moc"
