/*
 * Chooses how global shortcuts are registered on XDG desktops, names Qt keys as keysyms, and
 * builds the backend for a chosen mechanism. automatic() decides from Qt's platform name and the
 * session's environment, and create() resolves Automatic through it before calling the matching
 * factory.
 */
#include "globalshortcut_p.h"

#include <QGuiApplication>

GlobalShortcut::Mechanism ShortcutBackends::automatic()
{
    const QString platform = QGuiApplication::platformName();
    // GNOME's own custom shortcuts work on every GNOME version and ask the user
    // nothing; its portal has global shortcuts only from GNOME 48 on.
    if (platform.startsWith(QLatin1String("wayland")))
        return isGnomeSession() ? GlobalShortcut::Mechanism::DesktopShortcut
                                : GlobalShortcut::Mechanism::Portal;
    if (platform == QLatin1String("xcb")) {
        // Under XWayland an X11 grab "succeeds" but sees only keys pressed over
        // X11 windows: on a Wayland session the desktop's portal is the way.
        const bool waylandSession = qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
                                    !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
        // Only a session where XDG_SESSION_TYPE is not "wayland" and WAYLAND_DISPLAY is empty or
        // unset gets an X11 key grab.
        if (!waylandSession)
            return GlobalShortcut::Mechanism::KeyGrab;
        return isGnomeSession() ? GlobalShortcut::Mechanism::DesktopShortcut
                                : GlobalShortcut::Mechanism::Portal;
    }
    // Any other platform plugin gets None, so create() then returns nullptr.
    return GlobalShortcut::Mechanism::None;
}

QString ShortcutBackends::commonKeysymName(int key)
{
    // Letter key codes run contiguously, so Qt::Key_C gives "c", the lowercase keysym.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(key - Qt::Key_A + 'a'));
    // Digit key codes equal their ASCII characters: Qt::Key_5 gives "5".
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return QString(QChar(key));
    // Function keys are contiguous too: Qt::Key_F12 gives F12 - F1 + 1, so "F12".
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    switch (key) {
    case Qt::Key_Space:
        return QStringLiteral("space");
    case Qt::Key_Return:
        return QStringLiteral("Return");
    case Qt::Key_Escape:
        return QStringLiteral("Escape");
    case Qt::Key_Tab:
        return QStringLiteral("Tab");
    case Qt::Key_Comma:
        return QStringLiteral("comma");
    case Qt::Key_Period:
        return QStringLiteral("period");
    case Qt::Key_Slash:
        return QStringLiteral("slash");
    case Qt::Key_Minus:
        return QStringLiteral("minus");
    // Keys not named above give an empty string.
    default:
        return QString();
    }
}

ShortcutBackend *ShortcutBackends::create(GlobalShortcut::Mechanism mechanism, QObject *parent)
{
    switch (mechanism) {
    case GlobalShortcut::Mechanism::KeyGrab:
        return createKeyGrab(parent);
    case GlobalShortcut::Mechanism::Portal:
        return createPortal(parent);
    case GlobalShortcut::Mechanism::DesktopShortcut:
        return createDesktopShortcut(parent);
    case GlobalShortcut::Mechanism::Automatic:
        // automatic() never returns Automatic, so this recursion goes one level deep.
        return create(automatic(), parent);
    case GlobalShortcut::Mechanism::None:
        break;
    }
    return nullptr;
}
