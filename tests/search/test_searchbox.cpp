#include "catalogfixture.h"
#include "itemsmodel.h"
#include "modalanswer.h"
#include "qitemviewdelegate.h"
#include "qlistcomp.h"
#include "qlistedit.h"
#include "searchlineedit.h"
#include "searchprobe.h"
#include "testmain.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolTip>
#include <QWindow>
#include <QtTest>

#include <memory>

using namespace CatalogFixture;

namespace {

// Stands in for the main window: the box's parent, which receives the keys the
// box does not consume.
class Host : public QWidget
{
public:
    // Key codes that reached the parent, in order. Tests compare it with an empty list to show the
    // box swallowed a key, or with an exact list when a key is meant to pass through.
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        keys.append(e->key());
        // Accepting stops the event here, so it does not propagate further.
        e->accept();
    }
};

// Gives an empty QString when nothing is selected, which several tests compare against QString().
QString selected(const SearchLineEdit *box)
{
    return box->textCursor().selectedText();
}

// Reads the aliases straight from the model SearchProbe exposes, in row order, from column 0. Each
// row's DisplayRole holds an APPBLOCK. The argument is not consulted.
QStringList rowAliases(const SearchLineEdit *)
{
    QStringList list;
    const ItemsModel *model = SearchProbe::model();
    for (int row = 0; row < model->rowCount(); ++row)
        list.append(model->data(model->index(row, 0), Qt::DisplayRole).value<APPBLOCK>().alias);
    return list;
}

// Moves the pointer, without buttons, to `pos` of `widget`: the platform then
// delivers the move, and enter and leave events when it crosses windows.
void hover(QWidget *widget, QPoint pos)
{
    // QCursor works in global coordinates, so the widget-local point is mapped first.
    QCursor::setPos(widget->mapToGlobal(pos));
    // Lets the platform deliver the move before the caller checks anything. Effects that arrive
    // later are still awaited with QTRY_* in the tests.
    QCoreApplication::processEvents();
}

// Types `text` one character at a time as a keyboard (or an input method, for
// characters without a key of their own) delivers it.
void type(QWidget *target, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString ch(text.at(i));
        // A surrogate pair is joined into one event, so a character outside the basic plane
        // arrives as a single two-unit text and is never split.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ch += text.at(++i);
        const QChar c = ch.at(0);
        // Stays 0 for characters with no mapping below. The event then carries only the text, the
        // way a keyboard reports a character that has no key of its own.
        int key = 0;
        // ASCII letters map onto the contiguous Qt letter codes; for example 'b' becomes 'B', and
        // Key_A + ('B' - 'A') gives Key_B.
        if (c.unicode() < 128 && c.isLetter())
            key = Qt::Key_A + (c.toUpper().unicode() - 'A');
        else if (c.unicode() < 128 && c.isDigit())
            key = Qt::Key_0 + (c.unicode() - '0');
        else if (c == QLatin1Char('\n'))
            key = Qt::Key_Return;
        else if (c == QLatin1Char('\t'))
            key = Qt::Key_Tab;
        else if (c == QLatin1Char(' '))
            key = Qt::Key_Space;
        // Click sends a press and then a release, each carrying the same text.
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key(key), ch, Qt::NoModifier);
    }
}

// The pointer crossing into and out of `widget`. The offscreen platform does not
// report window crossings itself, so the events are sent as a window system sends them.
void enter(QWidget *widget, QPoint pos)
{
    hover(widget, pos);
    // QEnterEvent wants the point in three frames: local to the widget, relative to its window,
    // and global.
    QEnterEvent event(QPointF(pos), QPointF(widget->mapTo(widget->window(), pos)),
                      QPointF(widget->mapToGlobal(pos)));
    QApplication::sendEvent(widget, &event);
}

void leave(QWidget *widget, QWidget *to, QPoint pos)
{
    // The pointer is moved onto `to` first, so by the time the Leave event is handled it really
    // lies outside `widget`.
    hover(to, pos);
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

void paste(QWidget *target, const QString &text)
{
    // The text goes through the clipboard and Ctrl+V, the keyboard path. According to
    // pastedTextBecomesOneLine that path searches, unlike box->paste() run from the context menu.
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
}

} // namespace

// Each slot is one scenario. The members hold the window built by open(); cleanup() drops it after
// every slot, so no state carries over between tests except the catalog file on disk.
class TestSearchBox : public QObject
{
    Q_OBJECT

    std::unique_ptr<Host> host;
    // Owned by host as its child. This pointer only refers to it and is reset in cleanup().
    SearchLineEdit *box = nullptr;
    // A second focusable widget, used to take the focus away from the box and to click outside the
    // popup.
    QPushButton *other = nullptr;
    // Maps each name given to open() to the rowid string that addNamedItem returned. Tests compare
    // these with box->current.rowid.
    QMap<QString, QString> ids;

    // A main window stand-in with the box at its place and another button, on a
    // fresh catalog holding `names`.
    void open(const QStringList &names, bool big = false)
    {
        // Each open() starts from an empty catalog. setupLoadsTheTopListAndAnnouncesIt relies on
        // the file surviving until the next open().
        removeCatalogFile();
        ids.clear();
        // Assigning replaces any earlier host and deletes it together with its children.
        host = std::make_unique<Host>();
        // Ends at the box's bottom, so no window but the popup lies under the pointer
        // on the popup (the offscreen platform hands moves to the first window there).
        host->resize(450, 93);
        host->move(200, 150);
        box = new SearchLineEdit(host.get());
        // The box is 280 wide and 23 high. Those numbers come back later as the popup width, the
        // popup's top at y 23 in box coordinates, and the edit button's x of 280.
        box->setGeometry(17, 70, 280, 23);
        other = new QPushButton(QStringLiteral("other"), host.get());
        other->setObjectName(QStringLiteral("other"));
        other->setGeometry(320, 70, 60, 23);
        // Setup has to run before items are added, because addNamedItem writes through
        // box->catalog.
        box->Setup();
        for (const QString &name : names)
            ids[name] = addNamedItem(box->catalog, name);
        // Set before any query. Placement tests expect rows of 22 pixels when false and 40 when
        // true.
        box->setBigIcons(big);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        host->activateWindow();
        box->setFocus();
        // The focus arrives only after the window has been activated, so it is awaited rather than
        // checked once.
        QTRY_VERIFY(box->hasFocus());
    }

    // Global position of the box's bottom-left corner, where the popup starts. The edit button is
    // expected at origin() + (280, 2 + row * rowHeight).
    QPoint origin() const { return box->mapToGlobal(QPoint(0, box->height())); }
    bool popupShown() const { return SearchProbe::popupShown(); }

    // Whether the popup stays up while the focus goes to the other button and back.
    bool popupSurvivesFocusLoss()
    {
        // MouseFocusReason makes the focus change look like a click elsewhere.
        other->setFocus(Qt::MouseFocusReason);
        // A timed-out focus change counts as the popup not surviving.
        if (!QTest::qWaitFor([this] { return !box->hasFocus(); }))
            return false;
        // Sampled while the focus is away, which is the moment the box decides whether to close
        // the popup.
        const bool kept = popupShown();
        box->setFocus(Qt::MouseFocusReason);
        // The focus is given back either way, so later steps find the box focused. The result is
        // true only if the popup stayed and the focus returned.
        return QTest::qWaitFor([this] { return box->hasFocus(); }) && kept;
    }

private slots:
    // Lets QSignalSpy store signal arguments of type QMouseEvent *.
    void initTestCase() { qRegisterMetaType<QMouseEvent *>(); }

    void cleanup()
    {
        // Deleting the host also deletes box and other, which is why both pointers are cleared
        // right after.
        host.reset();
        box = nullptr;
        other = nullptr;
    }

    void setupLoadsTheTopListAndAnnouncesIt()
    {
        {
            open({QStringLiteral("calc"), QStringLiteral("notepad")});
            // After this, the reopened box's top list is expected to hold notepad alone.
            launch(box->catalog, ids.value(QStringLiteral("notepad")), QStringLiteral("no"), 2);
            host.reset(); // writes data.db
        }
        // A box with no parent and no window. Because removeCatalogFile is not called again, its
        // Setup reads the catalog left on disk by the first box.
        SearchLineEdit second;
        QSignalSpy refresh(&second, &SearchLineEdit::RefreshTop);
        second.Setup();
        // Setup alone emits RefreshTop exactly once.
        QCOMPARE(refresh.count(), 1);
        QCOMPARE(topItems.size(), 1);
        QCOMPARE(topItems.first().alias, QStringLiteral("notepad"));
        QVERIFY(!SearchProbe::popupList()->isVisible());
        QVERIFY(!SearchProbe::editButton()->isVisible());
        // Setup already creates the popup list and the edit button, hidden, as ToolTip windows,
        // with the button at 24 by 24.
        QCOMPARE(SearchProbe::editButton()->size(), QSize(24, 24));
        QCOMPARE(SearchProbe::popupList()->windowType(), Qt::ToolTip);
        QCOMPARE(SearchProbe::editButton()->windowType(), Qt::ToolTip);
    }

    void typingCompletesInline()
    {
        open({QStringLiteral("notepad"), QStringLiteral("calc")});
        // "no" matches notepad. The text is completed to "notepad" with the cursor at 2 and the
        // anchor at 7, so the tail "tepad" is selected and the next keystroke replaces it.
        QTest::keyClicks(box, QStringLiteral("no"));
        QCOMPARE(box->toPlainText(), QStringLiteral("notepad"));
        QCOMPARE(selected(box), QStringLiteral("tepad"));
        QCOMPARE(box->textCursor().position(), 2);
        QCOMPARE(box->textCursor().anchor(), 7);
        QVERIFY(popupShown());
        QCOMPARE(rowAliases(box), QStringList({"notepad"}));
        QCOMPARE(SearchProbe::popupList()->currentIndex().row(), 0);
        QCOMPARE(box->current.alias, QStringLiteral("notepad"));
        QCOMPARE(box->current.rowid, ids.value(QStringLiteral("notepad")));
        QVERIFY(SearchProbe::editButton()->isVisible());
        // Row 0 is current, so the button sits 2 pixels below the popup's top, at its right edge
        // (x 280).
        QCOMPARE(SearchProbe::editButton()->pos(), origin() + QPoint(280, 2));

        // The next letter replaces the completed tail and completes again.
        QTest::keyClick(box, Qt::Key_T);
        // 't' replaces the selected "tepad", giving "not", which completes again to "notepad" with
        // only "epad" selected.
        QCOMPARE(box->toPlainText(), QStringLiteral("notepad"));
        QCOMPARE(selected(box), QStringLiteral("epad"));
    }

    void capitalNameIsFoundButNotCompleted()
    {
        // The stored name starts with a capital while "no" is lower case. The row is listed, but
        // the text is not completed and no item becomes current.
        open({QStringLiteral("Notepad")});
        QTest::keyClicks(box, QStringLiteral("no"));
        QCOMPARE(box->toPlainText(), QStringLiteral("no"));
        QCOMPARE(selected(box), QString());
        QVERIFY(popupShown());
        QCOMPARE(rowAliases(box), QStringList({"Notepad"}));
        QCOMPARE(box->current.alias, QString());
    }

    void backspaceListsWithoutCompletingWhileThePopupIsOpen()
    {
        // "no" is found inside "piano" as well as in "notepad", so the query matches anywhere in a
        // name, not only at its start.
        open({QStringLiteral("notepad"), QStringLiteral("piano"), QStringLiteral("calc")});
        QTest::keyClicks(box, QStringLiteral("no"));
        QCOMPARE(box->toPlainText(), QStringLiteral("notepad"));

        QTest::keyClick(box, Qt::Key_Backspace); // removes the completed tail
        QCOMPARE(box->toPlainText(), QStringLiteral("no"));
        QVERIFY(popupShown());
        // After the completed tail is removed, the list shows both notepad and piano, and nothing
        // is current because no completion took place.
        QCOMPARE(rowAliases(box).size(), 2);
        QCOMPARE(box->current.alias, QString());

        QTest::keyClick(box, Qt::Key_Backspace);
        // "n" still matches notepad and piano but not calc. Each row's key records the query that
        // produced it.
        QCOMPARE(box->toPlainText(), QStringLiteral("n"));
        QVERIFY(popupShown());
        QCOMPARE(rowAliases(box).size(), 2);
        for (const APPBLOCK &row : SearchProbe::rows())
            QCOMPARE(row.key, QStringLiteral("n"));
    }

    void backspaceOnlyDeletesWhileThePopupIsClosed()
    {
        open({QStringLiteral("notepad"), QStringLiteral("nothing")});
        QTest::keyClicks(box, QStringLiteral("no"));
        // Escape closes the popup but keeps "notepad" with "tepad" selected, as
        // escapeClosesOnlyThePopup shows.
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(!popupShown());
        // Every query resets the model, so counting modelReset counts queries.
        QSignalSpy refills(SearchProbe::model(), &QAbstractItemModel::modelReset);
        // The first Backspace removes the selected tail, giving "no". The second removes one
        // character, giving "n". Neither query runs while the popup is closed.
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->toPlainText(), QStringLiteral("no"));
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->toPlainText(), QStringLiteral("n"));
        QVERIFY(!popupShown());
        QCOMPARE(refills.count(), 0);
        // Other keys that are not letters or digits do not search either.
        QTest::keyClicks(box, QStringLiteral(" -."));
        QTest::keyClick(box, Qt::Key_Left);
        QVERIFY(!popupShown());
        QCOMPARE(refills.count(), 0);
        // A letter does.
        QTest::keyClick(box, Qt::Key_End);
        // The text is now "n -.o". The letter runs exactly one query.
        QTest::keyClick(box, Qt::Key_O);
        QCOMPARE(refills.count(), 1);
    }

    void upAndDownWrapAround()
    {
        // Six names match; the list holds five at most unless set otherwise.
        open({"note1", "note2", "note3", "note4", "note5", "note6"});
        QTest::keyClicks(box, QStringLiteral("note"));
        QCOMPARE(SearchProbe::model()->rowCount(), 5);
        QCOMPARE(SearchProbe::popupList()->currentIndex().row(), 0);

        // Up from row 0 wraps to the last row, 4, and the button follows to y 2 + 4 * 22 = 90.
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(SearchProbe::popupList()->currentIndex().row(), 4);
        QCOMPARE(SearchProbe::editButton()->pos(), origin() + QPoint(280, 2 + 4 * 22));
        // Down from the last row wraps back to row 0.
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(SearchProbe::popupList()->currentIndex().row(), 0);
        QCOMPARE(SearchProbe::editButton()->pos(), origin() + QPoint(280, 2));
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(SearchProbe::popupList()->currentIndex().row(), 2);
        QCOMPARE(SearchProbe::editButton()->pos(), origin() + QPoint(280, 2 + 2 * 22));
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(SearchProbe::popupList()->currentIndex().row(), 1);
        // The current row is also the selected row.
        QVERIFY(SearchProbe::popupList()->selectionModel()->isSelected(SearchProbe::model()->index(1, 0)));
        // The arrow keys never reach the host while the popup is open.
        QVERIFY(host->keys.isEmpty());
    }

    // Return and the keypad Enter must behave the same.
    void returnChoosesTheHighlightedRow_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }

    void returnChoosesTheHighlightedRow()
    {
        QFETCH(int, key);
        open({"note1", "note2", "note3"});
        QTest::keyClicks(box, QStringLiteral("note"));
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Down);
        // Row 2 after two presses of Down from row 0.
        const APPBLOCK chosen = SearchProbe::rows().at(2);

        // Only the press is sent. The choice is already complete on the press, and the release
        // sent below must not change it.
        QTest::keyPress(box, Qt::Key(key));
        QCOMPARE(box->toPlainText(), chosen.alias);
        // After a choice the whole text is selected, so typing replaces the chosen name.
        QCOMPARE(selected(box), chosen.alias);
        QVERIFY(!popupShown());
        QVERIFY(!SearchProbe::editButton()->isVisible());
        QCOMPARE(box->current.rowid, chosen.rowid);
        QCOMPARE(box->current.alias, chosen.alias);
        QCOMPARE(box->current.path, chosen.path);
        QTest::keyRelease(box, Qt::Key(key));
        QCOMPARE(box->current.rowid, chosen.rowid);
        // Swallowed: no line break, nothing for the main window's key handling.
        QVERIFY(!box->toPlainText().contains(QLatin1Char('\n')));
        QVERIFY(host->keys.isEmpty());

        // With the popup closed, Return, Enter and Tab do nothing at all.
        QTest::keyClick(box, Qt::Key(key));
        QTest::keyClick(box, Qt::Key_Tab);
        QCOMPARE(box->toPlainText(), chosen.alias);
        QVERIFY(box->hasFocus());
        QVERIFY(host->keys.isEmpty());
    }

    void escapeClosesOnlyThePopup()
    {
        open({QStringLiteral("notepad")});
        QTest::keyClicks(box, QStringLiteral("no"));
        // HidePop is expected exactly once when the popup closes.
        QSignalSpy hidden(box, &SearchLineEdit::HidePop);
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(!popupShown());
        QVERIFY(!SearchProbe::editButton()->isVisible());
        QCOMPARE(hidden.count(), 1);
        QCOMPARE(box->toPlainText(), QStringLiteral("notepad"));
        QVERIFY(host->keys.isEmpty());
        // The second Escape reaches the main window.
        QTest::keyClick(box, Qt::Key_Escape);
        QCOMPARE(host->keys, QList<int>({Qt::Key_Escape}));
        QCOMPARE(box->toPlainText(), QStringLiteral("notepad"));

        // Tab with the popup open is swallowed too.
        QTest::keyClick(box, Qt::Key_End);
        // The text becomes "notepadd".
        QTest::keyClick(box, Qt::Key_D);
        QVERIFY(!popupShown()); // "notepadd" finds nothing
        // Backspace with the popup closed does not query, so the query is rerun directly with the
        // restored "notepad".
        QTest::keyClick(box, Qt::Key_Backspace);
        box->setCompleter(box->toPlainText());
        QVERIFY(popupShown());
        // Tab is swallowed while the popup is open: the popup stays and no tab enters the text.
        QTest::keyClick(box, Qt::Key_Tab);
        QVERIFY(popupShown());
        QVERIFY(!box->toPlainText().contains(QLatin1Char('\t')));
    }

    void completedItemSurvivesEscapeAndReturn()
    {
        open({QStringLiteral("notepad"), QStringLiteral("calc")});
        QTest::keyClicks(box, QStringLiteral("no"));
        // Escape keeps the completed item current, and Return with the popup closed does not clear
        // it.
        QTest::keyClick(box, Qt::Key_Escape);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(box->current.alias, QStringLiteral("notepad"));
        QCOMPARE(box->current.rowid, ids.value(QStringLiteral("notepad")));
        QCOMPARE(box->toPlainText(), QStringLiteral("notepad"));
    }

    void queryWithoutRowsHidesThePopupAndClearsTheChoice()
    {
        open({QStringLiteral("notepad")});
        QTest::keyClicks(box, QStringLiteral("no"));
        QVERIFY(popupShown());
        // End cancels the selection of the completed tail, so X is appended: "notepadx" matches
        // nothing.
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClick(box, Qt::Key_X);
        QVERIFY(!popupShown());
        // An empty result hides both windows, clears box->current and leaves the model with zero
        // rows.
        QVERIFY(!SearchProbe::editButton()->isVisible());
        QCOMPARE(box->current.alias, QString());
        QCOMPARE(SearchProbe::model()->rowCount(), 0);
        // setCompleter runs a query directly. An empty query hides the popup again.
        box->setCompleter(QStringLiteral("no"));
        QVERIFY(popupShown());
        box->setCompleter(QString());
        QVERIFY(!popupShown());
    }

    void popupAndEditButtonPlacement_data()
    {
        QTest::addColumn<bool>("big");
        QTest::addColumn<int>("rowHeight");
        QTest::newRow("small rows") << false << 22;
        // Row heights, in pixels, for each icon size.
        QTest::newRow("big rows") << true << 40;
    }

    void popupAndEditButtonPlacement()
    {
        QFETCH(bool, big);
        QFETCH(int, rowHeight);
        open({"note1", "note2", "note3", "calc"}, big);
        QTest::keyClicks(box, QStringLiteral("note"));
        // The height is the rows plus 4. With 3 rows that is 3 * 22 + 4 = 70 for small icons and 3
        // * 40 + 4 = 124 for big ones. The width equals the box's width, 280.
        QCOMPARE(SearchProbe::popupList()->size(), QSize(280, 3 * rowHeight + 4));
        QCOMPARE(SearchProbe::popupList()->height(), big ? 124 : 70);
        // The popup sits right below the box (y 23). The edit button sits at the popup's right
        // edge, 2 pixels lower (y 25).
        QCOMPARE(SearchProbe::popupList()->pos(), box->mapToGlobal(QPoint(0, 23)));
        QCOMPARE(SearchProbe::editButton()->pos(), box->mapToGlobal(QPoint(280, 25)));
        QTest::keyClick(box, Qt::Key_Down);
        // One step down moves the button down by exactly one row.
        QCOMPARE(SearchProbe::editButton()->pos(), box->mapToGlobal(QPoint(280, 25 + rowHeight)));
        // All rows are visible at their places.
        for (int row = 0; row < 3; ++row)
            QCOMPARE(SearchProbe::popupList()->indexAt(QPoint(100, row * rowHeight + rowHeight / 2)).row(),
                     row);

        // A shorter list length takes effect at the next query.
        box->SetMaxCmbCount(2);
        // SetMaxCmbCount does not requery, so the 3 rows stay until the next setCompleter.
        QCOMPARE(SearchProbe::model()->rowCount(), 3);
        box->setCompleter(QStringLiteral("note"));
        QCOMPARE(SearchProbe::model()->rowCount(), 2);
        // Two rows give 2 * 22 + 4 = 48 or 2 * 40 + 4 = 84.
        QCOMPARE(SearchProbe::popupList()->height(), 2 * rowHeight + 4);
        // Switching the row size is used from the next query on.
        box->setBigIcons(!big);
        box->setCompleter(QStringLiteral("note"));
        // After the switch, the height uses the other row size.
        QCOMPARE(SearchProbe::popupList()->height(), 2 * (big ? 22 : 40) + 4);
    }

    void pastingKeepsSixtySixCharactersAndSearchesThem()
    {
        // 80 characters are pasted and the first 66 are kept. The catalog name is "Z" followed by
        // those 66, so it is found by a query in the middle of the name, and the row's key is
        // exactly the kept text.
        const QString pasted = QStringLiteral("abcdefghij").repeated(8);
        const QString kept = pasted.left(66);
        open({QStringLiteral("Z") + kept, QStringLiteral("calc")});
        paste(box, pasted);
        QCOMPARE(box->toPlainText(), kept);
        // The cursor ends after the last kept character.
        QCOMPARE(box->textCursor().position(), 66);
        QVERIFY(popupShown());
        QCOMPARE(rowAliases(box), QStringList({QStringLiteral("Z") + kept}));
        QCOMPARE(SearchProbe::rows().first().key, kept);
    }

    void aSixtySeventhCharacterIsRemoved()
    {
        open({QStringLiteral("calc")});
        const QString full = QString(66, QLatin1Char('a'));
        // The box is already full at 66 characters.
        box->setPlainText(full);
        QTextCursor cursor = box->textCursor();
        cursor.setPosition(10);
        box->setTextCursor(cursor);
        // Typing into a full box is refused: the text is unchanged and the cursor stays at 10.
        QTest::keyClick(box, Qt::Key_B);
        QCOMPARE(box->toPlainText(), full);
        QCOMPARE(box->textCursor().position(), 10);
        QTest::keyClick(box, Qt::Key_End);
        // Neither letters, digits nor punctuation get in at the end either.
        QTest::keyClicks(box, QStringLiteral("c1-"));
        QCOMPARE(box->toPlainText(), full);

        // Text the program sets as a whole keeps its first 66 characters.
        const QString longText = QStringLiteral("0123456789").repeated(8);
        // 80 digits set as a whole are cut to 66.
        box->setPlainText(longText);
        QCOMPARE(box->toPlainText(), longText.left(66));
        box->setPlainText(QString(66, QLatin1Char('x')));
        QCOMPARE(box->toPlainText().size(), 66);
    }

    // The limit never keeps half of a character outside the basic plane.
    void limitKeepsCharactersWhole()
    {
        open({QStringLiteral("calc")});
        // A character outside the basic plane, two UTF-16 units long.
        const QString smiley = QString::fromUtf8("\xF0\x9F\x98\x80");
        box->setPlainText(QString(65, QLatin1Char('a')));
        box->moveCursor(QTextCursor::End);
        paste(box, smiley);
        // 65 + 2 = 67 units would pass the limit, and keeping one unit would split the pair, so
        // the whole character is refused.
        QCOMPARE(box->toPlainText(), QString(65, QLatin1Char('a')));
        box->setPlainText(QString(64, QLatin1Char('a')));
        box->moveCursor(QTextCursor::End);
        paste(box, smiley + smiley);
        // 64 + 2 = 66 units fit the first character. The second would make 68 and is dropped.
        QCOMPARE(box->toPlainText(), QString(64, QLatin1Char('a')) + smiley);
        box->setPlainText(QString(65, QLatin1Char('a')) + smiley + QStringLiteral("b"));
        // Cutting at 66 would fall inside the pair, so the pair is dropped whole and 65 characters
        // remain.
        QCOMPARE(box->toPlainText(), QString(65, QLatin1Char('a')));
    }

    void ctrlAQueriesToo()
    {
        open({QStringLiteral("notepad")});
        // Setting the text from code does not query.
        box->setPlainText(QStringLiteral("note"));
        QVERIFY(!popupShown());
        // Ctrl+A runs the query: "note" is completed to "notepad" and the popup opens.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(popupShown());
        QCOMPARE(box->toPlainText(), QStringLiteral("notepad"));
    }

    // Ctrl+A selects the whole text also when the box holds a completed name, with
    // the popup open or closed: the next letter replaces it.
    void ctrlASelectsACompletedName()
    {
        open({QStringLiteral("Terminal"), QStringLiteral("calc")});
        // "Te" completes to "Terminal" with the popup open.
        QTest::keyClicks(box, QStringLiteral("Te"));
        QCOMPARE(box->toPlainText(), QStringLiteral("Terminal"));
        QVERIFY(popupShown());
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(selected(box), QStringLiteral("Terminal"));
        // 'c' replaces the whole selection. "c" matches only calc, which completes with "alc"
        // selected.
        QTest::keyClick(box, Qt::Key_C);
        QCOMPARE(box->toPlainText(), QStringLiteral("calc"));
        QCOMPARE(selected(box), QStringLiteral("alc"));

        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(!popupShown());
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(selected(box), QStringLiteral("calc"));
        // With the popup closed, a letter over the full selection searches and completes again:
        // "T" becomes "Terminal".
        QTest::keyClicks(box, QStringLiteral("T"));
        QCOMPARE(box->toPlainText(), QStringLiteral("Terminal"));
        // A shortcut that types nothing leaves the selection as it was.
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(selected(box), QStringLiteral("erminal"));
    }

    // A letter or digit of any script searches as A-Z does, typed on the layout's
    // key (which reports the character, not a Latin key code) or committed by an
    // input method.
    void lettersOfAnyScriptSearch_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::newRow("Cyrillic") << QString::fromUtf8(
                                         "\xD0\x91\xD0\xBB\xD0\xBE\xD0\xBA\xD0\xBD\xD0\xBE\xD1\x82")
                                  << QString::fromUtf8("\xD0\x91\xD0\xBB");
        QTest::newRow("Greek") << QString::fromUtf8(
                                      "\xCE\xA3\xCE\xB7\xCE\xBC\xCE\xB5\xCE\xAF\xCF\x89\xCF\x83\xCE\xB7")
                               << QString::fromUtf8("\xCE\xA3\xCE\xB7");
        QTest::newRow("Hebrew") << QString::fromUtf8("\xD7\xA4\xD7\xA0\xD7\xA7\xD7\xA1")
                                << QString::fromUtf8("\xD7\xA4\xD7\xA0");
        QTest::newRow("Arabic") << QString::fromUtf8("\xD8\xAF\xD9\x81\xD8\xAA\xD8\xB1")
                                << QString::fromUtf8("\xD8\xAF\xD9\x81");
        QTest::newRow("accented") << QString::fromUtf8("\xC3\xA9"
                                                       "diteur")
                                  << QString::fromUtf8("\xC3\xA9");
        QTest::newRow("Arabic-Indic digit") << QString::fromUtf8("\xD9\xA3"
                                                                 "d")
                                            << QString::fromUtf8("\xD9\xA3");
    }

    void lettersOfAnyScriptSearch()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        open({name, QStringLiteral("calc")});
        QSignalSpy refills(SearchProbe::model(), &QAbstractItemModel::modelReset);
        for (const QChar c : typed) {
            // As the X11 and Wayland keyboards report them: the key code is the
            // character in capitals, the text the character typed.
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key(c.toUpper().unicode()), QString(c),
                                Qt::NoModifier);
        }
        // Each typed character runs one query.
        QCOMPARE(refills.count(), typed.size());
        QVERIFY(popupShown());
        QCOMPARE(rowAliases(box), QStringList({name}));
        QCOMPARE(box->toPlainText(), name);
        QCOMPARE(selected(box), name.mid(typed.size()));
        QCOMPARE(box->current.alias, name);

        // Punctuation of those layouts still does not search.
        QTest::keyClick(box, Qt::Key_Escape);
        QTest::keyClick(box, Qt::Key_End);
        const int before = int(refills.count());
        // Punctuation keys whose key code equals the character. Neither runs a query or opens the
        // popup.
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key(0x060C), QString(QChar(0x060C)), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_guillemotleft, QString(QChar(0xAB)), Qt::NoModifier);
        QCOMPARE(refills.count(), before);
        QVERIFY(!popupShown());
    }

    void inputMethodCommitsSearch()
    {
        const QString notebook = QString::fromUtf8("\xE8\xAE\xB0\xE4\xBA\x8B\xE6\x9C\xAC"); // ji shi ben
        const QString memo = QString::fromUtf8("\xEB\xA9\x94\xEB\xAA\xA8\xEC\x9E\xA5");     // me mo jang
        open({notebook, memo, QStringLiteral("calc")});
        QSignalSpy refills(SearchProbe::model(), &QAbstractItemModel::modelReset);
        // Sends one input method event carrying a preedit (the text still being composed) and a
        // commit.
        const auto send = [this](const QString &preedit, const QString &commit) {
            QInputMethodEvent event(preedit, {});
            event.setCommitString(commit);
            QApplication::sendEvent(box, &event);
        };

        // Composing alone does not search; the commit does, and completes.
        send(QStringLiteral("ji"), QString());
        QCOMPARE(refills.count(), 0);
        // Committing the first two characters runs one query and completes to the full name.
        send(QString(), notebook.left(2));
        QCOMPARE(refills.count(), 1);
        QVERIFY(popupShown());
        QCOMPARE(rowAliases(box), QStringList({notebook}));
        QCOMPARE(box->toPlainText(), notebook);
        QCOMPARE(selected(box), notebook.mid(2));

        // A commit with the next syllable still being composed lists without
        // completing, so the composition is not disturbed.
        box->clear();
        // A commit with nothing left composing completes the one character to the whole name.
        send(QString(), memo.left(1));
        QCOMPARE(box->toPlainText(), memo);
        box->clear();
        const int before = int(refills.count());
        // With a preedit still pending, the commit queries and lists the name, but the text stays
        // at the committed character alone.
        send(memo.mid(1, 1), memo.left(1));
        QCOMPARE(refills.count(), before + 1);
        QCOMPARE(box->toPlainText(), memo.left(1));
        QCOMPARE(rowAliases(box), QStringList({memo}));

        // Committed punctuation does not search.
        box->clear();
        // Closes any popup left from the previous step, so the check below starts from a closed
        // popup.
        QTest::keyClick(box, Qt::Key_Escape);
        send(QString(), QString::fromUtf8("\xE3\x80\x82")); // ideographic full stop
        QCOMPARE(refills.count(), before + 1);
        QVERIFY(!popupShown());
    }

    // Pasted or dropped text becomes one line: breaks and tabs as blanks, those at
    // the end dropped; then the length limit applies. Ctrl+V searches for it.
    void pastedTextBecomesOneLine_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        // Whether the text is expected to query and list notepad.
        QTest::addColumn<bool>("found");
        QTest::newRow("trailing break") << "keys"
                                        << "notepad\n"
                                        << "notepad" << true;
        QTest::newRow("break inside") << "keys"
                                      << "note\npad"
                                      << "note pad" << false;
        QTest::newRow("CRLF and tab") << "keys"
                                      << "note\r\npad\t\r\n"
                                      << "note pad" << false;
        QTest::newRow("leading tab") << "keys"
                                     << "\tnotepad"
                                     << " notepad" << false;
        QTest::newRow("separators") << "keys"
                                    << "note\u2028pad\u2029"
                                    << "note pad" << false;
        QTest::newRow("blank kept") << "keys"
                                    << "notepad \n\n"
                                    << "notepad " << false;
        QTest::newRow("only breaks") << "keys"
                                     << "\n\r\n\t"
                                     << "" << false;
        QTest::newRow("menu paste") << "menu"
                                    << "notepad\n"
                                    << "notepad" << false;
        QTest::newRow("drop") << "drop"
                              << "note\npad\n"
                              << "note pad" << false;
        QTest::newRow("input method") << "ime"
                                      << "note\npad\n"
                                      << "note pad" << false;
        // 77 characters over seven lines. Joined, they give "0123456789 " seven times; the final
        // blank comes from the last break and is dropped, leaving 76. The limit then keeps 66,
        // exactly six groups of 11, including the sixth group's blank.
        const QString longLines = QStringLiteral("0123456789\n").repeated(7);
        QTest::newRow("limit after joining")
            << "keys" << longLines << QStringLiteral("0123456789 ").repeated(6) << false;
    }

    void pastedTextBecomesOneLine()
    {
        QFETCH(QString, how);
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        QFETCH(bool, found);
        open({QStringLiteral("notepad"), QStringLiteral("calc")});

        if (how == QLatin1String("keys")) {
            paste(box, pasted);
        } else if (how == QLatin1String("menu")) {
            QGuiApplication::clipboard()->setText(pasted);
            box->paste(); // what the context menu's Paste runs
        } else if (how == QLatin1String("drop")) {
            // The mime data must outlive all three drag events, which only point to it.
            auto data = std::make_unique<QMimeData>();
            data->setText(pasted);
            const QPoint at(5, 5);
            // Enter, move and drop are sent to the viewport in the order a drag delivers them.
            QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
            QApplication::sendEvent(box->viewport(), &enter);
            QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
            QApplication::sendEvent(box->viewport(), &move);
            QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
            QApplication::sendEvent(box->viewport(), &drop);
        } else {
            QInputMethodEvent event(QString(), {});
            event.setCommitString(pasted);
            QApplication::sendEvent(box, &event);
        }
        QCOMPARE(box->toPlainText(), kept);
        // A single block means no paragraph break was inserted.
        QCOMPARE(box->document()->blockCount(), 1);
        QVERIFY(!box->toPlainText().contains(QChar::LineSeparator));
        if (found) {
            QVERIFY(popupShown());
            QCOMPARE(rowAliases(box), QStringList({QStringLiteral("notepad")}));
        }
        // Pasting from the menu and dropping put the text in without searching.
        if (how == QLatin1String("menu") || how == QLatin1String("drop"))
            QVERIFY(!popupShown());
    }

    void focusInSelectsAll()
    {
        open({QStringLiteral("notepad")});
        // Text set from code, then the focus is moved away and back.
        box->setPlainText(QStringLiteral("hello"));
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        // Gaining the focus selects all of the text.
        QCOMPARE(selected(box), QStringLiteral("hello"));
    }

    void popupListReportsTheMouse()
    {
        open({"note1", "note2", "note3"});
        QTest::keyClicks(box, QStringLiteral("note"));
        QListComp *list = SearchProbe::popupList();
        QSignalSpy focus(list, &QListComp::listfocus);
        QSignalSpy moves(list, &QListComp::mouseMoveSignal);
        QSignalSpy entered(list, &QAbstractItemView::entered);

        // Entering the list makes it emit listfocus(true).
        enter(list, QPoint(60, 12));
        QTRY_VERIFY(focus.count() >= 1);
        hover(list->viewport(), QPoint(60, 30));
        hover(list->viewport(), QPoint(61, 50));
        // Moves without a button arrive, each one reported.
        QTRY_VERIFY(moves.count() >= 2);
        // A further single move must add exactly one report, showing the moves are not merged or
        // lost.
        const int movesSoFar = int(moves.count());
        hover(list->viewport(), QPoint(62, 51));
        QTRY_COMPARE(moves.count(), movesSoFar + 1);
        QCOMPARE(entered.count(), 0); // the view's own hover handling stays out
        // While the pointer is inside, the list only ever reports "inside".
        for (const auto &signal : focus)
            QCOMPARE(signal.at(0).toBool(), true);

        const int before = int(focus.count());
        // The pointer is moved onto the host, then Leave is sent to the list.
        leave(list, host.get(), QPoint(20, 20));
        QTRY_VERIFY(focus.count() > before);
        // Every report after the leave says "outside".
        for (qsizetype i = before; i < focus.count(); ++i)
            QCOMPARE(focus.at(i).at(0).toBool(), false);
        // The box heard it: losing the focus now closes the popup (with the pointer
        // inside, it does not: see the click into the popup).
        QVERIFY(!popupSurvivesFocusLoss());
    }

    void hoverHighlightsTheRowUnderTheMouse_data()
    {
        QTest::addColumn<bool>("big");
        QTest::newRow("small rows") << false;
        QTest::newRow("big rows") << true;
    }

    void hoverHighlightsTheRowUnderTheMouse()
    {
        QFETCH(bool, big);
        open({"note1", "note2", "note3"}, big);
        // Row height in pixels for the chosen icon size.
        const int h = big ? 40 : 22;
        QTest::keyClicks(box, QStringLiteral("note"));
        // y = 2h + 5 lies inside row 2, since rows start at 0, h and 2h.
        hover(SearchProbe::popupList()->viewport(), QPoint(50, 2 * h + 5));
        QTRY_COMPARE(SearchProbe::popupList()->currentIndex().row(), 2);
        QCOMPARE(SearchProbe::editButton()->pos(), origin() + QPoint(280, 2 + 2 * h));
        const APPBLOCK row = SearchProbe::rows().at(2);
        // The tooltip shows the alias and the path, separated by CRLF.
        QTRY_COMPARE(QToolTip::text(), row.alias + QStringLiteral("\r\n") + row.path);

        // Below the last row nothing changes.
        hover(SearchProbe::popupList()->viewport(), QPoint(50, 3 * h + 1));
        // y = 3h + 1 is past the last row, so row 2 stays current.
        QCOMPARE(SearchProbe::popupList()->currentIndex().row(), 2);
        // y = 1 is inside row 0.
        hover(SearchProbe::popupList()->viewport(), QPoint(50, 1));
        QTRY_COMPARE(SearchProbe::popupList()->currentIndex().row(), 0);
        QCOMPARE(SearchProbe::editButton()->pos(), origin() + QPoint(280, 2));
    }

    // The tooltip of a desktop entry's row shows what the entry starts.
    void tooltipShowsWhatADesktopEntryStarts()
    {
        open({});
        // Writes a desktop entry file into the sandbox. Its command line has a quoted path
        // containing a blank and a trailing %U field code.
        const QString entry = writeRawDesktopEntry(
            QStringLiteral("org.example.Editor.desktop"),
            "[Desktop Entry]\nType=Application\nName=Editor\nExec=\"/opt/My Editor/edit\" -n %U\n",
            TestSandbox::path(QStringLiteral("entries")));
        QVERIFY(!addItem(box->catalog, QStringLiteral("Editor"), entry).isEmpty());
        QTest::keyClicks(box, QStringLiteral("edi"));
        QTRY_VERIFY(SearchProbe::popupList()->isVisible());
        hover(SearchProbe::popupList()->viewport(), QPoint(50, 5));
        // The tooltip shows the command with its quotes kept and the %U field code removed.
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Editor\r\n\"/opt/My Editor/edit\" -n"));
        // The row's path is the entry file, not the command.
        QCOMPARE(SearchProbe::rows().at(0).path, entry);
    }

    void clickIntoThePopupKeepsItOpen()
    {
        open({"note1", "note2", "note3"});
        QTest::keyClicks(box, QStringLiteral("note"));
        QListComp *list = SearchProbe::popupList();
        // For small rows, y 22 + 10 = 32 is the middle of row 1.
        const QPoint rowOne(60, 22 + 10);
        QSignalSpy inside(list, &QListComp::listfocus);
        // The box must first learn that the pointer is inside the popup, or losing the focus would
        // close it.
        enter(list, list->viewport()->mapTo(list, rowOne));
        QTRY_VERIFY(!inside.isEmpty() && inside.last().at(0).toBool());

        // The press takes the focus from the box; the popup stays.
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, rowOne);
        // Moves the focus explicitly, as a press that takes the focus from the box would.
        other->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(!box->hasFocus());
        QVERIFY(popupShown());
        QVERIFY(SearchProbe::editButton()->isVisible());

        // The release completes the click: the row is chosen and the popup closes.
        const APPBLOCK row = SearchProbe::rows().at(1);
        // The release finishes the click on row 1, which chooses it and closes the popup.
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, rowOne);
        QVERIFY(!popupShown());
        QCOMPARE(box->current.rowid, row.rowid);
        QCOMPARE(box->toPlainText(), row.alias);
    }

    void focusLossWithThePointerOnTheEditButtonKeepsThePopup()
    {
        open({"note1", "note2"});
        QTest::keyClicks(box, QStringLiteral("note"));
        // The centre of the 24 by 24 button.
        QCursor::setPos(SearchProbe::editButton()->mapToGlobal(QPoint(12, 12)));
        // Waits until the pointer is really reported over the button, since the box checks the
        // pointer's position when it loses the focus.
        QTRY_COMPARE(QApplication::widgetAt(QCursor::pos()), SearchProbe::editButton());
        other->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(!box->hasFocus());
        QVERIFY(popupShown());
    }

    void clickElsewhereClosesThePopup()
    {
        open({"note1", "note2"});
        QTest::keyClicks(box, QStringLiteral("note"));
        QVERIFY(popupShown());
        // The pointer is placed over the button first, so the pointer position and the click
        // agree.
        QCursor::setPos(other->mapToGlobal(QPoint(10, 10)));
        QSignalSpy hidden(box, &SearchLineEdit::HidePop);
        QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_VERIFY(!popupShown());
        QVERIFY(!SearchProbe::editButton()->isVisible());
        QCOMPARE(hidden.count(), 1);
    }

    void hideMeClosesThePopup()
    {
        open({"note1", "note2"});
        QTest::keyClicks(box, QStringLiteral("note"));
        QVERIFY(popupShown());
        QSignalSpy hidden(box, &SearchLineEdit::HidePop);
        box->HideMe();
        QVERIFY(!popupShown());
        QVERIFY(!SearchProbe::editButton()->isVisible());
        QCOMPARE(hidden.count(), 1);
        // HideMe closes both windows and emits HidePop once, but keeps the completed text.
        QCOMPARE(box->toPlainText(), QStringLiteral("note2"));
    }

    void hidingTheWindowClosesThePopup()
    {
        open({"note1", "note2"});
        QTest::keyClicks(box, QStringLiteral("note"));
        QSignalSpy inside(SearchProbe::popupList(), &QListComp::listfocus);
        // With the pointer inside the popup, a focus change alone would leave it open. Hiding the
        // window closes it anyway.
        enter(SearchProbe::popupList(), QPoint(40, 10));
        QTRY_VERIFY(!inside.isEmpty() && inside.last().at(0).toBool());
        host->hide();
        QVERIFY(!popupShown());
        QVERIFY(!SearchProbe::editButton()->isVisible());
    }

    // The alias editor, answered from within its modal run.
    void aliasEditor_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("Enter in the field") << "enter" << true;
        QTest::newRow("OK button") << "ok" << true;
        QTest::newRow("empty name") << "empty" << true;
        QTest::newRow("Cancel button") << "cancel" << false;
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("Return on Cancel") << "return on Cancel" << false;
        QTest::newRow("popup hides") << "hide" << false;
    }

    void aliasEditor()
    {
        QFETCH(QString, how);
        QFETCH(bool, accepted);
        open({QStringLiteral("calc"), QStringLiteral("calendar")});
        QTest::keyClicks(box, QStringLiteral("cal"));
        QTest::keyClick(box, Qt::Key_Down);
        // Row 1 is current after one Down.
        const int row = 1;
        const APPBLOCK before = SearchProbe::rows().at(row);
        // The "empty" case confirms an empty name and is still expected to be accepted.
        const QString wanted = how == QLatin1String("empty") ? QString() : QStringLiteral("Calculator 2");
        // Catalog contents before the edit, compared afterwards when the editor is rejected.
        const QStringList catalogBefore = snapshot();

        QString shownText;
        bool fieldHasFocus = false;
        QPoint shownAt;
        QSize shownSize;
        Qt::WindowFlags shownFlags;
        int result = -1;
        QString newText;
        bool stillOpenAfterPress = true;
        // Runs while the editor's modal run is active. Everything it sees is copied into locals
        // that are checked once the click on the edit button returns.
        whenModalShows<QListEdit>([&](QListEdit *editor) {
            shownText = editor->textField->text();
            fieldHasFocus = editor->focusWidget() == editor->textField;
            shownAt = editor->pos();
            shownSize = editor->size();
            shownFlags = editor->windowFlags();
            // Selects the old alias and deletes it before typing the new one, so the field holds
            // only `wanted`.
            editor->textField->selectAll();
            QTest::keyClick(editor->textField, Qt::Key_Delete);
            QTest::keyClicks(editor->textField, wanted);
            if (how == QLatin1String("enter")) {
                // The editor closes on the release of the key, which so ends there.
                QTest::keyPress(editor->textField, Qt::Key_Return);
                // Sampled between the press and the release.
                stillOpenAfterPress = editor->isVisible();
                QTest::keyRelease(editor->textField, Qt::Key_Return);
            } else if (how == QLatin1String("return on Cancel")) {
                editor->cancelButton->setFocus();
                QTest::keyClick(editor->cancelButton, Qt::Key_Return);
            } else if (how == QLatin1String("ok") || how == QLatin1String("empty"))
                QTest::mouseClick(editor->okButton, Qt::LeftButton);
            else if (how == QLatin1String("cancel"))
                QTest::mouseClick(editor->cancelButton, Qt::LeftButton);
            else if (how == QLatin1String("escape"))
                QTest::keyClick(editor->textField, Qt::Key_Escape);
            else
                box->HideMe();
            // Read before any reject below could change it.
            result = editor->result();
            newText = editor->newText;
            if (editor->isVisible())
                editor->reject(); // never leave the run hanging
        });
        // A confirmed edit is expected to emit dataChanged once, for that row only.
        QSignalSpy changed(box, &SearchLineEdit::dataChanged);
        QCursor::setPos(SearchProbe::editButton()->mapToGlobal(QPoint(12, 12)));
        // The click opens the editor for the current row. It returns only after the modal run has
        // ended.
        QTest::mouseClick(SearchProbe::editButton(), Qt::LeftButton);

        QCOMPARE(shownText, before.alias);
        QVERIFY(fieldHasFocus);
        // The editor opens at (35, 20 + 22 * row) from the box's bottom-left corner, which is (35,
        // 42) for row 1.
        QCOMPARE(shownAt, origin() + QPoint(35, 20 + row * 22));
        QCOMPARE(shownSize, QSize(270, 50));
        // The editor is a frameless ToolTip window, like the popup.
        QCOMPARE(shownFlags, Qt::ToolTip | Qt::FramelessWindowHint);
        QVERIFY(stillOpenAfterPress);
        QCOMPARE(result, int(accepted ? QDialog::Accepted : QDialog::Rejected));
        QCOMPARE(newText, accepted ? wanted : QString());
        QVERIFY(QApplication::topLevelWidgets().count() > 0);
        // No QListEdit is left behind as a child of this test object.
        QVERIFY(!findChild<QListEdit *>());

        if (accepted) {
            // The new alias is seen both in the probe's rows and in the model's data, and the
            // rowid is unchanged.
            QCOMPARE(SearchProbe::rows().at(row).alias, wanted);
            QCOMPARE(SearchProbe::model()->data(SearchProbe::model()->index(row, 0)).value<APPBLOCK>().alias,
                     wanted);
            QCOMPARE(SearchProbe::rows().at(row).rowid, before.rowid);
            QCOMPARE(changed.count(), 1);
            QCOMPARE(changed.at(0).at(0).toModelIndex().row(), row);
            QCOMPARE(changed.at(0).at(1).toModelIndex().row(), row);
            // Reads the stored alias back from the catalog by rowid.
            QCOMPARE(rows(QStringLiteral("SELECT alias FROM ITEMBOX WHERE rowid = ") + before.rowid),
                     QStringList({wanted}));
            if (!wanted.isEmpty())
                QCOMPARE(search(box->catalog, wanted), QStringList({wanted}));
            // After a confirmed edit the top list is expected to be empty.
            QCOMPARE(topItems.size(), 0);
        } else {
            QCOMPARE(SearchProbe::rows().at(row).alias, before.alias);
            QCOMPARE(changed.count(), 0);
            // A rejected edit leaves the whole catalog as it was.
            QCOMPARE(snapshot(), catalogBefore);
        }
    }

    // The editor's buttons carry their images and no text; the tab order is OK,
    // Cancel, the field, so Enter in the field confirms through OK.
    void aliasEditorButtons()
    {
        // A standalone editor with no parent, holding "calc". newText stays empty until an answer
        // is given.
        QListEdit editor(nullptr, QStringLiteral("calc"));
        QCOMPARE(editor.newText, QString());
        for (QPushButton *button : {editor.okButton, editor.cancelButton}) {
            QVERIFY(button->text().isEmpty());
            QVERIFY(!button->icon().pixmap(16, 16).isNull());
        }
        // Tab moves from OK to Cancel and then to the field.
        QCOMPARE(editor.okButton->nextInFocusChain(), editor.cancelButton);
        QCOMPARE(editor.cancelButton->nextInFocusChain(), editor.textField);
    }

    // Any text at all goes through the box: typed, pasted or queried, nothing
    // crashes or hangs, the box keeps its limit and every row shows the text.
    void badInput_data()
    {
        QTest::addColumn<QString>("text");
        const QStringList texts = CatalogFixture::badTexts();
        for (const QString &text : texts)
            QTest::newRow(text.toUtf8().toHex().left(40).constData()) << text;
    }

    void badInput()
    {
        QFETCH(QString, text);
        // Catalog names containing quotes, a percent sign, backslashes, SQL-like text, 66
        // characters, and text in other scripts.
        open({"a OR b", "say \"hi\"", "100% sure", "C:\\Windows\\notepad", "under_score",
              "'; DROP TABLE ITEMBOX; --", QString(66, QLatin1Char('a')),
              QString::fromUtf8("caf\xC3\xA9 \xF0\x9F\x98\x80"),
              QString::fromUtf8("\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA"), "NEAR and far", "notepad"});
        // Item count before the inputs. It must be the same afterwards, so no input adds or
        // removes catalog rows.
        const int items = int(rows(QStringLiteral("SELECT count(*) FROM ITEMBOX")).first().toInt());

        auto check = [&]() {
            // The limits every step must keep: at most 66 characters and at most 5 rows. An open
            // popup always has rows.
            QVERIFY(box->toPlainText().size() <= 66);
            QVERIFY(SearchProbe::model()->rowCount() <= 5);
            if (popupShown()) {
                QVERIFY(SearchProbe::model()->rowCount() > 0);
                // Forces the rows to be painted, so drawing them with this text is exercised too.
                SearchProbe::popupList()->viewport()->repaint();
            }
            for (const APPBLOCK &row : SearchProbe::rows())
                QVERIFY(!row.alias.isNull());
        };

        type(box, text); // typed
        check();
        // Selects everything, so the paste replaces the typed text.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        paste(box, text); // pasted over the selection
        check();
        QTest::keyClick(box, Qt::Key_End);
        // Doubled text pasted at the end exercises the limit again.
        paste(box, text + text); // pasted after it
        check();
        box->setCompleter(text); // and the query as such
        check();
        // Down and Return choose a row if the popup is open, and do nothing if it is closed.
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Return);
        check();
        QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM ITEMBOX")).first().toInt(), items);

        // The box still works afterwards.
        box->clear();
        // After all the bad input, "notep" still completes to "notepad".
        QTest::keyClicks(box, QStringLiteral("notep"));
        QCOMPARE(box->toPlainText(), QStringLiteral("notepad"));
    }
};

TOLVANE_TEST_MAIN(TestSearchBox)
#include "test_searchbox.moc"
