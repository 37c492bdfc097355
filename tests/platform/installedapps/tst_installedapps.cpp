/*
 * Tests InstalledApps::shownPath, which turns an item's path into the text its row shows. write()
 * creates files in the sandbox's entries folder, and entry() wraps one line into a desktop entry
 * named "Some App". For an entry with a usable Exec line the result is the command: field codes
 * are dropped, key-file and Exec escapes are decoded, and arguments are requoted where needed. A
 * D-Bus activated entry shows its id, and any other path comes back unchanged. The last test shows
 * that results are remembered per file but read again once the file changes.
 */
#include "installedapps.h"
#include "testfiles.h"
#include "testmain.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

// What rows show for an item's path: for a desktop entry, the program and
// arguments it starts, as its Exec line reads, without field codes.
class TestInstalledApps : public QObject
{
    Q_OBJECT

    static QString write(const QString &name, const QByteArray &contents)
    {
        // Returns the created file's path, which the expectations compare against.
        return TestFiles::createFile(TestSandbox::path(QStringLiteral("entries/") + name), contents);
    }

    static QByteArray entry(const QByteArray &line)
    {
        return TestFiles::desktopEntryText(QStringLiteral("Some App"), {QString::fromUtf8(line)});
    }

private slots:
    void desktopEntryShowsWhatItStarts_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("shown");
        QTest::newRow("program and a file list")
            << QByteArray("Exec=gnome-terminal --window %U") << QStringLiteral("gnome-terminal --window");
        QTest::newRow("quoted program, quoted field code")
            << QByteArray("Exec=\"/opt/My App/bin/app\" --new-window \"%f\"")
            << QStringLiteral("\"/opt/My App/bin/app\" --new-window");
        QTest::newRow("escapes inside quotes")
            << QByteArray("Exec=sh -c \"echo \\\\\"hi\\\\\" \\\\$HOME\" %F")
            << QStringLiteral("sh -c \"echo \\\"hi\\\" \\$HOME\"");
        // %i, %c and %k are removed even inside an argument, leaving "--icon=" and "--name="; %%
        // gives a single %.
        QTest::newRow("codes inside an argument, and a percent sign")
            << QByteArray("Exec=app --icon=%i --name=%c --ratio=50%% %k")
            << QStringLiteral("app --icon= --name= --ratio=50%");
        // Removing every code listed here leaves only the program.
        QTest::newRow("deprecated and every code")
            << QByteArray("Exec=viewer %d %D %n %N %v %m %u %F") << QStringLiteral("viewer");
        QTest::newRow("key file escape for a blank")
            << QByteArray("Exec=\"/opt/with\\sblank/run\"") << QStringLiteral("\"/opt/with blank/run\"");
        QTest::newRow("env and arguments")
            << QByteArray("Exec=env LANG=C xterm -e top") << QStringLiteral("env LANG=C xterm -e top");
        QTest::newRow("a quote left open")
            << QByteArray("Exec=\"/opt/broken app %U") << QStringLiteral("\"/opt/broken app");
        // \t is the key-file escape for a tab, which separates arguments; the empty quoted
        // argument is kept as "".
        QTest::newRow("a tab between arguments, an empty argument")
            << QByteArray("Exec=app\\t\"\" --x") << QStringLiteral("app \"\" --x");
        // ';', the single quotes and a leading '~' come back inside double quotes; single quotes
        // group nothing here.
        QTest::newRow("reserved characters quoted; single quotes do not quote")
            << QByteArray("Exec=app \"a;b\" 'c' ~/x") << QStringLiteral("app \"a;b\" \"'c'\" \"~/x\"");
        // An empty expectation stands for the application id; see the comparison in
        // desktopEntryShowsWhatItStarts.
        QTest::newRow("D-Bus activated, no Exec") << QByteArray("DBusActivatable=true") << QString();
    }

    void desktopEntryShowsWhatItStarts()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QString, shown);
        const QString path = write(QStringLiteral("org.example.Some.desktop"), entry(lines));
        // A D-Bus activated entry is named by its application id.
        QCOMPARE(InstalledApps::shownPath(path),
                 shown.isEmpty() ? QStringLiteral("org.example.Some") : shown);
    }

    // Everything else shows its path.
    void otherPathsShowThemselves_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("program") << write(QStringLiteral("tool.sh"), "#!/bin/sh\n");
        QTest::newRow("missing entry") << TestSandbox::path(QStringLiteral("entries/gone.desktop"));
        QTest::newRow("entry without Exec") << write(QStringLiteral("noexec.desktop"), entry("Icon=x"));
        // Content that does not parse as a key file.
        QTest::newRow("not a key file") << write(QStringLiteral("junk.desktop"), "\x01\x02 [[[ = ]\n");
        // With every code removed, nothing is left to show, so the path is shown.
        QTest::newRow("Exec of field codes only") << write(QStringLiteral("codes.desktop"), entry("Exec=%U"));
        QTest::newRow("folder named like an entry") << [] {
            const QString dir = TestSandbox::path(QStringLiteral("entries/folder.desktop"));
            QDir().mkpath(dir);
            return dir;
        }();
        // An empty path comes back empty.
        QTest::newRow("empty") << QString();
    }

    void otherPathsShowThemselves()
    {
        QFETCH(QString, path);
        QCOMPARE(InstalledApps::shownPath(path), path);
    }

    // Remembered, but a changed entry is read again.
    void changedEntryIsReadAgain()
    {
        const QString path = write(QStringLiteral("changing.desktop"), entry("Exec=first %U"));
        QCOMPARE(InstalledApps::shownPath(path), QStringLiteral("first"));
        write(QStringLiteral("changing.desktop"), entry("Exec=second-program --flag %f"));
        QCOMPARE(InstalledApps::shownPath(path), QStringLiteral("second-program --flag"));
        // The same size, a later time.
        const QDateTime written = QFileInfo(path).lastModified();
        // "flag" and "flog" have the same length, so the file keeps its size and only the later
        // modification time marks the change.
        write(QStringLiteral("changing.desktop"), entry("Exec=second-program --flog %f"));
        QVERIFY(TestFiles::setModified(path, written.addSecs(2)));
        QCOMPARE(InstalledApps::shownPath(path), QStringLiteral("second-program --flog"));
        QVERIFY(QFile::remove(path));
        // Once the file is gone, the remembered command is not used and the path shows itself.
        QCOMPARE(InstalledApps::shownPath(path), path);
    }
};

TOLVANE_TEST_MAIN(TestInstalledApps)
#include "tst_installedapps.moc"
