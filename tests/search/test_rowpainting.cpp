#include "itemsmodel.h"
#include "qitemviewdelegate.h"
#include "testicontheme.h"
#include "testmain.h"

#include "fileicons.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontDatabase>
#include <QListView>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTextLayout>
#include <QtTest>

namespace {

APPBLOCK record(const QString &alias, const QString &key = QString(), const QString &path = QString())
{
    APPBLOCK r;
    r.alias = alias;
    r.key = key;
    r.path = path;
    r.rowid = QString::number(qHash(alias) % 1000);
    return r;
}

QList<APPBLOCK> records(int n)
{
    QList<APPBLOCK> list;
    for (int i = 0; i < n; ++i)
        list.append(record(QStringLiteral("item %1").arg(i), QStringLiteral("item")));
    return list;
}

const QColor Background(250, 250, 250);
const QColor Selected(107, 148, 183);

// Paints one row of `delegate` for `rec` into an image of `width` pixels.
QImage paintRow(const QItemViewDelegate &delegate, const APPBLOCK &rec, bool selected = false,
                int width = 280)
{
    ItemsModel model;
    model.setItems({rec});
    const int h = delegate.rowHeight();
    QImage image(width, h, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, h);
    option.palette = QApplication::palette();
    option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
    delegate.paint(&painter, option, model.index(0, 0));
    return image;
}

// The same, on an image with a device pixel ratio (a 2x screen).
QImage paintRowAt(const QItemViewDelegate &delegate, const APPBLOCK &rec, qreal scale, int width = 280)
{
    ItemsModel model;
    model.setItems({rec});
    const int h = delegate.rowHeight();
    QImage image(QSize(width, h) * scale, QImage::Format_ARGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::black);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, h);
    option.palette = QApplication::palette();
    option.state = QStyle::State_Enabled;
    delegate.paint(&painter, option, model.index(0, 0));
    return image;
}

const QColor PathGrey(80, 80, 80);
const QColor ReasonGrey(115, 115, 115);

// The font rows are drawn in: "微软雅黑" 9 pt where installed, else the
// platform's family at 9 pt.
QFont rowFont()
{
    QString family = QApplication::font().family();
    for (const QString &candidate : {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei")}) {
        if (QFontDatabase::hasFamily(candidate)) {
            family = candidate;
            break;
        }
    }
    QFont font(family);
    font.setPointSize(9);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Draws `texts` side by side from `left`, in reading order (from the right end
// for a right-to-left text), those marked in `bolds` bold and underlined, the
// rest in the row font, in `pen`, on the line a row draws its name on; returns
// where the last one ends.
qreal drawPieces(QImage &image, const QStringList &texts, const QList<bool> &bolds, qreal left,
                 const QColor &pen, bool rightToLeft = false)
{
    QPainter painter(&image);
    painter.setPen(pen);
    const QFont normal = rowFont();
    QFont bold = normal;
    bold.setWeight(QFont::Bold);
    bold.setUnderline(true);
    qreal x = left;
    for (qsizetype n = 0; n < texts.size(); ++n) {
        const qsizetype i = rightToLeft ? texts.size() - 1 - n : n;
        painter.setFont(bolds.at(i) ? bold : normal);
        painter.drawText(QPointF(x, 3 + painter.fontMetrics().ascent()), texts.at(i));
        x += QFontMetricsF(painter.font(), &image).horizontalAdvance(texts.at(i));
    }
    return x;
}

// A big row's path line as it shows `text`: grey, in the row font, in the box
// 250 px wide from (38, 21); and the part of a row it lies in (above the bottom line).
QImage pathLine(const QString &text, int width)
{
    QImage image(width, 40, QImage::Format_ARGB32);
    image.fill(Background);
    QPainter painter(&image);
    painter.setFont(rowFont());
    painter.setPen(PathGrey);
    painter.drawText(QRect(38, 21, 250, 26), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    return image;
}

QRect pathArea(int width)
{
    return QRect(36, 21, width - 36, 18);
}

bool sameRegion(const QImage &a, const QImage &b, const QRect &region)
{
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

int countPixels(const QImage &image, const QRect &region, const std::function<bool(QColor)> &test)
{
    int n = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            n += test(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

} // namespace

class TestRowPainting : public QObject
{
    Q_OBJECT

    TestIconTheme::RealWorldIcons realWorld;

private slots:
    void initTestCase()
    {
        TestIconTheme::install();
        realWorld = TestIconTheme::RealWorldIcons::install();
    }

    void modelHandsOutRecordsUnderTheDisplayRoleOnly()
    {
        ItemsModel model;
        QCOMPARE(model.rowCount(), 0);
        APPBLOCK a =
            record(QStringLiteral("Notepad"), QStringLiteral("no"), QStringLiteral("/usr/bin/notepad"));
        a.info = QStringLiteral("1.0");
        model.setItems({a, record(QStringLiteral("nothing"))});
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);

        const QVariant value = model.data(model.index(0, 0), Qt::DisplayRole);
        QCOMPARE(value.metaType().name(), "APPBLOCK");
        const APPBLOCK back = value.value<APPBLOCK>();
        QCOMPARE(back.alias, a.alias);
        QCOMPARE(back.path, a.path);
        QCOMPARE(back.key, a.key);
        QCOMPARE(back.rowid, a.rowid);
        QCOMPARE(back.info, a.info);

        for (int role : {int(Qt::DecorationRole), int(Qt::ToolTipRole), int(Qt::SizeHintRole),
                         int(Qt::EditRole), int(Qt::FontRole), int(Qt::UserRole)})
            QVERIFY2(!model.data(model.index(1, 0), role).isValid(), qPrintable(QString::number(role)));
        QVERIFY(!model.data(model.index(5, 0), Qt::DisplayRole).isValid());

        const Qt::ItemFlags flags = model.flags(model.index(0, 0));
        QVERIFY(flags & Qt::ItemIsSelectable);
        QVERIFY(flags & Qt::ItemIsEnabled);
        QVERIFY(!(flags & Qt::ItemIsEditable));
    }

    void refreshLayoutOnlyAnnouncesALayoutChange()
    {
        ItemsModel model;
        model.setItems(records(3));
        QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.RefreshLayout();
        QCOMPARE(layout.count(), 1);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(model.rowCount(), 3);
    }

    // After every refill a view shows exactly the rows of the new list.
    void viewFollowsEveryRefill()
    {
        ItemsModel model;
        QItemViewDelegate delegate;
        QListView view;
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.resize(280, 5 * 22 + 4);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        for (int n : {5, 2, 4, 0, 1}) {
            model.setItems(records(n));
            QTRY_COMPARE(view.model()->rowCount(), n);
            QApplication::processEvents();
            const QImage shot = view.viewport()->grab().toImage();
            for (int row = 0; row < 5; ++row) {
                const QPoint inside(200, row * 22 + 10);
                QCOMPARE(view.indexAt(inside).isValid(), row < n);
                // Painted rows have the row background; the rest is the view's base.
                const bool painted = shot.pixelColor(inside) == Background;
                QVERIFY2(painted == (row < n), qPrintable(QStringLiteral("n=%1 row=%2").arg(n).arg(row)));
            }
        }
    }

    void rowHeightsAndSizeHint()
    {
        QItemViewDelegate delegate;
        ItemsModel model;
        model.setItems({record(QStringLiteral("short")), record(QString(200, QLatin1Char('W')))});
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 280, 10);
        QCOMPARE(delegate.rowHeight(), 22);
        QCOMPARE(delegate.sizeHint(option, model.index(0, 0)), QSize(280, 22));
        QCOMPARE(delegate.sizeHint(option, model.index(1, 0)), QSize(280, 22));
        delegate.setBigIcon(true);
        QCOMPARE(delegate.sizeHint(option, model.index(1, 0)), QSize(280, 40));
        option.rect = QRect(0, 0, 77, 10);
        QCOMPARE(delegate.sizeHint(option, model.index(0, 0)), QSize(77, 40));
        delegate.setBigIcon(false);
        QCOMPARE(delegate.sizeHint(option, model.index(0, 0)), QSize(77, 22));
    }

    void highlightPieces_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<bool>>("bolds");
        QTest::newRow("Notepad/note")
            << "Notepad"
            << "note" << QStringList({"", "Note", "pad"}) << QList<bool>({false, true, false});
        QTest::newRow("banana/an") << "banana"
                                   << "an" << QStringList({"b", "an", "", "an", "a"})
                                   << QList<bool>({false, true, false, true, false});
        QTest::newRow("key in capitals")
            << "notepad"
            << "NOTE" << QStringList({"", "note", "pad"}) << QList<bool>({false, true, false});
        QTest::newRow("key absent") << "Notepad"
                                    << "xyz" << QStringList({"Notepad"}) << QList<bool>({false});
        QTest::newRow("key longer than name") << "Note"
                                              << "Notepad" << QStringList({"Note"}) << QList<bool>({false});
        QTest::newRow("empty key") << "Notepad"
                                   << "" << QStringList({"Notepad"}) << QList<bool>({false});
        QTest::newRow("whole name") << "calc"
                                    << "calc" << QStringList({"", "calc"}) << QList<bool>({false, true});
        QTest::newRow("empty name") << ""
                                    << "a" << QStringList() << QList<bool>();
        QTest::newRow("overlapping hits")
            << "aaa"
            << "aa" << QStringList({"", "aa", "a"}) << QList<bool>({false, true, false});
        // A key that is half of a character outside the basic plane matches nothing.
        QTest::newRow("half a character") << QString::fromUtf8("a\xF0\x9F\x98\x80"
                                                               "b")
                                          << QString(QChar(0xDE00))
                                          << QStringList({QString::fromUtf8("a\xF0\x9F\x98\x80"
                                                                            "b")})
                                          << QList<bool>({false});
        // Pieces are in reading order; a right-to-left name shows them from right to left.
        QTest::newRow("right to left")
            << QString::fromUtf8("\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA")
            << QString::fromUtf8("\xD7\x91\xD7\xA8")
            << QStringList({QString::fromUtf8("\xD7\xA2"), QString::fromUtf8("\xD7\x91\xD7\xA8"),
                            QString::fromUtf8("\xD7\x99\xD7\xAA")})
            << QList<bool>({false, true, false});
        // A mark stays with its letter: the highlight takes the whole character.
        QTest::newRow("letter with a mark") << QString::fromUtf8("cafe\xCC\x81 bar") << "e"
                                            << QStringList({"caf", QString::fromUtf8("e\xCC\x81"), " bar"})
                                            << QList<bool>({false, true, false});
    }

    // The pieces the row draws, and where: side by side from the name's left edge
    // at 38, in reading order (from the left for a left-to-right name, from the
    // right for a right-to-left one), normal pieces in the row font, highlighted
    // ones in bold and underlined; the row shows exactly those pixels. And it
    // differs from the name drawn without highlight, so bold shows.
    void highlightPieces()
    {
        QFETCH(QString, alias);
        QFETCH(QString, key);
        QFETCH(QStringList, texts);
        QFETCH(QList<bool>, bolds);

        QItemViewDelegate delegate;
        const QImage painted = paintRow(delegate, record(alias, key));
        QImage expected(painted.size(), QImage::Format_ARGB32);
        expected.fill(Background);
        drawPieces(expected, texts, bolds, 38, QApplication::palette().color(QPalette::Text),
                   alias.isRightToLeft());
        const QRect textArea(38, 1, painted.width() - 38, 20);
        QVERIFY(sameRegion(painted, expected, textArea));
        if (bolds.contains(true))
            QVERIFY(!sameRegion(painted, paintRow(delegate, record(alias)), textArea));
    }

    // A row found by what the program is for says why after its name, in grey: the
    // generic name or keyword with the typed text marked (case and accents aside),
    // cut at the row's right edge, left out where there is no room.
    void reasonFollowsTheName_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("texts"); // before the ellipsis, when cut
        QTest::addColumn<QList<bool>>("bolds");
        QTest::newRow("keyword") << "Archive Manager"
                                 << "zip"
                                 << "zip" << 280 << QStringList({"", "zip"}) << QList<bool>({false, true});
        QTest::newRow("inside a word")
            << "Firefox ESR"
            << "rowser"
            << "Web Browser" << 280 << QStringList({"Web B", "rowser"}) << QList<bool>({false, true});
        QTest::newRow("accents aside") << "GIMP"
                                       << "Editeur"
                                       << QString::fromUtf8("\xC3\xA9"
                                                            "diteur d'images")
                                       << 280
                                       << QStringList({"",
                                                       QString::fromUtf8("\xC3\xA9"
                                                                         "diteur"),
                                                       " d'images"})
                                       << QList<bool>({false, true, false});
        QTest::newRow("cut at the edge") << "Firefox ESR"
                                         << "web"
                                         << "Web Browser for the whole wide world" << 200
                                         << QStringList({"", "Web"}) << QList<bool>({false, true});
        QTest::newRow("no room") << "Firefox Extended Support Release"
                                 << "web"
                                 << "Web Browser" << 200 << QStringList() << QList<bool>();
        QTest::newRow("none") << "Notepad"
                              << "note"
                              << "" << 280 << QStringList() << QList<bool>();
    }

    void reasonFollowsTheName()
    {
        QFETCH(QString, alias);
        QFETCH(QString, key);
        QFETCH(QString, reason);
        QFETCH(int, width);
        QFETCH(QStringList, texts);
        QFETCH(QList<bool>, bolds);

        QItemViewDelegate delegate;
        APPBLOCK rec = record(alias, key);
        rec.extra = reason;
        const QImage plain = paintRow(delegate, record(alias, key), false, width);
        const QImage painted = paintRow(delegate, rec, false, width);
        // Beside the name as it was, 10 px right of it (these names hold no key).
        const int left = int(std::ceil(38 + QFontMetricsF(rowFont(), &plain).horizontalAdvance(alias))) + 10;
        QVERIFY(sameRegion(painted, plain, QRect(0, 0, left, 22)));
        const QRect reasonArea(left, 1, width - left, 20);
        const int grey = countPixels(painted, reasonArea, [](QColor c) {
            return c.red() == c.green() && c.green() == c.blue() && c.red() < 200;
        });
        QCOMPARE(grey > 0, !texts.isEmpty());
        QCOMPARE(sameRegion(painted, plain, reasonArea), texts.isEmpty());
        if (texts.isEmpty())
            return;
        // Inside the row.
        QCOMPARE(countPixels(painted, QRect(width - 3, 1, 3, 20), [](QColor c) { return c != Background; }),
                 0);
        // The pieces in grey, exactly; when cut, those before the ellipsis, and
        // the ellipsis after them.
        QImage expected = plain.copy();
        const qreal right = drawPieces(expected, texts, bolds, left, ReasonGrey);
        if (texts.join(QString()) == reason) {
            QVERIFY(sameRegion(painted, expected, reasonArea));
        } else {
            QVERIFY(sameRegion(painted, expected, QRect(left, 1, int(right) - left - 1, 20)));
            const QRect tail(int(right) + 1, 1, width - int(right) - 1, 20);
            QVERIFY(countPixels(painted, tail, [](QColor c) { return c.lightness() < 200; }) > 0);
        }
    }

    // A right-to-left name reads in its order with the key highlighted where it is,
    // and joined letters stay joined across the highlight. The part of the name
    // left of the key (its logical end) shows exactly as in the name drawn whole.
    void rightToLeftNamesReadInOrderAndStayJoined_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("key");
        QTest::newRow("Hebrew") << QString::fromUtf8("\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA")
                                << QString::fromUtf8("\xD7\x91\xD7\xA8");
        // Muhammad, key ha: the mim after it keeps its middle form.
        QTest::newRow("Arabic, key in the middle")
            << QString::fromUtf8("\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF") << QString::fromUtf8("\xD8\xAD");
        // Marhaba, key at the start: the ra after it keeps its final form.
        QTest::newRow("Arabic, key at the start")
            << QString::fromUtf8("\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7") << QString::fromUtf8("\xD9\x85");
        QTest::newRow("Arabic, two keys")
            << QString::fromUtf8("\xD8\xA8\xD9\x86\xD8\xA8\xD9\x86\xD8\xB3") << QString::fromUtf8("\xD8\xA8");
    }

    void rightToLeftNamesReadInOrderAndStayJoined()
    {
        QFETCH(QString, alias);
        QFETCH(QString, key);
        QItemViewDelegate delegate;
        const QImage whole = paintRow(delegate, record(alias));
        const QImage highlighted = paintRow(delegate, record(alias, key));

        // Where the end of the name after the last key shows in the name drawn whole.
        const qsizetype lastKeyEnd = alias.lastIndexOf(key) + key.size();
        QTextLayout reference(alias, rowFont(), const_cast<QImage *>(&whole));
        reference.beginLayout();
        QTextLine line = reference.createLine();
        line.setLineWidth(1000);
        reference.endLayout();
        QVERIFY(alias.isRightToLeft());
        const qreal tailRight = line.cursorToX(int(lastKeyEnd)) - line.cursorToX(int(alias.size()));
        QVERIFY(tailRight > 4);
        // (A pixel off the key's side, which antialiasing may touch.)
        const QRect tail(30, 1, 38 + int(tailRight) - 1 - 30, 20);
        QVERIFY(countPixels(whole, tail, [](QColor c) { return c.lightness() < 128; }) > 3);
        QVERIFY(sameRegion(highlighted, whole, tail));
        // The key is drawn differently (bold, underlined), right of that part.
        QVERIFY(
            !sameRegion(highlighted, whole, QRect(38 + int(tailRight) + 1, 1, 242 - int(tailRight) - 1, 20)));
    }

    void coloursAndSeparators()
    {
        QItemViewDelegate delegate;
        const QImage plain = paintRow(delegate, record(QStringLiteral("calc")));
        QCOMPARE(plain.pixelColor(250, 10), Background);
        QCOMPARE(plain.pixelColor(250, 0), QColor(255, 255, 255));
        QCOMPARE(plain.pixelColor(250, 21), QColor(200, 200, 200));

        const QImage selected = paintRow(delegate, record(QString(6, QLatin1Char('W'))), true);
        QCOMPARE(selected.pixelColor(250, 10), Selected);
        QCOMPARE(selected.pixelColor(5, 10), Selected);
        QCOMPARE(selected.pixelColor(250, 0), QColor(255, 255, 255));
        QCOMPARE(selected.pixelColor(250, 21), QColor(200, 200, 200));
        // The name on the selected row is white.
        const QRect name(38, 3, 60, 16);
        QVERIFY(countPixels(selected, name, [](QColor c) { return c == QColor(255, 255, 255); }) > 10);
        QCOMPARE(countPixels(selected, name, [](QColor c) { return c.lightness() < 100; }), 0);
        const QImage unselected = paintRow(delegate, record(QString(6, QLatin1Char('W'))), false);
        QVERIFY(countPixels(unselected, name, [](QColor c) { return c.lightness() < 60; }) > 10);
    }

    // Big rows of applications shaped like installed ones: each row draws the icon
    // its entry names (SVG only in hicolor, PNG in a size folder, XPM only in
    // pixmaps, a file path), the same pixels as that icon drawn directly; a name
    // that exists nowhere draws the generic icon. At 2x, from the source.
    void bigRowsDrawEachApplicationsOwnIcon_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("file"); // empty: the generic icon
        QTest::addColumn<qreal>("scale");
        for (qreal scale : {1.0, 2.0}) {
            const QString at = scale > 1 ? QStringLiteral(" at 2x") : QString();
            QTest::newRow(qPrintable(QStringLiteral("SVG only") + at))
                << realWorld.svg << realWorld.svgFile << scale;
            QTest::newRow(qPrintable(QStringLiteral("PNG 48x48") + at))
                << realWorld.png << realWorld.pngFile << scale;
            QTest::newRow(qPrintable(QStringLiteral("XPM in pixmaps") + at))
                << realWorld.pixmap << realWorld.pixmapFile << scale;
            QTest::newRow(qPrintable(QStringLiteral("absolute path") + at))
                << realWorld.absoluteFile << realWorld.absoluteFile << scale;
            QTest::newRow(qPrintable(QStringLiteral("nowhere") + at))
                << realWorld.missing << QString() << scale;
        }
    }

    void bigRowsDrawEachApplicationsOwnIcon()
    {
        QFETCH(QString, icon);
        QFETCH(QString, file);
        QFETCH(qreal, scale);
        const QString entry =
            TestSandbox::path(QStringLiteral("entries/%1.desktop").arg(icon.section('/', -1)));
        QDir().mkpath(QFileInfo(entry).absolutePath());
        QFile f(entry);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Desktop Entry]\nType=Application\nName=App\nExec=app %U\nIcon=" + icon.toUtf8() + "\n");
        f.close();

        QItemViewDelegate delegate;
        delegate.setBigIcon(true);
        const QImage row = paintRowAt(delegate, record(QStringLiteral("App"), QString(), entry), scale);
        // The same icon drawn directly where the row draws it.
        const QIcon direct = file.isEmpty() ? QFileIconProvider().icon(QFileInfo(entry)) : QIcon(file);
        QImage expected(row.size(), QImage::Format_ARGB32);
        expected.setDevicePixelRatio(scale);
        expected.fill(Background);
        QPainter painter(&expected);
        painter.drawPixmap(QRect(2, 3, 32, 32), direct.pixmap(QSize(32, 32), scale));
        painter.end();
        const QRect iconArea(QPoint(2, 3) * scale, QSize(32, 32) * scale);
        QVERIFY2(TestIconTheme::largestDifference(row.copy(iconArea), expected.copy(iconArea)) <= 8,
                 qPrintable(file));
        if (!file.isEmpty()) {
            // Not the generic icon.
            QImage generic(expected.size(), QImage::Format_ARGB32);
            generic.setDevicePixelRatio(scale);
            generic.fill(Background);
            QPainter p(&generic);
            p.drawPixmap(QRect(2, 3, 32, 32),
                         QFileIconProvider().icon(QFileInfo(entry)).pixmap(QSize(32, 32), scale));
            p.end();
            QVERIFY(TestIconTheme::largestDifference(row.copy(iconArea), generic.copy(iconArea)) > 8);
        }
    }

    // The second line of a big row shows what a desktop entry starts, without
    // field codes; the catalog's path is the entry's file all the same.
    void bigRowShowsWhatAnEntryStarts()
    {
        const QString entry = TestSandbox::path(QStringLiteral("entries/org.example.Editor.desktop"));
        QDir().mkpath(QFileInfo(entry).absolutePath());
        QFile f(entry);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Desktop Entry]\nType=Application\nName=Editor\n"
                "Exec=\"/opt/My Editor/edit\" -n %U\n");
        f.close();
        QItemViewDelegate delegate;
        delegate.setBigIcon(true);
        const APPBLOCK rec = record(QStringLiteral("Editor"), QString(), entry);
        const QImage painted = paintRow(delegate, rec);
        QVERIFY(
            sameRegion(painted, pathLine(QStringLiteral("\"/opt/My Editor/edit\" -n"), 280), pathArea(280)));
        QCOMPARE(rec.path, entry);
    }

    void iconsComeFromTheFile()
    {
        const QString file = TestSandbox::path(QStringLiteral("items/readme.txt"));
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        const QColor cyan(0, 170, 170);

        QItemViewDelegate delegate;
        const QImage small = paintRow(delegate, record(QStringLiteral("readme"), QString(), file));
        QCOMPARE(small.pixelColor(4, 3), cyan);
        QCOMPARE(small.pixelColor(19, 18), cyan);
        QCOMPARE(small.pixelColor(3, 10), Background);
        QCOMPARE(small.pixelColor(20, 10), Background);

        delegate.setBigIcon(true);
        const QImage big = paintRow(delegate, record(QStringLiteral("readme"), QString(), file));
        QCOMPARE(big.height(), 40);
        QCOMPARE(big.pixelColor(2, 3), cyan);
        QCOMPARE(big.pixelColor(33, 34), cyan);
        QCOMPARE(big.pixelColor(1, 20), Background);
        QCOMPARE(big.pixelColor(34, 20), Background);
    }

    // A row whose file is gone gets whatever the provider gives for a missing file
    // and still shows the stored path.
    void missingPathPaintsTheProvidersIconAndItsPath()
    {
        const QString gone = TestSandbox::path(QStringLiteral("items/gone/readme.txt"));
        QVERIFY(!QFileInfo::exists(gone));
        const QIcon provider = QFileIconProvider().icon(QFileInfo(gone));
        QCOMPARE(FileIcons::icon(QFileInfo(gone)).isNull(), provider.isNull());
        QCOMPARE(TestIconTheme::centreColour(FileIcons::icon(QFileInfo(gone))),
                 TestIconTheme::centreColour(provider));

        QItemViewDelegate delegate;
        delegate.setBigIcon(true);
        const QImage image = paintRow(delegate, record(QStringLiteral("readme"), QString(), gone));
        // (In a row of 280 px the path gets 240, so that the ellipsis stays inside.)
        const QString shown = QFontMetrics(rowFont(), &image).elidedText(gone, Qt::ElideRight, 240);
        QVERIFY(sameRegion(image, pathLine(shown, 280), pathArea(280)));
        if (provider.isNull())
            QCOMPARE(countPixels(image, QRect(2, 3, 32, 32), [](QColor c) { return c != Background; }), 0);
        // The path line is drawn in grey below the name.
        QVERIFY(countPixels(image, QRect(38, 22, 240, 16), [](QColor c) { return c.lightness() < 160; }) >
                10);
    }

    void pathLineOnlyInBigRowsAndElided()
    {
        QItemViewDelegate delegate;
        const QString longPath = QStringLiteral("/very/long/").repeated(40) + QStringLiteral("program");
        // A small row draws nothing below itself (the painter is not clipped to it).
        {
            QImage image(280, 40, QImage::Format_ARGB32);
            image.fill(Qt::black);
            QPainter painter(&image);
            QStyleOptionViewItem option;
            option.rect = QRect(0, 0, 280, 22);
            option.palette = QApplication::palette();
            ItemsModel model;
            model.setItems({record(QStringLiteral("x"), QString(), longPath)});
            delegate.paint(&painter, option, model.index(0, 0));
            painter.end();
            QCOMPARE(countPixels(image, QRect(0, 22, 280, 18), [](QColor c) { return c != Qt::black; }), 0);
        }

        delegate.setBigIcon(true);
        const QImage line = pathLine(QString(), 280);
        const QFontMetrics metrics(rowFont(), &line);
        // At most 250 px wide (a wide row), and in a narrower row never so wide that
        // the row's edge cuts off the ellipsis.
        const QString elided = metrics.elidedText(longPath, Qt::ElideRight, 250);
        QVERIFY(elided != longPath && elided.endsWith(QChar(0x2026)));
        QVERIFY(metrics.horizontalAdvance(elided) <= 250);
        const QImage image = paintRow(delegate, record(QStringLiteral("x"), QString(), longPath), false, 400);
        QVERIFY(sameRegion(image, pathLine(elided, 400), pathArea(400)));
        QVERIFY(sameRegion(paintRow(delegate, record(QStringLiteral("x"), QString(), "/bin/ls")),
                           pathLine(QStringLiteral("/bin/ls"), 280), pathArea(280)));
        for (int width : {280, 278}) {
            const QString narrow = metrics.elidedText(longPath, Qt::ElideRight, width - 38 - 2);
            QVERIFY(narrow.endsWith(QChar(0x2026)));
            QVERIFY(38 + metrics.horizontalAdvance(narrow) <= width);
            QVERIFY(
                sameRegion(paintRow(delegate, record(QStringLiteral("x"), QString(), longPath), false, width),
                           pathLine(narrow, width), pathArea(width)));
        }

        // Nothing of the path is drawn right of the 250 px box.
        QCOMPARE(countPixels(image, QRect(290, 22, 110, 16), [](QColor c) { return c != Background; }), 0);
    }

    // A name far wider than the row, in either writing direction, never reaches
    // into the icon's place.
    void wideNamesLeaveTheIconAlone_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("key");
        QTest::newRow("wide latin") << QString(300, QLatin1Char('W')) << "WW";
        QTest::newRow("right to left")
            << QString::fromUtf8("\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 ").repeated(40)
            << QString::fromUtf8("\xD8\xAD");
        QTest::newRow("mixed")
            << QString::fromUtf8("abc \xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA 123 ").repeated(30) << "b";
        QTest::newRow("marks") << QString::fromUtf8("\xE2\x80\x8F\xE2\x80\xAE"
                                                    "abc")
                                      .repeated(50)
                               << "c";
        QTest::newRow("outside the basic plane")
            << QString::fromUtf8("\xF0\x9F\x98\x80").repeated(100) << QString::fromUtf8("\xF0\x9F\x98\x80");
    }

    void wideNamesLeaveTheIconAlone()
    {
        QFETCH(QString, alias);
        QFETCH(QString, key);
        for (bool big : {false, true}) {
            QItemViewDelegate delegate;
            delegate.setBigIcon(big);
            const QString path = QStringLiteral("/bin/sh");
            const QImage wide = paintRow(delegate, record(alias, key, path), false, 280);
            const QImage empty = paintRow(delegate, record(QString(), QString(), path), false, 280);
            // The icon and the gap after it (a glyph may overhang its origin by a pixel).
            QVERIFY(sameRegion(wide, empty, QRect(0, 0, 36, wide.height())));
            QVERIFY(countPixels(wide, QRect(38, 3, 242, 16), [](QColor c) { return c != Background; }) > 0);
        }
    }

    void unreadableRecordPaintsAnEmptyRow()
    {
        QStandardItemModel model;
        model.appendRow(new QStandardItem(QStringLiteral("not a record")));
        QItemViewDelegate delegate;
        QImage image(280, 22, QImage::Format_ARGB32);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        delegate.paint(&painter, option, model.index(0, 0));
        painter.end();
        QCOMPARE(countPixels(image, QRect(0, 1, 280, 20), [](QColor c) { return c != Background; }), 0);
        QCOMPARE(image.pixelColor(100, 0), QColor(255, 255, 255));
        QCOMPARE(image.pixelColor(100, 21), QColor(200, 200, 200));
    }

    // The delegate announces a relayout when the selection is painted on another
    // row than before, and only then.
    void relayoutOnlyWhenTheSelectedRowChanges()
    {
        ItemsModel model;
        model.setItems(records(3));
        QItemViewDelegate delegate;
        QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
        QImage image(280, 22, QImage::Format_ARGB32);

        auto paint = [&](int row, bool selected) {
            QPainter painter(&image);
            QStyleOptionViewItem option;
            option.rect = image.rect();
            option.state = selected ? QStyle::State_Selected : QStyle::State_None;
            delegate.paint(&painter, option, model.index(row, 0));
        };
        paint(0, true);
        const int start = int(layout.count());
        QVERIFY(start <= 1);
        paint(0, true);
        paint(1, false);
        paint(2, false);
        QCOMPARE(layout.count(), start);
        paint(1, true);
        QCOMPARE(layout.count(), start + 1);
        paint(1, true);
        QCOMPARE(layout.count(), start + 1);
        paint(0, true);
        QCOMPARE(layout.count(), start + 2);
        QCOMPARE(QItemViewDelegate::lastSelectedRow, 0);
    }

    // The same through a view: moving the selection from row 0 to 1 and back
    // announces twice; painting again announces nothing.
    void relayoutThroughAView()
    {
        ItemsModel model;
        model.setItems(records(3));
        QItemViewDelegate delegate;
        QListView view;
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.resize(280, 3 * 22 + 4);
        view.setCurrentIndex(model.index(0, 0));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_COMPARE(QItemViewDelegate::lastSelectedRow, 0);
        QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);

        view.setCurrentIndex(model.index(1, 0));
        QTRY_COMPARE(layout.count(), 1);
        view.setCurrentIndex(model.index(0, 0));
        QTRY_COMPARE(layout.count(), 2);
        view.viewport()->repaint();
        view.viewport()->repaint();
        QApplication::processEvents();
        QCOMPARE(layout.count(), 2);
        QCOMPARE(view.currentIndex().row(), 0);
    }
};

TOLVANE_TEST_MAIN(TestRowPainting)
#include "test_rowpainting.moc"
