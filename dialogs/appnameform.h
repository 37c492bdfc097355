#pragma once

#include "framelessdialog.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The form the add and the rename dialogs share: the name field and a second
// field, each in a row behind a bold caption, then OK (the default button) and
// Cancel, which Return presses as well as Space. OK takes a name only when it is
// more than blanks. Frameless; dragged by its top band.
class AppNameForm : public FramelessDialog
{
    Q_OBJECT

public:
    // What tells the two forms apart: their images, the second row, and where the
    // rows and buttons sit on the image.
    struct Shape
    {
        const char *background;
        const char *secondCaption;
        const char *secondObjectName;
        int labelX;
        int labelWidth;
        int fieldX;
        int firstRowY;
        int secondRowY;
        int okX;
        int buttonY;
        int buttonHeight;
    };

protected:
    AppNameForm(const Shape &shape, QWidget *parent);

    // Accepts the dialog with `field`'s text, trimmed, as `name`; for a blank text
    // gives the field the focus and says that a name is needed instead.
    void acceptName(QLineEdit *field, QString &name);

    QLineEdit *edtName = nullptr;
    // The second row's field ("edtPath" or "edtNew").
    QLineEdit *secondField = nullptr;
    QLabel *label = nullptr;
    QLabel *label_2 = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void buildRows(const Shape &shape);
    void buildButtons(const Shape &shape);
};
