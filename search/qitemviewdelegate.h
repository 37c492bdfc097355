#pragma once

#include <QItemDelegate>

// Paints the rows of the result popup by hand: background, file icon, the name
// with every occurrence of the typed text in bold and underlined (and, for a
// program found by what it is for, what matched, in grey after the name), the
// path in big rows, and the separator lines. Small rows are 22 px high, big rows 40 px.
class QItemViewDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit QItemViewDelegate(QObject *parent = nullptr);
    ~QItemViewDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Big rows (icon, name and path) or small ones (name only).
    void setBigIcon(bool bBig);
    // 40 for big rows, 22 for small ones.
    int rowHeight() const;

    // The row last painted selected; a selection painted on another row makes the
    // model announce a relayout.
    static int lastSelectedRow;

private:
    // false: small rows (name only); true: big rows (name and path).
    bool bigIcon = false;
};
