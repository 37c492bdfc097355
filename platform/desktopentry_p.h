#pragma once

// Private to platform/: the Linux files that read or write desktop entries.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

typedef struct _GKeyFile GKeyFile;

// A desktop entry (or another freedesktop key file), read and written through
// GLib's key-file parser, which undoes and adds the value escapes ("\s", "\n",
// "\\"...) so no value can add a line or a group to the file.
class DesktopEntry
{
public:
    static constexpr const char *MainGroup = "Desktop Entry";

    // What a load keeps beside the values, for a file that is written back.
    enum class Keep { ValuesOnly, CommentsAndTranslations };

    DesktopEntry();
    ~DesktopEntry();
    DesktopEntry(const DesktopEntry &) = delete;
    DesktopEntry &operator=(const DesktopEntry &) = delete;

    // Reads a file or its contents; false (and an empty entry) when it is no key file.
    bool load(const QString &path, Keep keep = Keep::ValuesOnly);
    bool loadData(const QByteArray &contents);
    // Replaces the file in one step (GLib writes a temporary file and renames it),
    // creating its folder.
    bool save(const QString &path) const;

    bool hasKey(const char *key, const char *group = MainGroup) const;
    // The untranslated value, trimmed; empty when the key is missing.
    QString string(const char *key, const char *group = MainGroup) const;
    // False when the key is missing or no boolean.
    bool boolean(const char *key, const char *group = MainGroup) const;
    // Nothing when the key is missing or no number.
    std::optional<double> number(const char *key, const char *group = MainGroup) const;

    void setString(const char *key, const QString &value, const char *group = MainGroup);
    void setBoolean(const char *key, bool value, const char *group = MainGroup);

    // For GIO's readers of desktop entries; owned by this entry.
    GKeyFile *keyFile() const { return keys; }

    // The Exec line's rules. An Exec value (its key-file escapes undone) holds
    // arguments separated by blanks; an argument with a reserved character is
    // written in double quotes, inside which ", `, $ and \ take a backslash; "%"
    // starts a field code and "%%" is a percent sign.
    struct ExecArguments
    {
        QStringList arguments;
        bool closed = true; // false when a quote is left open: the last argument runs to the end
    };
    static ExecArguments splitExec(const QString &exec);
    // One argument written by the rules: in double quotes when it is empty or holds a
    // reserved character, or with `always`. Percent signs are left as they are.
    static QString quoteExecArgument(const QString &argument, bool always = false);
    // One argument without its field codes (%f, %U, %i...: what a launch fills in),
    // "%%" read as a percent sign.
    static QString withoutFieldCodes(const QString &argument);

private:
    GKeyFile *keys;
};
