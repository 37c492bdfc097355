#pragma once

// Private to platform/: what is derived from a file, for callers that ask on every paint.

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QString>

// Values derived from files, by absolute path. A value is made again only when its
// file's stamp (existence, modified time, size) or the context (what else the value
// depends on, such as the icon theme) differs from when it was made. Bounded: when
// full, it starts afresh.
template <typename Value> class FileStampCache
{
public:
    using Context = QString (*)();
    explicit FileStampCache(Context context = nullptr) : context(context) {}

    // The value for `info`'s file, from `make(info)` when not remembered as it is now.
    template <typename Make> Value value(const QFileInfo &info, Make make)
    {
        const QString path = info.absoluteFilePath();
        const Stamp now{info.exists(), info.lastModified(), info.size(), contextNow()};
        const auto found = entries.constFind(path);
        if (found != entries.constEnd() && found->stamp == now)
            return found->value;
        const Value made = make(info);
        if (entries.size() >= Capacity)
            entries.clear();
        // The context as it is after making: making may have set it.
        entries.insert(path, {{now.exists, now.modified, now.size, contextNow()}, made});
        return made;
    }

private:
    static constexpr qsizetype Capacity = 1024;

    struct Stamp
    {
        bool exists = false;
        QDateTime modified;
        qint64 size = -1;
        QString context;
        bool operator==(const Stamp &o) const
        {
            return exists == o.exists && modified == o.modified && size == o.size && context == o.context;
        }
    };
    struct Entry
    {
        Stamp stamp;
        Value value;
    };

    QString contextNow() const { return context ? context() : QString(); }

    Context context;
    QHash<QString, Entry> entries;
};
