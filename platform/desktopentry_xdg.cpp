// GLib first: its headers use "signals", which Qt defines as a keyword.
#include <glib.h>

#include "desktopentry_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The entry owns its GKeyFile from construction to destruction; copying is deleted, so exactly one
// entry frees it.
DesktopEntry::DesktopEntry() : keys(g_key_file_new()) {}

DesktopEntry::~DesktopEntry()
{
    g_key_file_free(keys);
}

bool DesktopEntry::load(const QString &path, Keep keep)
{
    // Comments and translations are kept only when asked, for an entry that will be written back;
    // a plain read drops them.
    const GKeyFileFlags flags = keep == Keep::CommentsAndTranslations
                                    ? GKeyFileFlags(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS)
                                    : G_KEY_FILE_NONE;
    return g_key_file_load_from_file(keys, QFile::encodeName(path).constData(), flags, nullptr);
}

bool DesktopEntry::loadData(const QByteArray &contents)
{
    return g_key_file_load_from_data(keys, contents.constData(), gsize(contents.size()), G_KEY_FILE_NONE,
                                     nullptr);
}

bool DesktopEntry::save(const QString &path) const
{
    // Creates the target's folder first, so a save into a folder that does not exist yet (such as
    // a fresh autostart folder) can still succeed.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return g_key_file_save_to_file(keys, QFile::encodeName(path).constData(), nullptr);
}

bool DesktopEntry::hasKey(const char *key, const char *group) const
{
    return g_key_file_has_key(keys, group, key, nullptr);
}

QString DesktopEntry::string(const char *key, const char *group) const
{
    // GLib returns a newly allocated string, or null for a missing key or group, which reads as an
    // empty QString; g_free accepts both.
    gchar *value = g_key_file_get_string(keys, group, key, nullptr);
    const QString text = QString::fromUtf8(value).trimmed();
    g_free(value);
    return text;
}

bool DesktopEntry::boolean(const char *key, const char *group) const
{
    return g_key_file_get_boolean(keys, group, key, nullptr);
}

std::optional<double> DesktopEntry::number(const char *key, const char *group) const
{
    GError *error = nullptr;
    const double value = g_key_file_get_double(keys, group, key, &error);
    // GLib sets the error both for a missing key and for a value that is no number; the error is
    // owned here and must be freed.
    if (!error)
        return value;
    g_error_free(error);
    return std::nullopt;
}

void DesktopEntry::setString(const char *key, const QString &value, const char *group)
{
    g_key_file_set_string(keys, group, key, value.toUtf8().constData());
}

void DesktopEntry::setBoolean(const char *key, bool value, const char *group)
{
    g_key_file_set_boolean(keys, group, key, value);
}

namespace {

bool escapedInQuotes(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\');
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
}

} // namespace

DesktopEntry::ExecArguments DesktopEntry::splitExec(const QString &exec)
{
    ExecArguments split;
    QString current;
    bool inArgument = false;
    bool inQuotes = false;
    // Walks one character at a time. Example: `"/opt/my app" %U` gives ["/opt/my app", "%U"], and
    // `a"b c"` gives one argument "ab c".
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            // Inside quotes a backslash takes the next character literally; a backslash that ends
            // the string is kept as it is.
            if (c == QLatin1Char('\\') && i + 1 < exec.size())
                current += exec.at(++i);
            else if (c == QLatin1Char('"'))
                inQuotes = false;
            else
                current += c;
        } else if (isBlank(c)) {
            // Runs of blanks end at most one argument, so they never produce empty arguments.
            if (inArgument)
                split.arguments.append(current);
            current.clear();
            inArgument = false;
        } else {
            inArgument = true;
            // A quote starts an argument even when nothing follows, so `""` yields one empty
            // argument.
            if (c == QLatin1Char('"'))
                inQuotes = true;
            else
                current += c;
        }
    }
    if (inArgument)
        split.arguments.append(current);
    split.closed = !inQuotes;
    return split;
}

QString DesktopEntry::quoteExecArgument(const QString &argument, bool always)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\<>~|&;$*?#()`");
    // Plain only when not forced, not empty and free of reserved characters; for example `x$y`
    // becomes `"x\$y"`.
    bool plain = !always && !argument.isEmpty();
    for (const QChar c : argument)
        plain = plain && !reserved.contains(c);
    if (plain)
        return argument;
    QString out = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (escapedInQuotes(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('"');
}

QString DesktopEntry::withoutFieldCodes(const QString &argument)
{
    QString out;
    for (qsizetype i = 0; i < argument.size(); ++i) {
        // For example "a%fb%%" becomes "ab%". A lone "%" at the very end is kept, since no code
        // follows it.
        if (argument.at(i) == QLatin1Char('%') && i + 1 < argument.size()) {
            if (argument.at(++i) == QLatin1Char('%'))
                out += QLatin1Char('%');
            continue;
        }
        out += argument.at(i);
    }
    return out;
}
