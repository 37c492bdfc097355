/*
 * Queries and drives the X server by running the xdotool command and parsing its text output.
 * Window ids come back as decimal strings and are passed into later xdotool calls unchanged.
 * MouseButtonCounter counts one kind of mouse event on a widget through an event filter that never
 * consumes the event.
 */
#include "x11windows.h"

#include <QMap>
#include <QMouseEvent>
#include <QProcess>
#include <QWidget>

namespace X11Windows {

QString xdotool(const QStringList &arguments)
{
    // xdotool walks the window tree; a window destroyed meanwhile (a splash that
    // closes, a menu) makes it die of an X error with nothing on its output,
    // which would read as "no such window". Such a run is repeated.
    for (int attempt = 0;; ++attempt) {
        QProcess tool;
        tool.start(QStringLiteral("xdotool"), arguments);
        tool.waitForFinished(10000);
        const QByteArray errors = tool.readAllStandardError();
        // At most 21 runs, each given up to 10 seconds. After the last run, the trimmed standard
        // output is returned even if the X error remains.
        if (!errors.contains("X Error of failed request") || attempt == 20)
            return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    }
}

static QStringList windows(qint64 pid, bool onlyVisible)
{
    QStringList args{QStringLiteral("search"), QStringLiteral("--all")};
    if (onlyVisible)
        args << QStringLiteral("--onlyvisible");
    // The search matches only windows that meet both the pid and the name; the anchored pattern
    // admits exactly "Tolvane". Ids come one per line, and no output gives an empty list.
    args << QStringLiteral("--pid") << QString::number(pid) << QStringLiteral("--name")
         << QStringLiteral("^Tolvane$");
    const QString out = xdotool(args);
    return out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
}

QStringList visibleMainWindows(qint64 pid)
{
    return windows(pid, true);
}

QStringList mainWindows(qint64 pid)
{
    return windows(pid, false);
}

QString xdotoolAt(const QPoint &global, const QStringList &then)
{
    // One xdotool run: for example, point (10, 20) with {"click", "1"} runs "mousemove 10 20 click
    // 1".
    return xdotool(QStringList{QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())} +
                   then);
}

QRect geometry(const QString &window)
{
    const QString shell = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    QMap<QString, int> values;
    // Each KEY=value line is split at its first '='. Keys not found read 0, and other lines such
    // as WINDOW are stored but not used.
    for (const QString &line : shell.split(QLatin1Char('\n')))
        values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                 values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}

QString windowOfSize(qint64 pid, const QSize &size)
{
    // Lists every visible window of the process under any name and returns the first one whose
    // size matches, or an empty string. Each candidate costs another xdotool run.
    const QString list =
        xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--pid"), QString::number(pid), QStringLiteral(".*")});
    for (const QString &id : list.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (geometry(id).size() == size)
            return id;
    }
    return QString();
}

QString focusedWindow()
{
    return xdotool({QStringLiteral("getwindowfocus")});
}

} // namespace X11Windows

MouseButtonCounter::MouseButtonCounter(QWidget *widget, QEvent::Type type, Qt::MouseButton button)
    : type(type), button(button)
{
    widget->installEventFilter(this);
}

bool MouseButtonCounter::eventFilter(QObject *, QEvent *event)
{
    // The cast expects type to be a mouse event type, as given at construction. Returning false
    // lets every event reach the widget.
    if (event->type() == type && static_cast<QMouseEvent *>(event)->button() == button)
        ++seen;
    return false;
}
