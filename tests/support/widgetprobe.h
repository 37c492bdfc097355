#pragma once

#include <QApplication>
#include <QWidget>
#include <QtTest>

// Finds the widgets (and other objects) of a window by their object names, as a
// user finds them by what they show, instead of reaching into the window's
// members. A name that is not there ends the test run with a message naming what
// was looked for and where, so a renamed or missing widget fails at once, clearly.
namespace WidgetProbe {

[[noreturn]] inline void missing(const char *type, const QString &name, const QString &where)
{
    qFatal("no %s named \"%s\" in %s", type, qPrintable(name), qPrintable(where));
}

// The object of type T named `name` among the children of `parent`, at any depth.
template <typename T> T *child(const QObject *parent, const QString &name)
{
    T *found = parent ? parent->findChild<T *>(name) : nullptr;
    if (!found)
        missing(T::staticMetaObject.className(), name,
                parent ? QStringLiteral("%1 \"%2\"")
                             .arg(QLatin1String(parent->metaObject()->className()), parent->objectName())
                       : QStringLiteral("a null parent"));
    return found;
}

// The one top-level widget of type T named `name` (a window without parent).
template <typename T> T *window(const QString &name)
{
    T *found = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto candidate = qobject_cast<T *>(widget);
        if (!candidate || candidate->objectName() != name)
            continue;
        if (found)
            qFatal("more than one window named \"%s\"", qPrintable(name));
        found = candidate;
    }
    if (!found)
        missing(T::staticMetaObject.className(), name, QStringLiteral("the top-level windows"));
    return found;
}

} // namespace WidgetProbe
