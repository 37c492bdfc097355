#include "autostart.h"
#include "desktopentry_p.h"

#include <QFileInfo>
#include <QStandardPaths>

// The XDG autostart entry, read and written as a desktop entry: every value is
// escaped (a newline in a path becomes "\n"), so no path can add a line to the
// entry, and an entry rewritten keeps its comments, translations, other keys and
// groups. The Exec value quotes the program path as the desktop entry format
// requires, so paths with blanks, quotes or backslashes round-trip.

namespace {

QString entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/tolvane.desktop");
}

// The program path as the Exec value's only argument: always quoted, "%" as "%%".
QString execOf(const QString &programPath)
{
    QString argument = DesktopEntry::quoteExecArgument(programPath, true);
    return argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
}

// The reverse of execOf for the first argument of an Exec value.
QString programOf(const QString &exec)
{
    return DesktopEntry::splitExec(exec).arguments.value(0).replace(QStringLiteral("%%"),
                                                                    QStringLiteral("%"));
}

} // namespace

namespace AutoStart {

bool exists()
{
    return QFileInfo::exists(entryPath());
}

QVariant value()
{
    if (!exists())
        return {};
    DesktopEntry entry;
    entry.load(entryPath());
    if (entry.boolean("Hidden"))
        return QString();
    return programOf(entry.string("Exec"));
}

void setValue(const QString &programPath)
{
    DesktopEntry entry;
    if (programPath.isEmpty()) {
        // Disabled: the entry stays, with every other key, and gets Hidden=true.
        if (exists()) {
            entry.load(entryPath(), DesktopEntry::Keep::CommentsAndTranslations);
            entry.setBoolean("Hidden", true);
            entry.save(entryPath());
        }
        return;
    }
    entry.setString("Type", QStringLiteral("Application"));
    entry.setString("Name", QStringLiteral("Tolvane"));
    entry.setString("Comment", QStringLiteral("Keyboard launcher"));
    entry.setString("Exec", execOf(programPath));
    entry.setBoolean("Terminal", false);
    entry.setBoolean("X-GNOME-Autostart-enabled", true);
    entry.save(entryPath());
}

} // namespace AutoStart
