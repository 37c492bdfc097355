#pragma once

#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

// Windows of the X server, through xdotool.
namespace X11Windows {

// Visible top-level windows titled exactly "Tolvane" of the process.
QStringList visibleMainWindows(qint64 pid);
// All windows titled exactly "Tolvane" of the process, mapped or not.
QStringList mainWindows(qint64 pid);
// The window that has the keyboard focus.
QString focusedWindow();
// Runs xdotool with the arguments; returns its standard output.
QString xdotool(const QStringList &arguments);
// Moves the pointer to a point on the screen, then runs the further xdotool
// commands there (a button pressed, a key); returns xdotool's standard output.
QString xdotoolAt(const QPoint &global, const QStringList &then = QStringList());
// A window's position and size on the screen.
QRect geometry(const QString &window);
// The visible window of the process with exactly this size, if any.
QString windowOfSize(qint64 pid, const QSize &size);

} // namespace X11Windows

// Counts the events of one type (a press, a release) of one mouse button that
// reach a widget.
class MouseButtonCounter : public QObject
{
public:
    MouseButtonCounter(QWidget *widget, QEvent::Type type, Qt::MouseButton button);
    int count() const { return seen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const QEvent::Type type;
    const Qt::MouseButton button;
    int seen = 0;
};
