#include "qitemviewdelegate.h"

#include "appfinder.h"
#include "fileicons.h"
#include "installedapps.h"
#include "itemsmodel.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <cmath>

int QItemViewDelegate::lastSelectedRow = -1;

namespace {

const QColor RowBackground(250, 250, 250);
const QColor SelectedBackground(107, 148, 183);
const QColor SelectedText(255, 255, 255);
const QColor PathText(80, 80, 80);
const QColor ReasonText(115, 115, 115);
const QColor SelectedReasonText(222, 232, 242);
const QColor TopLine(255, 255, 255);
const QColor BottomLine(200, 200, 200);

constexpr int NameLeft = 38;
constexpr int TextTop = 3;
constexpr int TextBoxHeight = 26;
constexpr int PathTop = 21;
constexpr int PathWidth = 250;
// The gap between the name and the text saying why the row is there, and the
// least room worth showing that text in.
constexpr int ReasonGap = 10;
constexpr int ReasonMinWidth = 24;

bool isLowSurrogateAt(const QString &s, qsizetype i)
{
    return i > 0 && i < s.size() && s.at(i).isLowSurrogate() && s.at(i - 1).isHighSurrogate();
}

QFontMetrics metricsFor(const QFont &font, QPaintDevice *device)
{
    return device ? QFontMetrics(font, device) : QFontMetrics(font);
}

constexpr QChar ZeroWidthJoiner(0x200D);

// A highlighted range of the name: [start, end) in the name's characters.
struct Range
{
    qsizetype start;
    qsizetype end;
};

// Appends [start, end) widened to whole characters as the reader sees them, and
// clipped so that it does not overlap the range before it; returns the widened end.
qsizetype appendWidened(QList<Range> &ranges, QTextBoundaryFinder &graphemes, qsizetype start, qsizetype end)
{
    graphemes.setPosition(start);
    if (!graphemes.isAtBoundary())
        start = graphemes.toPreviousBoundary();
    graphemes.setPosition(end);
    if (!graphemes.isAtBoundary())
        end = graphemes.toNextBoundary();
    if (!ranges.isEmpty() && start < ranges.last().end)
        start = ranges.last().end;
    if (start < end)
        ranges.append({start, end});
    return end;
}

// Every case-insensitive occurrence of `key` in `alias`, without overlaps, each
// widened to whole characters as the reader sees them (a base letter with its
// marks). A match that would cut a character outside the basic plane in half is
// not one: the halves cannot be drawn on their own.
QList<Range> keyRanges(const QString &alias, const QString &key)
{
    QList<Range> ranges;
    if (key.isEmpty())
        return ranges;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, alias);
    qsizetype m = alias.indexOf(key, 0, Qt::CaseInsensitive);
    while (m >= 0) {
        if (isLowSurrogateAt(alias, m) || isLowSurrogateAt(alias, m + key.size())) {
            m = alias.indexOf(key, m + 1, Qt::CaseInsensitive);
            continue;
        }
        const qsizetype end = appendWidened(ranges, graphemes, m, m + key.size());
        m = alias.indexOf(key, end, Qt::CaseInsensitive);
    }
    return ranges;
}

// Every occurrence of `key` in `reason`, case and accents aside (as the catalog
// found it), each widened to whole characters as the reader sees them.
QList<Range> reasonRanges(const QString &reason, const QString &key)
{
    QList<Range> ranges;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, reason);
    for (const auto &[start, end] : AppFinder::occurrences(reason, key))
        appendWidened(ranges, graphemes, start, end);
    return ranges;
}

// The letter next to position `from` in `direction` (-1 back, +1 forward),
// passing over marks, which take their joining from their base letter.
QChar::JoiningType joiningNeighbour(const QString &text, qsizetype from, int direction)
{
    for (qsizetype i = from; i >= 0 && i < text.size(); i += direction) {
        const QChar::JoiningType type = text.at(i).joiningType();
        if (type != QChar::Joining_Transparent)
            return type;
    }
    return QChar::Joining_None;
}

// Whether the letters either side of position `at` join (Arabic, Syriac, N'Ko...).
bool joinsAcross(const QString &text, qsizetype at)
{
    const QChar::JoiningType before = joiningNeighbour(text, at - 1, -1);
    const QChar::JoiningType after = joiningNeighbour(text, at, +1);
    const bool beforeJoinsOn =
        before == QChar::Joining_Dual || before == QChar::Joining_Left || before == QChar::Joining_Causing;
    const bool afterJoinsBack =
        after == QChar::Joining_Dual || after == QChar::Joining_Right || after == QChar::Joining_Causing;
    return beforeJoinsOn && afterJoinsBack;
}

// The name as the layout gets it. A change of font ends one shaping run and
// starts the next, and a letter at the edge of a run would take its unjoined
// form; a zero-width joiner on each side of such a boundary keeps the joining
// forms the letters have in the whole name.
struct NameText
{
    QString text;
    QList<QTextLayout::FormatRange> highlights;
};

// The pieces of `alias` in reading order: normal, highlighted, normal, ... (a
// normal piece between two adjacent highlights is empty), so the odd ones are
// the highlights.
QList<Range> alternatingPieces(const QString &alias, const QList<Range> &hits)
{
    QList<Range> pieces;
    qsizetype pos = 0;
    for (const Range &hit : hits) {
        pieces.append({pos, hit.start});
        pieces.append(hit);
        pos = hit.end;
    }
    if (pos < alias.size())
        pieces.append({pos, alias.size()});
    return pieces;
}

// Where the font changes (pieces alternate, so between two pieces that are not
// empty) between two letters that join: there each side gets a joiner.
QList<bool> joinersAt(const QString &alias, const QList<Range> &pieces)
{
    QList<bool> joinerAt(alias.size() + 1, false);
    const auto isEmpty = [&](int i) { return pieces.at(i).start == pieces.at(i).end; };
    for (int i = 0; i + 1 < pieces.size(); ++i) {
        const qsizetype at = pieces.at(i).end;
        if (!isEmpty(i) && !isEmpty(i + 1) && joinsAcross(alias, at))
            joinerAt[at] = true;
    }
    return joinerAt;
}

// `alias` with two joiners at each marked boundary; `starts` gets, for each
// position of the name, where a piece starting there starts in the result (a
// piece ends with the first joiner of its boundary and starts with the second).
QString withJoiners(const QString &alias, const QList<bool> &joinerAt, QList<qsizetype> &starts)
{
    QString text;
    starts.resize(alias.size() + 1);
    for (qsizetype i = 0; i <= alias.size(); ++i) {
        if (joinerAt.at(i)) {
            text += ZeroWidthJoiner;
            text += ZeroWidthJoiner;
        }
        starts[i] = text.size() - (joinerAt.at(i) ? 1 : 0);
        if (i < alias.size())
            text += alias.at(i);
    }
    return text;
}

NameText nameText(const QString &alias, const QList<Range> &hits)
{
    const QList<Range> pieces = alternatingPieces(alias, hits);
    QList<qsizetype> starts;
    NameText name;
    name.text = withJoiners(alias, joinersAt(alias, pieces), starts);

    QTextCharFormat highlight;
    highlight.setFontWeight(QFont::Bold);
    highlight.setFontUnderline(true);
    for (int i = 1; i < pieces.size(); i += 2) {
        const qsizetype start = starts.at(pieces.at(i).start);
        const qsizetype end =
            pieces.at(i).end == alias.size() ? name.text.size() : starts.at(pieces.at(i).end);
        // Adjacent highlights are one run, so they shape as one.
        if (!name.highlights.isEmpty() &&
            name.highlights.last().start + name.highlights.last().length == start)
            name.highlights.last().length += int(end - start);
        else
            name.highlights.append({int(start), int(end - start), highlight});
    }
    return name;
}

void layoutText(QTextLayout &layout, const NameText &name)
{
    layout.setText(name.text);
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setFormats(name.highlights);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(1 << 20);
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
}

// The right edge of a laid-out line from its left edge: the outermost of its
// cursor positions (in text of mixed direction the last one need not be).
qreal rightEdge(const QTextLayout &layout)
{
    if (layout.lineCount() == 0)
        return 0;
    const QTextLine line = layout.lineAt(0);
    qreal right = 0;
    for (int c = 0; c <= layout.text().size(); ++c)
        right = qMax(right, line.cursorToX(c));
    return right;
}

// The reason text cut at the right to `width` pixels, with an ellipsis, and the
// highlights that stay whole in what is left of it.
NameText reasonFitting(const QString &reason, const QString &key, const QFont &font, QPaintDevice *device,
                       qreal width)
{
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    // Measured in bold, so that highlighted letters fit too.
    const QString shown = metricsFor(bold, device).elidedText(reason, Qt::ElideRight, int(width));
    QList<Range> ranges = reasonRanges(reason, key);
    if (shown != reason) {
        // What stays of the reason is the part before the ellipsis.
        const qsizetype kept = qMax<qsizetype>(0, shown.size() - 1);
        ranges.removeIf([kept](const Range &range) { return range.end > kept; });
    }
    return nameText(shown, ranges);
}

// The row font: "微软雅黑" 9 pt where installed, the platform default otherwise.
QFont rowFont()
{
    // The family is looked up once; the font database does not change during a run
    // in a way that matters here.
    static const QString family = [] {
        const QString yahei = QStringLiteral("微软雅黑");
        if (QFontDatabase::hasFamily(yahei))
            return yahei;
        if (QFontDatabase::hasFamily(QStringLiteral("Microsoft YaHei")))
            return QStringLiteral("Microsoft YaHei");
        return QApplication::font().family();
    }();
    QFont font(family);
    font.setPointSize(9);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Where everything of one row goes, relative to the row's top-left corner; the
// name and the reason are laid out here once, as they are drawn.
struct RowLayout
{
    RowLayout(const QFont &font, QPaintDevice *device)
        : font(font), device(device), name(QString(), font, device), reason(QString(), font, device)
    {}

    QFont font;
    QPaintDevice *device;
    QRect iconRect{4, 3, 16, 16};
    int iconSize = 16;
    // One text, so that right-to-left names read in their order and joined letters
    // stay joined; the highlight is a format over the key's characters.
    QTextLayout name;
    // Why a row found by what the program is for is there (the record's `extra`):
    // after the name, in grey, with the typed text marked, cut at the right to the
    // row; empty when there is none or no room for it.
    QTextLayout reason;
    qreal reasonLeft = 0;
    QString pathText; // empty in small rows
    QRect pathRect;
};

void layoutPath(RowLayout &layout, const QString &path, int rowWidth)
{
    layout.iconSize = 32;
    layout.iconRect = QRect(2, 3, 32, 32);
    // At most 250 px, and never so wide that the row's edge cuts off the ellipsis.
    const int width = qMax(0, qMin(PathWidth, rowWidth - NameLeft - 2));
    // What the item starts (a desktop entry's command), not the entry's file.
    layout.pathText = metricsFor(layout.font, layout.device)
                          .elidedText(InstalledApps::shownPath(path), Qt::ElideRight, width);
    layout.pathRect = QRect(NameLeft, PathTop, PathWidth, TextBoxHeight);
}

void layoutRow(RowLayout &layout, const APPBLOCK &record, int rowWidth, bool big)
{
    if (big)
        layoutPath(layout, record.path, rowWidth);
    layoutText(layout.name, nameText(record.alias, keyRanges(record.alias, record.key)));
    if (record.extra.isEmpty())
        return;
    const qreal left = std::ceil(NameLeft + rightEdge(layout.name)) + ReasonGap;
    const qreal room = rowWidth - left - 4;
    if (room < ReasonMinWidth)
        return;
    layoutText(layout.reason, reasonFitting(record.extra, record.key, layout.font, layout.device, room));
    layout.reasonLeft = left;
}

APPBLOCK recordAt(const QModelIndex &index)
{
    const QVariant value = index.model() ? index.model()->data(index, Qt::DisplayRole) : QVariant();
    if (value.metaType().id() == appblockMetaType())
        return value.value<APPBLOCK>();
    return APPBLOCK();
}

// The row background, and the selection; the pen for the name.
void paintBackground(QPainter *painter, const QStyleOptionViewItem &option, bool selected)
{
    painter->fillRect(option.rect, RowBackground);
    if (selected) {
        painter->fillRect(option.rect, QBrush(SelectedBackground, Qt::SolidPattern));
        painter->setPen(SelectedText);
    } else {
        painter->setPen(option.palette.brush(QPalette::Text).color());
    }
}

// The icon is looked up from the file system on every paint, so it follows the
// file. A record without a path (one that could not be read) is an empty row.
void paintIcon(QPainter *painter, const QString &path, const RowLayout &layout, const QRect &r)
{
    const QIcon icon = path.isEmpty() ? QIcon() : FileIcons::icon(QFileInfo(path));
    if (icon.isNull())
        return;
    const QPixmap pixmap = icon.pixmap(QSize(layout.iconSize, layout.iconSize),
                                       painter->device()->devicePixelRatioF(), QIcon::Normal, QIcon::Off);
    painter->drawPixmap(layout.iconRect.translated(r.topLeft()), pixmap);
}

// The name; after it, in grey, why the row is there; the path line of big rows.
void paintTexts(QPainter *painter, const RowLayout &layout, const QRect &r, bool selected)
{
    painter->setFont(layout.font);
    layout.name.draw(painter, QPointF(r.x() + NameLeft, r.y() + TextTop));
    if (!layout.reason.text().isEmpty()) {
        painter->setPen(selected ? SelectedReasonText : ReasonText);
        layout.reason.draw(painter, QPointF(r.x() + layout.reasonLeft, r.y() + TextTop));
    }
    if (!layout.pathRect.isNull()) {
        painter->setPen(PathText);
        painter->drawText(layout.pathRect.translated(r.topLeft()),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, layout.pathText);
    }
}

// The separators, on top of everything.
void paintSeparators(QPainter *painter, const QRect &r)
{
    painter->setPen(TopLine);
    painter->drawLine(r.left(), r.top(), r.right(), r.top());
    painter->setPen(BottomLine);
    painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
}

} // namespace

QItemViewDelegate::QItemViewDelegate(QObject *parent) : QItemDelegate(parent)
{
    appblockMetaType();
}

QItemViewDelegate::~QItemViewDelegate() = default;

void QItemViewDelegate::setBigIcon(bool bBig)
{
    bigIcon = bBig;
}

int QItemViewDelegate::rowHeight() const
{
    return bigIcon ? 40 : 22;
}

QSize QItemViewDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), rowHeight());
}

void QItemViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    painter->save();

    // Where things go.
    const APPBLOCK record = recordAt(index);
    RowLayout layout(rowFont(), painter->device());
    layoutRow(layout, record, option.rect.width(), bigIcon);
    const bool selected = option.state & QStyle::State_Selected;
    if (selected && index.row() != lastSelectedRow) {
        lastSelectedRow = index.row();
        if (auto items = qobject_cast<ItemsModel *>(const_cast<QAbstractItemModel *>(index.model())))
            items->RefreshLayout();
    }

    // What is drawn, and drawing.
    paintBackground(painter, option, selected);
    paintIcon(painter, record.path, layout, option.rect);
    paintTexts(painter, layout, option.rect, selected);
    paintSeparators(painter, option.rect);

    painter->restore();
}
