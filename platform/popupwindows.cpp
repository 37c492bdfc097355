#include "popupwindows.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// The longest a window's paints wait for its popups: a compositor answers in a
// millisecond or two, and one that never configures a popup must not freeze the
// window.
constexpr int HoldLimitMs = 100;

// Holds the paints of a top-level window while popups of it, just shown on
// Wayland, wait for the compositor's first configure. Qt posts a window's paint as
// an update request; the hold keeps it back and sends it when the last popup is
// exposed, just before that popup draws itself, so that the window's and the
// popups' surfaces are committed in the same pass of the event loop and leave in
// one flush to the compositor.
class PaintHold : public QObject
{
    Q_OBJECT

public:
    // The hold of the top-level `owner`, made at its first use.
    static PaintHold *of(QWidget *owner);
    // Holds the owner's paints until `popup` is exposed or hidden.
    void add(QWindow *popup);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit PaintHold(QWidget *owner);
    void drop(QWindow *popup, bool exposed);
    void release(bool now);

    QWidget *owner;
    QList<QPointer<QWindow>> waiting;
    bool held = false;
    QTimer limit;
};

PaintHold *PaintHold::of(QWidget *owner)
{
    if (auto hold = owner->findChild<PaintHold *>(QString(), Qt::FindDirectChildrenOnly))
        return hold;
    return new PaintHold(owner);
}

PaintHold::PaintHold(QWidget *owner) : QObject(owner), owner(owner)
{
    limit.setSingleShot(true);
    limit.setInterval(HoldLimitMs);
    connect(&limit, &QTimer::timeout, this, [this] {
        for (const QPointer<QWindow> &popup : std::as_const(waiting)) {
            if (popup)
                popup->removeEventFilter(this);
        }
        waiting.clear();
        release(false);
    });
    owner->installEventFilter(this);
}

void PaintHold::add(QWindow *popup)
{
    if (!waiting.contains(popup)) {
        popup->installEventFilter(this);
        waiting.append(popup);
    }
    limit.start();
}

bool PaintHold::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == owner) {
        if (event->type() != QEvent::UpdateRequest || waiting.isEmpty())
            return false;
        held = true;
        return true;
    }
    auto popup = qobject_cast<QWindow *>(watched);
    if (popup && event->type() == QEvent::Expose && popup->isExposed())
        drop(popup, true);
    else if (popup && event->type() == QEvent::Hide)
        drop(popup, false);
    return false;
}

void PaintHold::drop(QWindow *popup, bool exposed)
{
    popup->removeEventFilter(this);
    waiting.removeIf([popup](const QPointer<QWindow> &w) { return w.isNull() || w == popup; });
    if (waiting.isEmpty())
        release(exposed);
}

void PaintHold::release(bool now)
{
    limit.stop();
    if (!held)
        return;
    held = false;
    // At a popup's expose the window is drawn at once, before the popup draws
    // itself, so both commits go out together. Otherwise (a popup hidden, perhaps
    // as the windows are destroyed; the limit passed) the paint is posted as Qt
    // posts it.
    if (now) {
        QEvent update(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(owner, &update);
    } else {
        QCoreApplication::postEvent(owner, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    }
}

// The top-level widget whose window `popup` was attached to.
QWidget *ownerOf(const QWindow *popup)
{
    const QWindow *parent = popup ? popup->transientParent() : nullptr;
    if (!parent)
        return nullptr;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *widget : windows) {
        if (widget->windowHandle() == parent)
            return widget;
    }
    return nullptr;
}

} // namespace

namespace PopupWindows {

bool isWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void attach(QWidget *popup, QWidget *owner)
{
    if (!popup || !owner)
        return;
    QWidget *top = owner->window();
    // The native windows must exist to be linked; neither is shown by this.
    top->winId();
    popup->winId();
    QWindow *window = popup->windowHandle();
    if (window && top->windowHandle() && window != top->windowHandle() &&
        window->transientParent() != top->windowHandle())
        window->setTransientParent(top->windowHandle());
}

void move(QWidget *popup, const QPoint &globalPos)
{
    if (!popup)
        return;
    if (popup->pos() == globalPos)
        return;
    if (isWayland() && popup->isVisible()) {
        popup->hide();
        popup->move(globalPos);
        show(popup);
        return;
    }
    popup->move(globalPos);
}

void show(QWidget *popup)
{
    if (!popup || popup->isVisible())
        return;
    popup->show();
    // Shown anew, the popup's surface is new: it waits for its configure even if
    // the window still counts as exposed (the news of its hiding not handled yet).
    QWindow *window = popup->windowHandle();
    if (!isWayland() || !window)
        return;
    if (QWidget *owner = ownerOf(window))
        PaintHold::of(owner)->add(window);
}

Qt::WindowFlags keyboardPopupFlags()
{
    if (isWayland())
        return Qt::Popup | Qt::FramelessWindowHint;
    return Qt::ToolTip | Qt::FramelessWindowHint;
}

} // namespace PopupWindows

#include "popupwindows.moc"
