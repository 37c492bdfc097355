#include "catalogfixture.h"
#include "dialog.h"
#include "itemdatabase.h"
#include "itemsmodel.h"
#include "mainwindow.h"
#include "modalanswer.h"
#include "qlistcomp.h"
#include "qlistedit.h"
#include "searchlineedit.h"
#include "searchprobe.h"
#include "testmain.h"

#include <QApplication>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>

#include <memory>

using namespace MainWindow;

// The main window in this process on a real Wayland compositor (headless sway):
// the result list, the edit button and the alias editor are popups of the main
// window (placed relative to it, no windows of their own in the compositor's
// tree), the editor takes the keyboard, and a drag asks the compositor to move
// the window.
class TestWaylandWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<MessageBoxAnswerer> boxes;

    static QString configFile()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/config.ini");
    }

    // The compositor's windows (views) of this process.
    static QList<QJsonObject> ownViews()
    {
        QProcess p;
        p.start(QStringLiteral("swaymsg"),
                {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")});
        p.waitForFinished(10000);
        QList<QJsonObject> stack{QJsonDocument::fromJson(p.readAllStandardOutput()).object()};
        QList<QJsonObject> own;
        while (!stack.isEmpty()) {
            const QJsonObject node = stack.takeLast();
            if (node.value(QStringLiteral("pid")).toInteger() == QCoreApplication::applicationPid())
                own << node;
            for (const char *key : {"nodes", "floating_nodes"})
                for (const QJsonValue &child : node.value(QLatin1String(key)).toArray())
                    stack << child.toObject();
        }
        return own;
    }

    static int ownWindows() { return int(ownViews().size()); }

    // The share of `widget`'s pixels that the compositor shows as the widget draws
    // them now: a picture of the output (grim) at the place sway gave the window.
    static double shownAsDrawn(QWidget *widget, const QWidget *window)
    {
        const QList<QJsonObject> views = ownViews();
        if (views.size() != 1)
            return 0;
        const QJsonObject r = views.first().value(QStringLiteral("rect")).toObject();
        const QPoint windowOnOutput(r.value(QStringLiteral("x")).toInt(),
                                    r.value(QStringLiteral("y")).toInt());
        const QString file = TestSandbox::path(QStringLiteral("output.png"));
        QFile::remove(file);
        QProcess::execute(QStringLiteral("grim"), {file});
        const QImage shot = QImage(file).convertToFormat(QImage::Format_RGB32);
        const QImage drawn = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint origin = windowOnOutput + widget->mapToGlobal(QPoint()) - window->mapToGlobal(QPoint());
        if (shot.isNull() || drawn.isNull() || !shot.rect().contains(QRect(origin, drawn.size())))
            return 0;
        int same = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                same += drawn.pixel(x, y) == shot.pixel(origin + QPoint(x, y));
        return double(same) / (drawn.width() * drawn.height());
    }

    // The box holds its paint while the list comes back (a popup made anew): the
    // screen then shows the box with the latest text and the list with its rows.
    static void heldPaintsReachTheScreen(Dialog *w)
    {
        SearchLineEdit *box = searchBox(*w);
        QListComp *popup = SearchProbe::popupList();
        // No blinking cursor repaints the box meanwhile.
        const int flashTime = QApplication::cursorFlashTime();
        QApplication::setCursorFlashTime(0);
        auto restoreFlash = qScopeGuard([flashTime] { QApplication::setCursorFlashTime(flashTime); });
        QWindow *list = popup->windowHandle();
        QTest::keyClick(box, Qt::Key_Escape);
        QTRY_VERIFY(!list->isExposed());
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QStringLiteral("calc"));
        // The box's paint, posted before the compositor's answer can arrive.
        QCoreApplication::sendPostedEvents(w, QEvent::UpdateRequest);
        QTRY_VERIFY(list->isExposed());
        QCOMPARE(box->toPlainText(), QStringLiteral("calc"));
        QTRY_VERIFY_WITH_TIMEOUT(shownAsDrawn(box, w) > 0.97, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(shownAsDrawn(popup->viewport(), w) > 0.97, 10000);

        // A list closed again before the compositor configured it gives the box its
        // held paint back.
        QTest::keyClick(box, Qt::Key_Escape);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_C);
        QVERIFY(popup->isVisible());
        QCoreApplication::sendPostedEvents(w, QEvent::UpdateRequest);
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(!popup->isVisible());
        QCOMPARE(box->toPlainText(), QStringLiteral("calendar"));
        QTRY_VERIFY_WITH_TIMEOUT(shownAsDrawn(box, w) > 0.97, 10000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QGuiApplication::platformName().startsWith(QLatin1String("wayland")));
        // No desktop portal for this process's hotkey.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tolvane-test-bus");
    }

    void init()
    {
        CatalogFixture::resetSandbox();
        {
            auto db = CatalogFixture::openFreshCatalog();
            CatalogFixture::addItem(*db, QStringLiteral("calc"),
                                    CatalogFixture::itemPath(QStringLiteral("calc")));
            CatalogFixture::addItem(*db, QStringLiteral("calendar"),
                                    CatalogFixture::itemPath(QStringLiteral("calendar")));
        }
        QSettings config(configFile(), QSettings::IniFormat);
        config.setValue(QStringLiteral("maxcount"), 5);
        config.setValue(QStringLiteral("transparency"), 100);
        config.setValue(QStringLiteral("hotkey"), QStringLiteral("CTRL+ALT+Q"));
        boxes = std::make_unique<MessageBoxAnswerer>();
    }

    void cleanup() { boxes.reset(); }

    void theListAndTheEditButtonArePopupsOfTheWindow()
    {
        auto w = makeWindow();
        QVERIFY(w);
        QCOMPARE(boxes->texts, QStringList());
        searchBox(*w)->setFocus();
        QTest::keyClicks(searchBox(*w), QStringLiteral("ca"));
        SearchLineEdit *box = searchBox(*w);
        QTRY_VERIFY(SearchProbe::popupList()->isVisible());
        QVERIFY(SearchProbe::editButton()->isVisible());
        QCOMPARE(SearchProbe::popupList()->windowHandle()->transientParent(), w->windowHandle());
        QCOMPARE(SearchProbe::editButton()->windowHandle()->transientParent(), w->windowHandle());
        // Under the box, relative to the window.
        const QPoint origin = box->mapToGlobal(QPoint(0, box->height()));
        QCOMPARE(SearchProbe::popupList()->pos(), origin);
        QCOMPARE(SearchProbe::editButton()->pos(), origin + QPoint(box->width(), 2));
        QTRY_VERIFY(SearchProbe::popupList()->windowHandle()->isExposed());
        // Popups are no windows of their own: the compositor lists only the main window.
        QTRY_COMPARE(ownWindows(), 1);

        // The edit button follows the highlighted row (a popup shown anew there).
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(SearchProbe::editButton()->pos(), origin + QPoint(box->width(), 2 + box->rowHeight()));
        QVERIFY(SearchProbe::editButton()->isVisible());
        QTRY_VERIFY(SearchProbe::editButton()->windowHandle()->isExposed());
        QCOMPARE(ownWindows(), 1);
    }

    void theAliasEditorOpensAsAPopupAndRuns()
    {
        auto w = makeWindow();
        QVERIFY(w);
        SearchLineEdit *box = searchBox(*w);
        // Real keys: a grabbing popup needs the serial of a real input event (a
        // user clicks the edit button); the keyboard stays while the editor runs.
        QProcess typing;
        typing.start(QStringLiteral("wtype"),
                     {QStringLiteral("-s"), QStringLiteral("150"), QStringLiteral("calc"),
                      QStringLiteral("-s"), QStringLiteral("20000")});
        QTRY_VERIFY_WITH_TIMEOUT(SearchProbe::popupList()->isVisible(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(box->toPlainText(), QStringLiteral("calc"), 10000);

        bool shown = false;
        whenModalShows<QListEdit>([&](QListEdit *editor) {
            // Never left hanging, whatever happens below.
            QTimer::singleShot(15000, editor, &QDialog::reject);
            QCOMPARE(editor->windowHandle()->transientParent(), w->windowHandle());
            QTRY_VERIFY(editor->windowHandle()->isExposed());
            // Taking the keyboard as it opens does not close the list, which would
            // cancel the editor before it runs.
            QVERIFY(editor->isVisible());
            QVERIFY(SearchProbe::popupList()->isVisible());
            QCOMPARE(ownWindows(), 1);
            shown = true;
            editor->textField->setFocus();
            QTest::keyClicks(editor->textField, QStringLiteral("X"));
            QTest::keyClick(editor->textField, Qt::Key_Return);
        });
        const int row = SearchProbe::popupList()->currentIndex().row();
        box->EditIndexSlot();
        typing.kill();
        typing.waitForFinished(5000);
        QVERIFY(shown);
        QCOMPARE(SearchProbe::rows().at(row).alias, QStringLiteral("calcX"));
    }

    void aDragAsksTheCompositorAndNothingBreaks()
    {
        auto w = makeWindow();
        QVERIFY(w);
        searchBox(*w)->setFocus();
        QTest::keyClicks(searchBox(*w), QStringLiteral("ca"));
        QTRY_VERIFY(SearchProbe::popupList()->isVisible());
        QTRY_COMPARE(ownWindows(), 1);
        QSignalSpy moved(w.get(), &Dialog::MoveDlg);
        // A press on the background: the compositor's interactive move.
        QTest::mousePress(w.get(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 10));
        QTest::mouseMove(w.get(), QPoint(260, 40));
        QTest::mouseRelease(w.get(), Qt::LeftButton, Qt::NoModifier, QPoint(260, 40));
        QCOMPARE(moved.count(), 1);
        // As on any move, the list closes; the window is still there and works.
        QVERIFY(!SearchProbe::popupList()->isVisible());
        QVERIFY(w->isVisible());
        QTest::keyClicks(searchBox(*w), QStringLiteral("l"));
        QTRY_VERIFY(SearchProbe::popupList()->isVisible());
        QCOMPARE(ownWindows(), 1);
        heldPaintsReachTheScreen(w.get());
    }
};

TOLVANE_TEST_MAIN(TestWaylandWindow)
#include "tst_waylandwindow.moc"
