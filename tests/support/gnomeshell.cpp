/*
 * Drives a running GNOME Shell session over the D-Bus session bus for tests. It runs JavaScript in
 * the shell through its Eval method to read the focus, window frames and notification sources, or
 * to activate windows. It takes screenshots through the shell's screenshot service and injects
 * keys through a Mutter remote-desktop session. sessionEnvironment builds the environment for
 * programs inside that session from the TOLVANE_GNOME_* variables, and writeMarkerApp uses it to
 * place a GTK marker app where the session finds it. keysym, press and type all use the session
 * path that startInput stores, so startInput has to succeed first; the destructor stops that
 * session.
 */
#include "gnomeshell.h"
#include "testfiles.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

namespace {

const QString Shell = QStringLiteral("org.gnome.Shell");
const QString Mutter = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString SessionInterface = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");

// Maps one key name of a press() combination to an X keysym: a name in the table gives its listed
// value, a single character gives its Unicode value (e.g. "a" gives 0x61), and an empty or unknown
// longer name gives 0.
quint32 keysymOf(const QString &name)
{
    static const QHash<QString, quint32> named{
        {QStringLiteral("Control_L"), 0xffe3}, {QStringLiteral("Alt_L"), 0xffe9},
        {QStringLiteral("Shift_L"), 0xffe1},   {QStringLiteral("Super_L"), 0xffeb},
        {QStringLiteral("Return"), 0xff0d},    {QStringLiteral("Escape"), 0xff1b},
        {QStringLiteral("space"), 0x20},       {QStringLiteral("Down"), 0xff54},
        {QStringLiteral("Tab"), 0xff09},
    };
    if (named.contains(name))
        return named.value(name);
    // Latin-1 letters and digits are their own keysyms.
    return name.size() == 1 ? name.at(0).unicode() : 0;
}

} // namespace

GnomeShell::GnomeShell() : bus(QDBusConnection::sessionBus()) {}

// Stops the remote-desktop session only when startInput got as far as creating one.
GnomeShell::~GnomeShell()
{
    if (!session.isEmpty())
        bus.call(QDBusMessage::createMethodCall(Mutter, session, SessionInterface, QStringLiteral("Stop")));
}

bool GnomeShell::isRunning()
{
    // Only the presence of a non-empty TOLVANE_GNOME_RUNTIME decides; no bus call is made to check
    // that the shell answers.
    return !qEnvironmentVariableIsEmpty("TOLVANE_GNOME_RUNTIME");
}

QProcessEnvironment GnomeShell::sessionEnvironment()
{
    // Starts from this process's environment, then points HOME and each XDG user folder under
    // TOLVANE_GNOME_HOME, so programs started in the session use that home and not the test
    // process's folders.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString home = qEnvironmentVariable("TOLVANE_GNOME_HOME");
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                       qEnvironmentVariable("TOLVANE_GNOME_XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/local/share:/usr/share"));
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), QStringLiteral("/etc/xdg"));
    // These two are dropped from what the session's programs inherit from the test process.
    environment.remove(QStringLiteral("TMPDIR"));
    environment.remove(QStringLiteral("TOLVANE_REGISTRY_DIR"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
    // No GPU here: GTK draws with cairo.
    environment.insert(QStringLiteral("GSK_RENDERER"), QStringLiteral("cairo"));
    return environment;
}

// Returns the command line (python3 and the script), or an empty list when the script or its
// desktop entry cannot be written. Each activation of the GTK 4 program appends "activate" to
// dir/activations.log, and each time its window becomes active it appends a monotonic-nanosecond
// stamp and "focus" to dir/focus.log. A later activation presents the existing window instead of
// opening a second one.
QStringList GnomeShell::writeMarkerApp(const QString &dir)
{
    const QString script = dir + QStringLiteral("/marker.py");
    const QByteArray folder = QFile::encodeName(dir);
    const QByteArray program = ("import time\nimport gi\ngi.require_version('Gtk', '4.0')\nfrom gi.repository import Gtk\n"
               "app = Gtk.Application(application_id='org.example.TolvaneMarker')\n"
               "def focused(w, _):\n"
               "    if w.is_active():\n"
               "        with open('" +
               folder +
               "/focus.log', 'a') as log:\n"
               "            log.write('%d focus\\n' % time.monotonic_ns())\n"
               "def activate(a):\n"
               "    w = a.get_active_window()\n"
               "    if w is None:\n"
               "        w = Gtk.ApplicationWindow(application=a, title='Marker Pad')\n"
               "        w.set_default_size(360, 240)\n"
               "        w.connect('notify::is-active', focused)\n"
               "    with open('" +
               folder +
               "/activations.log', 'a') as log:\n"
               "        log.write('activate\\n')\n"
               "    w.present()\n"
               "app.connect('activate', activate)\napp.run(None)\n");
    // Takes XDG_DATA_HOME from the session's environment, not this process's, so the entry lands
    // under the home the session's programs use.
    const QString apps =
        sessionEnvironment().value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/applications");
    if (TestFiles::createFile(script, program).isEmpty() ||
        TestFiles::writeDesktopEntry(QStringLiteral("org.example.TolvaneMarker.desktop"),
                                     QStringLiteral("Marker Pad"), {QStringLiteral("StartupNotify=true")}, apps,
                                     QStringLiteral("/usr/bin/python3 ") + script)
            .isEmpty())
        return {};
    return {QStringLiteral("/usr/bin/python3"), script};
}

// Runs JavaScript in the shell through Eval, blocking up to 10 seconds. On success it returns the
// result text, which callers parse as JSON. A bus error, a time-out or a reply with fewer than two
// arguments gives "!" and the error message; a script that failed gives "!" and the shell's text.
// A leading "!" therefore marks every failure.
QString GnomeShell::eval(const QString &script) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(Shell, QStringLiteral("/org/gnome/Shell"), Shell,
                                                       QStringLiteral("Eval"));
    call << script;
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return QStringLiteral("!") + reply.errorMessage();
    if (!reply.arguments().at(0).toBool())
        return QStringLiteral("!") + reply.arguments().at(1).toString();
    return reply.arguments().at(1).toString();
}

QString GnomeShell::focusedTitle() const
{
    // With no focused window the script gives '' rather than null, so the result is always a
    // string.
    const QString json =
        eval(QStringLiteral("global.display.focus_window ? global.display.focus_window.title : ''"));
    // The JSON string value is wrapped in brackets and read as a one-element array, e.g. "\"Marker
    // Pad\"" becomes ["Marker Pad"] and then Marker Pad. An error text starting with "!" does not
    // parse, and at(0) of the empty array gives an empty title.
    return QJsonDocument::fromJson("[" + json.toUtf8() + "]").array().at(0).toString();
}

QRect GnomeShell::focusedFrame() const
{
    const QString json = eval(QStringLiteral(
        "(() => { const w = global.display.focus_window; if (!w) return {}; "
        "const r = w.get_frame_rect(); return {x: r.x, y: r.y, w: r.width, h: r.height}; })()"));
    // With no focused window the script returns {}, and an eval error does not parse; either way
    // every value reads 0 and the result is QRect(0, 0, 0, 0).
    const QJsonObject frame = QJsonDocument::fromJson(json.toUtf8()).object();
    return QRect(frame.value(QStringLiteral("x")).toInt(), frame.value(QStringLiteral("y")).toInt(),
                 frame.value(QStringLiteral("w")).toInt(), frame.value(QStringLiteral("h")).toInt());
}

void GnomeShell::activate(const QString &title) const
{
    // Activates every window whose title equals title exactly, at the shell's current time, and
    // ignores the eval result. The title becomes a JavaScript string literal by writing it as a
    // one-element JSON array and cutting off the brackets, so its quotes and backslashes come out
    // escaped. For example, Marker "Pad" is written as "Marker \"Pad\"".
    eval(QStringLiteral("global.get_window_actors().map(a => a.meta_window).filter(w => w.title === %1)"
                        ".forEach(w => w.activate(global.get_current_time()))")
             .arg(QString::fromUtf8(QJsonDocument(QJsonArray{title}).toJson(QJsonDocument::Compact))
                      .mid(1)
                      .chopped(1)));
}

QString GnomeShell::notificationTitles() const
{
    // Returned as eval gives it, not parsed, so callers see the JSON quoting or a leading "!".
    return eval(QStringLiteral("Main.messageTray.getSources().map(s => s.title).join('|')"));
}

bool GnomeShell::screenshot(const QString &file, const QRect &area) const
{
    QDBusMessage call;
    const QString path = QStringLiteral("/org/gnome/Shell/Screenshot");
    const QString interface = QStringLiteral("org.gnome.Shell.Screenshot");
    // A null area (the default QRect()) takes the whole screen, with no cursor and no flash. Any
    // other area calls ScreenshotArea with its position and size and no flash.
    if (area.isNull()) {
        call = QDBusMessage::createMethodCall(Shell + QStringLiteral(".Screenshot"), path, interface,
                                              QStringLiteral("Screenshot"));
        call << false << false << file;
    } else {
        call = QDBusMessage::createMethodCall(Shell + QStringLiteral(".Screenshot"), path, interface,
                                              QStringLiteral("ScreenshotArea"));
        call << area.x() << area.y() << area.width() << area.height() << false << file;
    }
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    // Succeeds only on a reply whose first argument is true; a reply without arguments reads as
    // false.
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

bool GnomeShell::startInput()
{
    // CreateSession, then Start on the returned session path. Either one failing gives false. The
    // path is already stored by the time Start is called, so the destructor still stops a session
    // that failed to start.
    const QDBusReply<QDBusObjectPath> created = bus.call(QDBusMessage::createMethodCall(
        Mutter, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), Mutter, QStringLiteral("CreateSession")));
    if (!created.isValid())
        return false;
    session = created.value().path();
    const QDBusMessage started =
        bus.call(QDBusMessage::createMethodCall(Mutter, session, SessionInterface, QStringLiteral("Start")));
    if (started.type() != QDBusMessage::ReplyMessage)
        return false;
    // The pointer starts in the top-left corner, where the shell opens its
    // overview: move it away before anything else.
    QDBusMessage move = QDBusMessage::createMethodCall(Mutter, session, SessionInterface,
                                                       QStringLiteral("NotifyPointerMotionRelative"));
    move << 900.0 << 700.0;
    // The motion is relative, by 900 and 700 pixels from wherever the pointer is; its reply is not
    // checked.
    bus.call(move);
    return true;
}

void GnomeShell::keysym(quint32 sym, bool down) const
{
    // Sends one key-down or key-up by keysym through the session that startInput made; the reply
    // is ignored.
    QDBusMessage call = QDBusMessage::createMethodCall(Mutter, session, SessionInterface,
                                                       QStringLiteral("NotifyKeyboardKeysym"));
    call << sym << down;
    bus.call(call);
}

void GnomeShell::press(const QString &keys) const
{
    QList<quint32> syms;
    // Splits a combination such as "Control_L+Alt_L+t" and presses every key in the order given,
    // then releases them in reverse. That example sends down Control_L, Alt_L, t and then up t,
    // Alt_L, Control_L, as a user holding the modifiers would.
    for (const QString &name : keys.split(QLatin1Char('+')))
        syms << keysymOf(name);
    for (quint32 sym : std::as_const(syms))
        keysym(sym, true);
    for (auto it = syms.crbegin(); it != syms.crend(); ++it)
        keysym(*it, false);
}

void GnomeShell::type(const QString &text) const
{
    // Each character is its own press and release. A space goes through the named key "space".
    for (const QChar c : text)
        press(c == QLatin1Char(' ') ? QStringLiteral("space") : QString(c));
}
