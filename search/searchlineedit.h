#pragma once

#include "appblock.h"
#include "itemdatabase.h"

#include <QList>
#include <QModelIndex>
#include <QString>
#include <QTextEdit>
#include <QTimer>

#include <memory>

class ItemsModel;
class QFocusEvent;
class QHideEvent;
class QItemViewDelegate;
class QInputMethodEvent;
class QKeyEvent;
class QListComp;
class QMimeData;
class QMouseEvent;
class QPushButton;

// The search box of the main window: a one-line text box in which every letter or
// digit typed runs a catalog search. The results show in a popup list under the
// box, the box completes the typed text inline with the first name that starts
// with it, Up and Down move through the list, Return or a click chooses a row into
// `current`. A floating edit button beside the highlighted row opens the alias
// editor. The box owns the process's catalog store.
class SearchLineEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit SearchLineEdit(QWidget *parent = nullptr);
    ~SearchLineEdit() override;

    // Creates the popup, opens the catalog and loads the top list; once, before use.
    void Setup();
    // Copies the row at `index` into `current` and puts its name, selected, in the box.
    void ChooseIndex(const QModelIndex &index);
    // Puts the edit button right of the popup, level with `currentRow`.
    void PlaceEditButton();
    // Hides the popup and the edit button, and emits HidePop().
    void HidePopup();
    // The row height of the popup: 40 with big rows, else 22.
    int rowHeight() const;
    // Big icons in the popup's rows (40 pixels high) or small ones (22).
    void setBigIcons(bool big);

    // The most characters the box holds.
    static constexpr int MaxLength = 66;

    // The record chosen last (Return, a click, or the inline completion).
    APPBLOCK current;
    // The process's catalog store.
    ItemDatabase catalog;

public slots:
    void setCompleter(const QString &text, bool bComp = true);
    void ListIndex(const QModelIndex &i);
    void HideMe();
    void OnFocus(bool bTag);
    void EditIndexSlot();
    void ListViewMouseMoveSlot(QMouseEvent *e);
    void SetMaxCmbCount(int nCount);
    void slotTextChanged();

signals:
    void RefreshTop();
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void HidePop();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void createPopup();
    void createEditButton();
    void connectPopup();
    // Runs the catalog query for `text` into the model; false when nothing matched.
    bool refill(const QString &text);
    // Puts the first name that starts with `text` in the box, its tail selected.
    void completeInline(const QString &text);
    // Sizes the popup to its rows, shows it under the box (fading in when it
    // appears) with its first row current, and places the edit button.
    void showPopup();
    // Selects from `anchor` to `position`, both kept inside the box's text.
    void selectBetween(int anchor, int position);
    // Acts on a key that moves through or closes the open popup; false for other keys.
    bool listKey(QKeyEvent *e);
    // Runs the query a key just handled asks for; `typed`: the key changed the text.
    void queryAfterKey(QKeyEvent *e, bool typed, bool bComp);
    // Runs the query of the box's text now, or, while keys come faster than
    // queries run (they waited while one ran: a long paste typed in), once
    // those keys are handled: the list always shows the latest text's result.
    // With `selectAll` the whole text is selected after it; `keyTime` is the
    // window system's time of the key that asks (0: none). True when it ran now.
    bool query(bool bComp, bool selectAll = false, ulong keyTime = 0);
    void runQuery();
    void runPendingQuery();
    QPoint popupOrigin() const;
    void fadeIn(QWidget *widget, qreal from, int msecs);

    // The last query's records, its model and painter, the popup list (a window
    // of its own) and the edit button beside its row `currentRow`.
    QList<APPBLOCK> results;
    std::unique_ptr<ItemsModel> model;
    std::unique_ptr<QItemViewDelegate> delegate;
    std::unique_ptr<QListComp> popupList;
    std::unique_ptr<QPushButton> editButton;
    // The mouse is inside the popup list.
    bool listHasMouse = false;
    int currentRow = 0;
    // The most rows a query lists.
    int maxCount = 5;
    // The name the last query completed the text with; empty when none.
    QString completion;

    // The query waiting for the keys that came meanwhile, and how it was asked for.
    QTimer pendingQuery;
    bool pendingComp = true;
    bool pendingSelectAll = false;
    // The window system's time of the last key that asked for a query, and how
    // long the last query took (ms).
    ulong lastKeyTime = 0;
    qint64 lastQueryMs = 0;
};
