// GLib first: its headers clash with Qt's "signals" keyword.
#include <gio/gio.h>

#include "desktopentry_p.h"
#include "motionpreference.h"

#include <QStandardPaths>
#include <QStringList>

namespace {

// GNOME's switch, read only where its schema is installed: GSettings aborts the
// program when asked for a schema it does not know.
bool gnomeAnimationsEnabled()
{
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    if (!source)
        return true;
    GSettingsSchema *schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
    if (!schema)
        return true;
    bool enabled = true;
    if (g_settings_schema_has_key(schema, "enable-animations")) {
        GSettings *settings = g_settings_new_full(schema, nullptr, nullptr);
        enabled = g_settings_get_boolean(settings, "enable-animations");
        g_object_unref(settings);
    }
    g_settings_schema_unref(schema);
    return enabled;
}

// KDE reads kdeglobals from the user's configuration folder first, then the
// system's; the first file that sets the factor decides.
bool kdeAnimationsEnabled()
{
    const QStringList files =
        QStandardPaths::locateAll(QStandardPaths::GenericConfigLocation, QStringLiteral("kdeglobals"));
    for (const QString &file : files) {
        DesktopEntry keys;
        if (!keys.load(file))
            continue;
        if (const std::optional<double> factor = keys.number("AnimationDurationFactor", "KDE"))
            return *factor > 0.0;
    }
    return true;
}

} // namespace

namespace MotionPreference {

bool animationsEnabled()
{
    return gnomeAnimationsEnabled() && kdeAnimationsEnabled();
}

} // namespace MotionPreference
