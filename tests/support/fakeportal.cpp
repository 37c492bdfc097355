/*
 * Runs a private dbus-daemon and a fake desktop portal on it, so tests can drive global-shortcut
 * flows without a real session. PrivateBus writes a bus config into its temporary folder, starts
 * the daemon and reads back its address. FakePortal connects to that address, takes the portal
 * service name and answers Registry, Session and GlobalShortcuts calls in handleMessage. Each
 * GlobalShortcuts request gets a reply carrying a Request path, then a Response signal on that
 * path shaped by the public fields answer, kind, offerShortcuts, offerRegistry and
 * describeTrigger. Calls seen are appended to calls, and bound keys live in stored under
 * "component/id", so tests set fields first and inspect these afterwards.
 */
#include "fakeportal.h"
#include "testfiles.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimer>

namespace {

// Owning this name is what makes the portal reachable; vanish and comeBack drop and retake it.
const QString Service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString DesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");

// One entry of the a(sa{sv}) shortcut array, as sent in CreateSession's shortcuts option and as
// BindShortcuts' second argument.
struct FakeShortcut
{
    QString id;
    QVariantMap options;
};

// Marshals as a struct of string then map; the reading operator below must keep the same order, or
// lists of shortcuts fail to decode.
QDBusArgument &operator<<(QDBusArgument &argument, const FakeShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.options;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, FakeShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.options;
    argument.endStructure();
    return argument;
}

// Turns a unique bus name such as ":1.7" into "1_7", the form used inside request and session
// object paths; mid(1) drops the colon.
QString senderPart(const QString &sender)
{
    QString part = sender.mid(1);
    part.replace(QLatin1Char('.'), QLatin1Char('_'));
    return part;
}

} // namespace

Q_DECLARE_METATYPE(FakeShortcut)

PrivateBus::PrivateBus()
{
    // Without a temporary folder nothing is started and no address is read.
    if (!m_dir.isValid())
        return;
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    // No service folders: nothing is started on demand, a missing portal is missing.
    const QByteArray text(
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n  <type>session</type>\n  <listen>unix:path=" +
        QFile::encodeName(m_dir.filePath(QStringLiteral("bus"))) +
        "</listen>\n"
        "  <auth>EXTERNAL</auth>\n  <auth>ANONYMOUS</auth>\n  <allow_anonymous/>\n"
        "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
        "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n");
    // An empty return from createFile is taken as failure, so no daemon is started.
    if (TestFiles::createFile(config, text).isEmpty())
        return;
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                    QStringLiteral("--print-address")});
    if (!m_daemon.waitForStarted(10000))
        return;
    // --print-address writes the address as the first line; this polls up to 200 times for 50 ms,
    // about 10 s, and an empty read leaves the address empty.
    for (int i = 0; i < 200 && !m_daemon.canReadLine(); ++i)
        m_daemon.waitForReadyRead(50);
    m_address = QString::fromLocal8Bit(m_daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    // Asks politely first; kill is only the fallback when the daemon ignores terminate for 5 s.
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(5000))
        m_daemon.kill();
    m_daemon.waitForFinished(5000);
}

// The named connection "fakeportal" is separate from the test's own, so the portal has its own
// unique name on the bus.
FakePortal::FakePortal(const QString &address, QObject *parent)
    : QDBusVirtualObject(parent), m_bus(QDBusConnection::connectToBus(address, QStringLiteral("fakeportal")))
{
    // Needed before any QList<FakeShortcut> is put in a reply or signal, so it marshals as
    // a(sa{sv}).
    qDBusRegisterMetaType<FakeShortcut>();
    qDBusRegisterMetaType<QList<FakeShortcut>>();
    // True only when connected, the object tree is registered and the name is owned; SubPath lets
    // request and session child paths reach handleMessage.
    m_registered = m_bus.isConnected() &&
                   m_bus.registerVirtualObject(DesktopPath, this, QDBusConnection::SubPath) &&
                   m_bus.registerService(Service);
}

FakePortal::~FakePortal()
{
    m_bus.unregisterService(Service);
    m_bus.unregisterObject(DesktopPath, QDBusConnection::UnregisterTree);
    QDBusConnection::disconnectFromBus(QStringLiteral("fakeportal"));
}

QString FakePortal::introspect(const QString &) const
{
    // No introspection data is offered.
    return QString();
}

// Emits Response on the request path; the code follows the portal convention: 0 success, 1
// cancelled, 2 other failure.
void FakePortal::respond(const QString &requestPath, uint code, const QVariantMap &results)
{
    QDBusMessage signal = QDBusMessage::createSignal(
        requestPath, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    signal << code << results;
    m_bus.send(signal);
}

// "CTRL+ALT+q" as Plasma describes it: "Ctrl+Alt+Q".
static QString described(const QString &preferred)
{
    // Parts are handled one by one: "LOGO" becomes "Meta", a single letter is upper-cased and
    // longer words are title-cased.
    QStringList parts = preferred.split(QLatin1Char('+'));
    for (QString &part : parts) {
        if (part == QLatin1String("LOGO"))
            part = QStringLiteral("Meta");
        else if (part.size() == 1)
            part = part.toUpper();
        else
            part = part.left(1).toUpper() + part.mid(1).toLower();
    }
    return parts.join(QLatin1Char('+'));
}

QString FakePortal::componentOf(const QString &session) const
{
    // Plasma527 keys stored keys by the session's handle token, other kinds by the registered app
    // id.
    return kind == Kind::Plasma527 ? m_tokens.value(session) : m_appId;
}

QVariant FakePortal::shortcutsOf(const QString &session) const
{
    QList<FakeShortcut> list;
    for (const QString &id : m_sessionIds.value(session)) {
        QVariantMap properties{{QStringLiteral("description"), QStringLiteral("Show the Tolvane window")}};
        // A key missing from stored yields an empty trigger_description.
        if (describeTrigger)
            properties.insert(QStringLiteral("trigger_description"),
                              stored.value(componentOf(session) + QLatin1Char('/') + id));
        list << FakeShortcut{id, properties};
    }
    return QVariant::fromValue(list);
}

bool FakePortal::handleMessage(const QDBusMessage &message, const QDBusConnection &)
{
    const QString interface = message.interface();
    const QString member = message.member();
    const QVariantList args = message.arguments();
    // Sends the named error and returns true, so the message still counts as handled.
    const auto fail = [&](const QString &error) {
        m_bus.send(message.createErrorReply(error, QStringLiteral("not offered by this stand-in")));
        return true;
    };

    if (interface == QLatin1String("org.freedesktop.host.portal.Registry") &&
        member == QLatin1String("Register")) {
        calls << QStringLiteral("Register ") + args.value(0).toString();
        // With offerRegistry false the call is still recorded in calls before it fails.
        if (!offerRegistry)
            return fail(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"));
        m_appId = args.value(0).toString();
        m_bus.send(message.createReply());
        return true;
    }
    // Close on an unknown path still gets a plain reply.
    if (interface == QLatin1String("org.freedesktop.portal.Session") && member == QLatin1String("Close")) {
        calls << QStringLiteral("Close ") + message.path();
        openSessions.removeAll(message.path());
        m_sessionIds.remove(message.path());
        m_bus.send(message.createReply());
        return true;
    }
    // Other interfaces fail without being recorded in calls.
    if (interface != QLatin1String("org.freedesktop.portal.GlobalShortcuts"))
        return fail(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"));
    if (!offerShortcuts) {
        calls << member;
        return fail(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"));
    }

    // Options is the last argument of every GlobalShortcuts method; e.g. sender ":1.7" with
    // handle_token "t1" gives /org/freedesktop/portal/desktop/request/1_7/t1.
    const QVariantMap options = qdbus_cast<QVariantMap>(args.value(args.size() - 1));
    const QString sender = senderPart(message.service());
    const QString request = DesktopPath + QStringLiteral("/request/") + sender + QLatin1Char('/') +
                            options.value(QStringLiteral("handle_token")).toString();
    // Arrays arrive as QDBusArgument; any other value gives an empty list.
    const auto shortcutsIn = [](const QVariant &value) {
        QList<FakeShortcut> list;
        if (value.canConvert<QDBusArgument>())
            value.value<QDBusArgument>() >> list;
        return list;
    };
    // Missing preferred_trigger entries join as empty strings, e.g. "CTRL+a,".
    const auto triggersOf = [](const QList<FakeShortcut> &list) {
        QStringList triggers;
        for (const FakeShortcut &shortcut : list)
            triggers << shortcut.options.value(QStringLiteral("preferred_trigger")).toString();
        return triggers.join(QLatin1Char(','));
    };
    // Stores a key for the shortcut unless the component already holds one (the
    // user's key, or an earlier default, stays).
    const auto store = [this](const QString &component, const FakeShortcut &shortcut) {
        const QString key = component + QLatin1Char('/') + shortcut.id;
        if (!stored.contains(key))
            stored.insert(
                key, assignedTrigger.isEmpty()
                         ? described(shortcut.options.value(QStringLiteral("preferred_trigger")).toString())
                         : assignedTrigger);
    };
    // For CreateSession the first argument is the options map, so this value is not used there.
    const QString sessionArg = args.isEmpty() ? QString() : args.value(0).value<QDBusObjectPath>().path();

    if (member == QLatin1String("CreateSession")) {
        const QString token = options.value(QStringLiteral("session_handle_token")).toString();
        const QList<FakeShortcut> asked = shortcutsIn(options.value(QStringLiteral("shortcuts")));
        // trimmed drops the trailing space when no shortcuts are asked for, giving "CreateSession
        // t1".
        calls << (QStringLiteral("CreateSession ") + token + QLatin1Char(' ') + triggersOf(asked)).trimmed();
        const QString session = DesktopPath + QStringLiteral("/session/") + sender + QLatin1Char('/') + token;
        // Like xdg-desktop-portal, no second session at the path of an open one.
        if (openSessions.contains(session))
            return fail(QStringLiteral("org.freedesktop.portal.Error.Failed"));
        // The reply with the request path goes out before the Response signal, matching the order
        // clients expect.
        m_bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        // Silent leaves the request unanswered; Refuse answers 2 without opening the session, so
        // the same token can be used again.
        if (answer == Answer::Silent)
            return true;
        if (answer == Answer::Refuse) {
            respond(request, 2, {});
            return true;
        }
        openSessions << session;
        m_tokens.insert(session, token);
        QStringList ids;
        // Plasma527 stores the asked shortcuts under the token; other kinds list only ids already
        // stored under the app id and ignore the ones asked for until BindShortcuts.
        if (kind == Kind::Plasma527) {
            for (const FakeShortcut &shortcut : asked) {
                store(token, shortcut);
                ids << shortcut.id;
            }
        } else {
            for (auto it = stored.cbegin(); it != stored.cend(); ++it)
                if (it.key().startsWith(m_appId + QLatin1Char('/')))
                    ids << it.key().mid(m_appId.size() + 1);
        }
        m_sessionIds.insert(session, ids);
        // Like xdg-desktop-portal 1.16, the session handle comes as a string.
        QVariantMap results{{QStringLiteral("session_handle"), session}};
        // Only Plasma527 returns shortcuts in the CreateSession response.
        if (kind == Kind::Plasma527)
            results.insert(QStringLiteral("shortcuts"), shortcutsOf(session));
        respond(request, 0, results);
        return true;
    }
    if (member == QLatin1String("ListShortcuts")) {
        calls << QStringLiteral("ListShortcuts");
        m_bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        // Refuse and the other answers still succeed here; an unknown session yields an empty
        // list.
        if (answer != Answer::Silent)
            respond(request, 0, {{QStringLiteral("shortcuts"), shortcutsOf(sessionArg)}});
        return true;
    }
    if (member == QLatin1String("BindShortcuts")) {
        const QList<FakeShortcut> asked = shortcutsIn(args.value(1));
        calls << QStringLiteral("BindShortcuts ") + triggersOf(asked);
        m_bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        if (answer == Answer::Silent)
            return true;
        // Refuse and FailBind answer 2, Decline answers 1, BindNothing succeeds with an empty
        // list.
        if (answer == Answer::Refuse || answer == Answer::FailBind) {
            respond(request, 2, {});
            return true;
        }
        if (answer == Answer::Decline) {
            respond(request, 1, {});
            return true;
        }
        if (answer == Answer::BindNothing) {
            respond(request, 0, {{QStringLiteral("shortcuts"), QVariant::fromValue(QList<FakeShortcut>())}});
            return true;
        }
        // Other kinds store nothing and return the session's shortcuts unchanged.
        if (kind == Kind::Newer) {
            // The dialog binds the keys asked for (a new preferred key replaces the old).
            for (const FakeShortcut &shortcut : asked) {
                // Removing first makes store write the new key, so a repeated bind replaces the
                // old one, unlike CreateSession where an existing key stays.
                stored.remove(m_appId + QLatin1Char('/') + shortcut.id);
                store(m_appId, shortcut);
                // operator[] creates the session's entry if it was missing.
                if (!m_sessionIds[sessionArg].contains(shortcut.id))
                    m_sessionIds[sessionArg] << shortcut.id;
            }
        }
        respond(request, 0, {{QStringLiteral("shortcuts"), shortcutsOf(sessionArg)}});
        return true;
    }
    calls << member;
    return fail(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"));
}

void FakePortal::activate(const QString &token, const QString &id)
{
    // The signal names the most recently opened session; nothing is sent while none is open.
    if (openSessions.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        DesktopPath, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), QStringLiteral("Activated"));
    QVariantMap options;
    if (!token.isEmpty())
        options.insert(QStringLiteral("activation_token"), token);
    signal << QVariant::fromValue(QDBusObjectPath(openSessions.last())) << id
           << qulonglong(QDateTime::currentMSecsSinceEpoch() * 1000) << options;
    m_bus.send(signal);
}

// Stored keys and calls survive, so comeBack behaves like a restarted portal that still holds the
// bound keys.
void FakePortal::vanish()
{
    m_bus.unregisterService(Service);
    openSessions.clear();
    m_sessionIds.clear();
    m_registered = false;
}

bool FakePortal::comeBack()
{
    // Returns whether the name could be taken again.
    m_registered = m_bus.registerService(Service);
    return m_registered;
}
