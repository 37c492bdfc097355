#include "catalogfixture.h"
#include "dialog.h"
#include "kwinsession.h"
#include "mainwindow.h"
#include "modalanswer.h"
#include "programcopy.h"
#include "testmain.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>

#include <csignal>
#include <memory>

// The hotkey on a real KDE Plasma session, headless (tests/support/run-kwin.sh):
// KWin with its shortcut daemon, xdg-desktop-portal 1.16 and its KDE backend, and
// System Settings installed, so that a call that opens it would show. Keys go
// through KWin's fake input, KWin's own script tells which window is active. A
// fresh start binds the configured key and opens nothing; the key brings Tolvane
// up with the keyboard from another program's window (the portal sends no
// activation token); a restart finds the same binding and opens nothing; a new key
// chosen in the settings works and the old one no longer does, and one that KWin
// holds itself is told as it is. The session starts
// with stale components of older versions in Plasma's shortcut settings.
class TestKWin : public QObject
{
    Q_OBJECT

    static constexpr const char *AppId = "org.example.Tolvane";
    // The shortcut's component in Plasma's settings: the portal session's token.
    static constexpr const char *Component = "[tolvane_org_example_Tolvane_CTRL_ALT_q]";

    std::unique_ptr<KWinSession> kwin;
    std::unique_ptr<ProgramCopy> copy;
    // Another program's window: the test's own.
    std::unique_ptr<QLineEdit> other;
    QString marker;

    static QString shortcutSettings()
    {
        QFile file(KWinSession::shortcutSettings());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Tolvane's main window is active (this test's own window has its application
    // id but another title).
    bool tolvaneActive() const
    {
        return kwin->activeWindow().startsWith(QLatin1String(AppId) + QStringLiteral("|Tolvane|"));
    }

    // The windows of other programs than Tolvane (and this test) that KWin mapped
    // after `from`. Popups carry the executable's name ("tolvane") as app id.
    QStringList foreignWindows(qsizetype from) const
    {
        QStringList foreign;
        for (const QString &window : kwin->addedWindows().mid(from))
            if (!window.startsWith(QLatin1String(AppId)) && !window.startsWith(QLatin1String("tolvane|")) &&
                !window.startsWith(QLatin1String("test_kwin|")))
                foreign << window;
        return foreign;
    }

    // Nothing else opens for a while: every window that maps is Tolvane's own.
    void nothingElseOpens(qsizetype from)
    {
        // Waiting for a window that must not come: System Settings takes about a
        // second to map here.
        const bool opened = QTest::qWaitFor([&] { return !foreignWindows(from).isEmpty(); }, 6000);
        QVERIFY2(!opened, qPrintable(foreignWindows(from).join(QLatin1Char('\n'))));
    }

    // The other program's window comes up and has the keyboard.
    void activateOther()
    {
        other->hide();
        other->show();
        QTRY_VERIFY2_WITH_TIMEOUT(
            kwin->activeWindow().section(QLatin1Char('|'), 1, 2) ==
                QStringLiteral("Other program|%1").arg(QCoreApplication::applicationPid()),
            qPrintable(kwin->activeWindow()), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(other->isActiveWindow(),
                                  QApplication::activeWindow()
                                      ? qPrintable(QApplication::activeWindow()->windowTitle())
                                      : "no active window here",
                                  10000);
    }

    void pressEscapeUntilHidden()
    {
        QVERIFY(KWinSession::press({QStringLiteral("escape")}));
        QTRY_VERIFY2_WITH_TIMEOUT(!tolvaneActive(), qPrintable(kwin->activeWindow()), 10000);
    }

    static void endOrderly(QProcess *process)
    {
        ::kill(pid_t(process->processId()), SIGTERM);
        QVERIFY(process->waitForFinished(20000));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(TestSandbox::buildBinDir() + QStringLiteral("/tolvane")),
                 "build tolvane first");
        QVERIFY2(!KWinSession::runtime().isEmpty(), "run under tests/support/run-kwin.sh");
        // The window of this process is the program's own in the last test: the
        // same application id, so the same component in Plasma's settings.
        QGuiApplication::setDesktopFileName(QString::fromLatin1(AppId));
        kwin = std::make_unique<KWinSession>();
        QVERIFY2(kwin->isReady(), qPrintable(kwin->error()));
        CatalogFixture::resetSandbox();
        marker = ProgramCopy::writeMarkerApp(QStringLiteral("Markerapp"),
                                             TestSandbox::path(QStringLiteral("marker")));
        other = std::make_unique<QLineEdit>();
        other->setWindowTitle(QStringLiteral("Other program"));
        other->resize(300, 40);
        // Nothing else binds the key in this session.
        QVERIFY(!shortcutSettings().contains(QLatin1String("Ctrl+Alt+Q")));
    }

    void cleanupTestCase()
    {
        if (copy && copy->process() && copy->process()->state() != QProcess::NotRunning)
            endOrderly(copy->process());
        other.reset();
        kwin.reset();
    }

    void aFreshStartBindsTheKeyAndOpensNothing()
    {
        const qsizetype before = kwin->addedWindows().size();
        copy = std::make_unique<ProgramCopy>(QStringLiteral("kde"));
        QProcess *process = copy->start();
        QVERIFY(process->waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(tolvaneActive(), 20000);
        // Plasma holds the configured key for the program's component.
        QTRY_VERIFY_WITH_TIMEOUT(shortcutSettings().contains(QLatin1String(Component)), 10000);
        const QString settings = shortcutSettings();
        QVERIFY2(
            settings.section(QLatin1String(Component), 1).contains(QLatin1String("show-window=Ctrl+Alt+Q")),
            qPrintable(settings.section(QLatin1String(Component), 1)));
        nothingElseOpens(before);
        QVERIFY(tolvaneActive());
    }

    void theKeyBringsTolvaneUpFromAnotherWindow()
    {
        QVERIFY(copy);
        pressEscapeUntilHidden();
        activateOther();
        QVERIFY(KWinSession::press({QStringLiteral("ctrl+alt+q")}));
        QTRY_VERIFY_WITH_TIMEOUT(tolvaneActive(), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(
            !other->isActiveWindow(),
            qPrintable(kwin->activeWindow() + QStringLiteral(" other: ") + other->text()), 10000);
        // The keyboard is in the search box: a name and Return start the item.
        QFile::remove(marker);
        QVERIFY(KWinSession::press(
            {QStringLiteral("type:mark"), QStringLiteral("sleep:300"), QStringLiteral("return")}));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);
    }

    void afterARestartTheSameAndNothingOpens()
    {
        QVERIFY(copy);
        endOrderly(copy->process());
        const qsizetype before = kwin->addedWindows().size();
        QProcess *process = copy->start();
        QVERIFY(process->waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(tolvaneActive(), 20000);
        nothingElseOpens(before);
        // The same component, and no new one beside it and the stale ones.
        QCOMPARE(shortcutSettings().count(QLatin1String(Component)), 1);
        QVERIFY(shortcutSettings().count(QLatin1String("[tolvane")) <= 3);

        pressEscapeUntilHidden();
        activateOther();
        QVERIFY(KWinSession::press({QStringLiteral("ctrl+alt+q")}));
        QTRY_VERIFY_WITH_TIMEOUT(tolvaneActive(), 10000);
        QVERIFY2(
            kwin->activeWindow().section(QLatin1Char('|'), 2, 2).toLongLong() == process->processId(),
            qPrintable(kwin->activeWindow() + QStringLiteral(" / ") + QString::number(process->processId())));
        endOrderly(process);
    }

    // The real window in this process, its settings driven as a user would.
    void aNewKeyFromTheSettingsReplacesTheOld()
    {
        MessageBoxAnswerer boxes;
        const QString config = QCoreApplication::applicationDirPath() + QStringLiteral("/config.ini");
        {
            QSettings settings(config, QSettings::IniFormat);
            settings.setValue(QStringLiteral("hotkey"), QStringLiteral("CTRL+ALT+Q"));
            settings.setValue(QStringLiteral("autohide"), 0);
        }
        auto window = MainWindow::makeWindow();
        QVERIFY(window);
        QLabel *line = MainWindow::hotkeyLine(*window);
        // In force (in green) under the trigger Plasma names.
        const auto inForce = [line](const char *trigger) {
            return line->text().contains(
                QStringLiteral("<font color='#32EC81' >%1</font>").arg(QLatin1String(trigger)));
        };
        QTRY_VERIFY2_WITH_TIMEOUT(inForce("Ctrl+Alt+Q"), qPrintable(line->text()), 10000);

        // A key that KWin holds itself (Meta+F5, the mouse to the focus): Plasma
        // registers the shortcut without a key (its portal names the key all the
        // same), and the user hears it; the previous key stays in force.
        // (Handed over as the settings window's OK hands it: the hotkey field takes
        // no function key from a synthesized key event.)
        window->SetShortcut(QStringLiteral("META+F5"));
        QTRY_VERIFY2_WITH_TIMEOUT(boxes.texts.size() == 1, qPrintable(line->text()), 10000);
        QVERIFY2(boxes.texts.first().contains(QLatin1String("another shortcut of the desktop holds it")),
                 qPrintable(boxes.texts.first()));
        QTRY_VERIFY2_WITH_TIMEOUT(inForce("Ctrl+Alt+Q"), qPrintable(line->text()), 10000);
        boxes.texts.clear();

        MainWindow::chooseHotkey(*window, Qt::Key_W, Qt::ControlModifier | Qt::AltModifier);
        // The line shows what the desktop made of it, in force: in green.
        QTRY_VERIFY2_WITH_TIMEOUT(inForce("Ctrl+Alt+W"), qPrintable(line->text()), 10000);
        const QString shots = qEnvironmentVariable("TOLVANE_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            window->grab().save(shots + QStringLiteral("/kwin-hotkey-line.png"));
        QCOMPARE(boxes.texts, QStringList());

        window->hide();
        activateOther();
        QVERIFY(KWinSession::press({QStringLiteral("ctrl+alt+w")}));
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(window->isActiveWindow(), 10000);

        window->hide();
        activateOther();
        QVERIFY(KWinSession::press({QStringLiteral("ctrl+alt+q")}));
        // The old key no longer shows the window, and Plasma no longer keeps it for
        // the program.
        QVERIFY(!QTest::qWaitFor([&] { return window->isVisible(); }, 3000));
        QVERIFY2(!shortcutSettings().contains(QLatin1String("show-window=Ctrl+Alt+Q")),
                 qPrintable(shortcutSettings().section(QLatin1String("[tolvane"), 1)));
        QVERIFY2(foreignWindows(0).isEmpty(), qPrintable(foreignWindows(0).join(QLatin1Char('\n'))));
    }
};

TOLVANE_TEST_MAIN(TestKWin)
#include "tst_kwin.moc"
