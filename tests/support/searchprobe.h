#pragma once

#include "appblock.h"
#include "itemsmodel.h"
#include "qitemviewdelegate.h"
#include "qlistcomp.h"

#include <QApplication>
#include <QList>
#include <QPushButton>
#include <QWidget>

// The search box's popup windows as a test sees them: the result list and the
// edit button are windows of their own, found by object name among the
// top-level widgets (one search box at a time); the rows through the list's
// model, the row painter as the list's item delegate.
namespace SearchProbe {

template <typename T> T *window(const QString &name)
{
    T *found = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() != name || !qobject_cast<T *>(widget))
            continue;
        if (found)
            return nullptr; // two search boxes: no answer rather than a wrong one
        found = qobject_cast<T *>(widget);
    }
    return found;
}

inline QListComp *popupList()
{
    return window<QListComp>(QStringLiteral("popupList"));
}

inline QPushButton *editButton()
{
    return window<QPushButton>(QStringLiteral("editButton"));
}

inline ItemsModel *model()
{
    QListComp *list = popupList();
    return list ? qobject_cast<ItemsModel *>(list->model()) : nullptr;
}

inline QItemViewDelegate *delegate()
{
    QListComp *list = popupList();
    return list ? qobject_cast<QItemViewDelegate *>(list->itemDelegate()) : nullptr;
}

// The rows the list shows, in order.
inline QList<APPBLOCK> rows()
{
    const ItemsModel *items = model();
    return items ? items->items : QList<APPBLOCK>();
}

inline bool popupShown()
{
    const QListComp *list = popupList();
    return list && list->isVisible();
}

} // namespace SearchProbe
