#pragma once

#include <QFont>
#include <QList>

class QWidget;

// Captions in fixed rectangles must fit whatever fonts the desktop has.
namespace FittingFont {

// Gives every widget the largest of `pixelSizes` (at each size the first of
// `stretches` that works; the font's own stretch when none are given) at which
// each widget's text fits its width, and returns that font; when none fits, the
// last one tried.
QFont apply(const QFont &base, const QList<QWidget *> &widgets, const QList<int> &pixelSizes,
            const QList<int> &stretches = {});

} // namespace FittingFont
