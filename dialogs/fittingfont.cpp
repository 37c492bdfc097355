/*
 * Tries each pixel size in the order given and, at each size, each stretch in order, and stops at
 * the first font whose sizeHint width fits every widget's current width.
 */
#include "fittingfont.h"

#include <QWidget>

namespace FittingFont {

QFont apply(const QFont &base, const QList<QWidget *> &widgets, const QList<int> &pixelSizes,
            const QList<int> &stretches)
{
    QFont font = base;
    const auto fitsAll = [&] {
        bool fits = true;
        for (QWidget *w : widgets) {
            w->setFont(font);
            // setFont runs before the short-circuit test, so each widget still gets the font tried
            // even after one fails.
            fits = fits && w->sizeHint().width() <= w->width();
        }
        return fits;
    };
    for (int pixels : pixelSizes) {
        font.setPixelSize(pixels);
        if (stretches.isEmpty() && fitsAll())
            return font;
        for (int stretch : stretches) {
            font.setStretch(stretch);
            if (fitsAll())
                return font;
        }
    }
    return font;
}

} // namespace FittingFont
