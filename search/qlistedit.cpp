/*
 * The alias editor window. Its constructor builds the frameless keyboard popup, then its three
 * child widgets, then their connections. The background image is set as the palette brush for
 * every color group and is also drawn by paintEvent. An event filter on each child turns Return,
 * Enter and Escape into accept or reject when the key is released, using the latch. ReplaceOver
 * copies the field's text into newText before accepting, so a caller that reads newText after exec
 * sees the confirmed name.
 */
#include "qlistedit.h"

#include "popupwindows.h"
#include "scaledimages.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>

namespace {
// Resource path of the background image, used both for the palette brush and for the drawing in
// paintEvent.
const char *const Background = ":/images/EDITMAIN";
}

const char *const QListEdit::FieldStyle =
    "QLineEdit{border: 1px solid rgb(165, 165, 165);border-radius: 3px;"
    "background-color: qlineargradient(spread:pad, x1:1, y1:0, x2:0.762, y2:1, "
    "stop:0 rgba(250, 248, 248, 255), stop:0.0222222 rgba(220, 220, 220, 255), "
    "stop:0.483471 rgba(240, 240, 240, 255), stop:0.982716 rgba(253, 253, 253, 255), "
    "stop:1 rgba(250, 249, 249, 255));}"
    "QLineEdit:hover:!pressed{border: 1px solid rgb(140, 215, 115);"
    "background-color: qlineargradient(spread:pad, x1:1, y1:0, x2:0.762, y2:1, "
    "stop:0 rgba(250, 248, 248, 255), stop:0.0222222 rgba(236, 236, 236, 255), "
    "stop:0.483471 rgba(240, 240, 240, 255), stop:0.982716 rgba(253, 253, 253, 255), "
    "stop:1 rgba(250, 249, 249, 255));}";

const char *const QListEdit::ButtonStyle =
    "QPushButton{border: 1px solid rgb(250, 250, 250);border-radius: 3px;"
    "background-color: qlineargradient(spread:pad, x1:1, y1:1, x2:1, y2:0, "
    "stop:0 rgba(215, 215, 215, 255), stop:1 rgba(236, 236, 236, 255));}"
    "QPushButton:hover:!pressed{border: 1.5px solid rgb(140, 215, 115);"
    "background-color: qlineargradient(spread:pad, x1:1, y1:1, x2:1, y2:0, "
    "stop:0 rgba(250, 248, 248, 255), stop:0.02 rgba(220, 220, 220, 255), "
    "stop:0.98 rgba(253, 253, 253, 255), stop:1 rgba(250, 249, 249, 255));}"
    "QPushButton:hover:pressed{border: 1.5px solid rgb(140, 215, 115);"
    "background-color: qlineargradient(spread:pad, x1:1, y1:1, x2:1, y2:0, "
    "stop:0 rgba(245, 245, 245, 255), stop:1 rgba(226, 226, 226, 255));}";

QListEdit::QListEdit(QWidget *parent, const QString &text) : QDialog(parent)
{
    // The order is required: connectWidgets uses the buttons and field that buildWidgets creates.
    buildWindow();
    buildWidgets(text);
    connectWidgets();
}

void QListEdit::buildWindow()
{
    QPalette pal;
    const QBrush background{
        ScaledImages::pixmap(QString::fromLatin1(Background), ScaledImages::applicationRatio())};
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setBrush(group, backgroundRole(), background);
    setPalette(pal);

    setWindowFlags(PopupWindows::keyboardPopupFlags());
    setWindowTitle(QStringLiteral("Rename Entry"));
    // With a translucent background and no system background, only what paintEvent draws covers
    // the desktop behind the window.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    // The child geometries fit inside this size: the Cancel button spans x 242 to 258 of the 270
    // px width.
    setFixedSize(270, 50);
}

void QListEdit::buildWidgets(const QString &text)
{
    // Created in this order, which is also the tab order.
    okButton = new QPushButton(this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setGeometry(218, 14, 22, 22);
    okButton->setIcon(QIcon(QStringLiteral(":/images/R")));
    cancelButton = new QPushButton(this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setGeometry(242, 2, 16, 16);
    cancelButton->setIcon(QIcon(QStringLiteral(":/images/W")));
    for (QPushButton *button : {okButton, cancelButton}) {
        button->setStyleSheet(QString::fromLatin1(ButtonStyle));
        button->setText(QString());
    }

    textField = new QLineEdit(this);
    textField->setObjectName(QStringLiteral("textField"));
    textField->setGeometry(15, 10, 200, 20);
    textField->setStyleSheet(QString::fromLatin1(FieldStyle));
    textField->setFocusPolicy(Qt::StrongFocus);
    textField->setText(text);
    // The field takes the focus last, so typing goes to it as soon as the editor opens.
    setFocus();
    textField->setFocus();
}

void QListEdit::connectWidgets()
{
    connect(okButton, &QPushButton::clicked, this, &QListEdit::ReplaceOver);
    connect(cancelButton, &QPushButton::clicked, this, &QListEdit::reject);
    for (QWidget *child : {static_cast<QWidget *>(okButton), static_cast<QWidget *>(cancelButton),
                           static_cast<QWidget *>(textField)})
        child->installEventFilter(this);
}

bool QListEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QDialog::eventFilter(watched, event);
    const auto key = static_cast<QKeyEvent *>(event);
    const int code = key->key();
    // Every other key takes the dialog's normal path.
    if (!ReturnLatch::isReturn(code) && code != Qt::Key_Escape)
        return QDialog::eventFilter(watched, event);
    // The press only marks the key; its release confirms (Return or Enter, unless
    // on Cancel) or cancels (Escape).
    if (event->type() == QEvent::KeyPress) {
        closingKey.press(key);
    } else if (closingKey.release(key)) {
        // Escape cancels from any child. Return or Enter cancels while Cancel has the focus and
        // confirms elsewhere.
        if (code == Qt::Key_Escape || watched == cancelButton)
            reject();
        else
            ReplaceOver();
    }
    // Both press and release are consumed, so the dialog's own Escape and default-button handling
    // never sees them.
    return true;
}

void QListEdit::ReplaceOver()
{
    // Set before accept, so it is ready when exec returns.
    newText = textField->text();
    accept();
}

void QListEdit::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Drawn again on each paint at the current pixel ratio, so the image follows a move to a
    // screen with another scale.
    ScaledImages::drawBackground(painter, QString::fromLatin1(Background), devicePixelRatioF());
}
