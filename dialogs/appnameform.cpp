/*
 * Builds the form that the add and rename dialogs share, placing every widget from a Shape onto
 * the background image. The constructor creates the two caption-and-field rows first and the
 * buttons after them, so by Qt's creation order Tab runs through the name field, the second field,
 * OK and Cancel. Cancel rejects the dialog here, while each subclass connects OK to its own slot,
 * which calls acceptName. acceptName either stores the trimmed text and accepts the dialog, or
 * keeps the dialog open.
 */
#include "appnameform.h"

#include "focusbutton.h"
#include "messagebox.h"
#include "spritestyle.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Both fields share this width; Cancel sits ButtonWidth plus ButtonGap right of OK, e.g. okX 250
// gives Cancel x 250 + 72 + 8 = 330.
constexpr int FieldWidth = 281;
constexpr int ButtonWidth = 72;
constexpr int ButtonGap = 8;

// Rich text of a caption: the word in bold 9 pt, the colon in 12 pt.
QString captionText(const char *word)
{
    // The word is HTML-escaped before it goes into %1, so a caption containing < or & shows
    // literally rather than as markup.
    return QStringLiteral("<html><head/><body><p>"
                          "<span style=\" font-size:9pt; font-weight:600; color:#0f5c9f;\">%1</span>"
                          "<span style=\" font-size:12pt; font-weight:600; color:#0f5c9f;\">:</span>"
                          "</p></body></html>")
        .arg(QString::fromLatin1(word).toHtmlEscaped());
}

// A light grey gradient that brightens, with a green border, under the mouse.
QString lineEditStyle()
{
    // The normal and hover backgrounds differ only in the colour of the second stop, which this
    // lambda fills in.
    const auto gradient = [](const char *second) {
        return QStringLiteral("qlineargradient(spread:pad, x1:1, y1:0, x2:0.762, y2:1,"
                              " stop:0 rgb(250, 248, 248), stop:0.0222222 %1,"
                              " stop:0.483471 rgb(240, 240, 240), stop:0.982716 rgb(253, 253, 253),"
                              " stop:1 rgb(250, 249, 249))")
            .arg(QLatin1String(second));
    };
    return QStringLiteral("QLineEdit {border: 1px solid rgb(165, 165, 165); background: %1;}"
                          "QLineEdit:hover {border: 1px solid rgb(140, 215, 115); background: %2;}")
        .arg(gradient("rgb(220, 220, 220)"), gradient("rgb(236, 236, 236)"));
}

// Returns the same pointer with its own type, so a widget can be created, named and stored in one
// assignment.
template <typename W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

AppNameForm::AppNameForm(const Shape &shape, QWidget *parent)
    : FramelessDialog(QString::fromLatin1(shape.background), parent)
{
    buildRows(shape);
    buildButtons(shape);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // OK and Cancel send their events through this dialog's eventFilter.
    for (QWidget *child : {btnOK, btnCancel})
        child->installEventFilter(this);
}

void AppNameForm::buildRows(const Shape &shape)
{
    // The captions reach to the fields and share their rows, so the bold words and
    // the large colon fit with the wider Linux fonts too.
    label = named(new QLabel(captionText("NAME"), this), "label");
    label->setGeometry(shape.labelX, shape.firstRowY, shape.labelWidth, 21);
    edtName = named(new QLineEdit(this), "edtName");
    edtName->setGeometry(shape.fieldX, shape.firstRowY, FieldWidth, 21);

    label_2 = named(new QLabel(captionText(shape.secondCaption), this), "label_2");
    label_2->setGeometry(shape.labelX, shape.secondRowY, shape.labelWidth, 20);
    secondField = named(new QLineEdit(this), shape.secondObjectName);
    secondField->setGeometry(shape.fieldX, shape.secondRowY, FieldWidth, 20);

    for (QLineEdit *edit : {edtName, secondField})
        edit->setStyleSheet(lineEditStyle());
    for (QLabel *caption : {label, label_2})
        caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void AppNameForm::buildButtons(const Shape &shape)
{
    btnOK = named(new FocusButton(this), "btnOK");
    btnOK->setGeometry(shape.okX, shape.buttonY, ButtonWidth, shape.buttonHeight);
    btnOK->setStyleSheet(Sprites::buttonStyle(Sprites::DialogOk));
    // Return in either field presses OK; Cancel is kept from becoming the default button when it
    // takes the focus.
    btnOK->setDefault(true);

    btnCancel = named(new FocusButton(this), "btnCancel");
    btnCancel->setGeometry(shape.okX + ButtonWidth + ButtonGap, shape.buttonY, ButtonWidth,
                           shape.buttonHeight);
    btnCancel->setStyleSheet(Sprites::buttonStyle(Sprites::DialogCancel));
    btnCancel->setAutoDefault(false);
}

void AppNameForm::acceptName(QLineEdit *field, QString &name)
{
    // A name of blanks only would be an item without a visible name.
    const QString trimmed = field->text().trimmed();
    if (trimmed.isEmpty()) {
        field->setFocus();
        MessageBoxes::information(this, QStringLiteral("Title"), QStringLiteral("Name can not be empty"));
        return;
    }
    // The name is assigned only on success, so after a blank attempt the caller's previous value
    // stays unchanged.
    name = trimmed;
    accept();
}
