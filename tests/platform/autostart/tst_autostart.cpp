/*
 * Tests AutoStart against the per-user autostart desktop entry, checking the raw file that
 * setValue writes under the sandbox's config home. init deletes that file before every test
 * function and data row, so each case starts with no entry. A program path is stored as a quoted
 * Exec line and read back through value(). An empty value keeps the file but adds Hidden=true, and
 * an entry already on disk is rewritten with only that key changed or added.
 */
#include "autostart.h"
#include "testfiles.h"
#include "testmain.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

// The XDG autostart entry behind the "start with the system" switch.
class TestAutoStart : public QObject
{
    Q_OBJECT

    QString entry() const
    {
        // Built from QStandardPaths, so it follows the GenericConfigLocation that the sandbox
        // sets; entryLivesInTheSandboxConfigHome checks that it falls under TestSandbox::root().
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/autostart/tolvane.desktop");
    }

    QString readEntry() const
    {
        QFile file(entry());
        // A failed open gives an empty string, so the text checks fail cleanly when no entry was
        // written.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    static QByteArrayList nonBlankLines(const QByteArray &text)
    {
        // A blank line, or the final newline, splits into an empty QByteArray; for example
        // "a\n\nb\n" gives a, "", b, "".
        QByteArrayList lines = text.split('\n');
        // Dropping the empty pieces leaves a, b, so the comparison ignores where blank lines fall.
        lines.removeAll(QByteArray());
        return lines;
    }

private slots:
    // Runs before each test function and each data row, so exists() starts false every time.
    void init() { QFile::remove(entry()); }

    void entryLivesInTheSandboxConfigHome() { QVERIFY(entry().startsWith(TestSandbox::root())); }

    void noEntryMeansNoValue()
    {
        QVERIFY(!AutoStart::exists());
        // With no file, value() is an invalid QVariant; a disabled entry instead gives a valid
        // empty string (see emptyValueKeepsTheEntryButDisablesIt).
        QVERIFY(!AutoStart::value().isValid());
    }

    void pathsRoundTripThroughTheExecLine_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << QStringLiteral("/opt/tolvane/tolvane");
        QTest::newRow("blanks") << QStringLiteral("/home/me/My Programs/tolvane");
        // Quote, dollar and backquote characters must be escaped in the Exec line and unescaped
        // again by value() for the round trip to hold.
        QTest::newRow("quotes and dollar") << QStringLiteral("/tmp/a\"b$HOME`x`/tolvane");
        QTest::newRow("backslash and percent") << QStringLiteral("/tmp/back\\slash 100%/tolvane");
        QTest::newRow("non-ascii") << QStringLiteral("/home/zoë/Программы/tolvane");
        // A folder name cannot add a line (a second Exec, a group) to the entry.
        QTest::newRow("newline") << QStringLiteral(
            "/tmp/x\nExec=/bin/touch /tmp/owned\n[Desktop Entry]/tolvane");
        // A carriage return or a tab inside the path must not let the text after it act as its own
        // key.
        QTest::newRow("carriage return and tab") << QStringLiteral("/tmp/a\rExec=/bin/false\tb/tolvane");
    }

    void pathsRoundTripThroughTheExecLine()
    {
        QFETCH(QString, path);
        AutoStart::setValue(path);
        QVERIFY(AutoStart::exists());
        // value() must decode the escaped Exec line back to exactly the path that was set.
        QCOMPARE(AutoStart::value().toString(), path);
        const QString text = readEntry();
        QVERIFY(text.startsWith(QLatin1String("[Desktop Entry]\n")));
        QVERIFY(text.contains(QLatin1String("\nType=Application\n")));
        QVERIFY(!text.contains(QLatin1String("Hidden=true")));
        // One Exec line, one group.
        for (const QString &start : {QStringLiteral("^Exec="), QStringLiteral("^\\[")})
            QCOMPARE(text.count(QRegularExpression(start, QRegularExpression::MultilineOption)), 1);
    }

    void escapingFollowsTheDesktopEntryRules()
    {
        AutoStart::setValue(QStringLiteral("/a b/c\"d\\e%f"));
        // Inside the quotes '"' and '\' take a backslash; then every backslash is
        // doubled and '%' becomes '%%'.
        QVERIFY2(readEntry().contains(QLatin1String("Exec=\"/a b/c\\\\\"d\\\\\\\\e%%f\"\n")),
                 qPrintable(readEntry()));
    }

    void emptyValueKeepsTheEntryButDisablesIt()
    {
        AutoStart::setValue(QStringLiteral("/opt/tolvane/tolvane"));
        AutoStart::setValue(QString());
        QVERIFY(AutoStart::exists());
        QCOMPARE(AutoStart::value().toString(), QString());
        // Valid but empty marks the entry as disabled, as opposed to noEntryMeansNoValue.
        QVERIFY(AutoStart::value().isValid());
        const QString text = readEntry();
        QCOMPARE(text.count(QLatin1String("Hidden=true")), 1);
        // Disabling keeps the earlier Exec line in the file.
        QVERIFY(text.contains(QLatin1String("Exec=\"/opt/tolvane/tolvane\"")));

        // Disabling twice leaves one Hidden line; enabling again rewrites the entry.
        AutoStart::setValue(QString());
        QCOMPARE(readEntry().count(QLatin1String("Hidden=true")), 1);
        AutoStart::setValue(QStringLiteral("/usr/bin/tolvane"));
        QCOMPARE(AutoStart::value().toString(), QStringLiteral("/usr/bin/tolvane"));
    }

    void emptyValueWithoutEntryWritesNothing()
    {
        AutoStart::setValue(QString());
        // With no file to disable, nothing is created.
        QVERIFY(!AutoStart::exists());
    }

    // An entry on disk (written by hand or by another program) is read, and
    // disabling it rewrites it as it was, Hidden=true added to its main group:
    // comments, translations, escapes, other keys and groups stay, in their order.
    void entryOnDiskIsReadAndRewrittenAsItWas_data()
    {
        QTest::addColumn<QByteArray>("onDisk");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QByteArray>("disabled");
        QTest::newRow("comment and another group")
            << QByteArray("# comment\n[Desktop Entry]\nName=Tolvane\nExec=/usr/bin/tolvane --flag\n\n"
                          "[Desktop Action x]\nExec=/other\n")
            << QStringLiteral("/usr/bin/tolvane")
            << QByteArray("# comment\n[Desktop Entry]\nName=Tolvane\nExec=/usr/bin/tolvane --flag\n"
                          "Hidden=true\n\n[Desktop Action x]\nExec=/other\n");
        const QByteArray escaped = R"([Desktop Entry]
Type=Application
Name=Tolvane
Name[de]=Tolvane-Starter
Comment=first\nsecond\ttab\\back\sslash
Exec="/opt/my apps/tol\\\\vane 100%%" --hidden %U
X-List=a\;b;c;
)";
        QTest::newRow("escapes and translations")
            << escaped << QStringLiteral("/opt/my apps/tol\\vane 100%") << escaped + "Hidden=true\n";
        // An existing Hidden=false is switched in place rather than a second Hidden line being
        // added; the desktop-specific key after it stays.
        QTest::newRow("shown before")
            << QByteArray("[Desktop Entry]\nHidden=false\n"
                          "Exec=\"/usr/bin/tolvane\"\nX-GNOME-Autostart-enabled=true\n")
            << QStringLiteral("/usr/bin/tolvane")
            << QByteArray("[Desktop Entry]\nHidden=true\n"
                          "Exec=\"/usr/bin/tolvane\"\nX-GNOME-Autostart-enabled=true\n");
    }

    void entryOnDiskIsReadAndRewrittenAsItWas()
    {
        QFETCH(QByteArray, onDisk);
        QFETCH(QString, program);
        QFETCH(QByteArray, disabled);
        QVERIFY(!TestFiles::createFile(entry(), onDisk).isEmpty());
        // value() gives only the program of the Exec line; arguments such as --flag or --hidden %U
        // are not part of it.
        QCOMPARE(AutoStart::value().toString(), program);
        AutoStart::setValue(QString());
        // Line by line; GLib's writer may add blank lines between the groups.
        QCOMPARE(nonBlankLines(readEntry().toUtf8()), nonBlankLines(disabled));
        QCOMPARE(AutoStart::value().toString(), QString());
        QVERIFY(AutoStart::value().isValid());
    }
};

TOLVANE_TEST_MAIN(TestAutoStart)
#include "tst_autostart.moc"
