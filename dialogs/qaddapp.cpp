#include "qaddapp.h"

#include "focusbutton.h"
#include "spritestyle.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace {
// The captions reach from near the left edge to the fields.
constexpr AppNameForm::Shape Form{":/images/ADDAPP", "PATH", "edtPath", 5, 49, 55, 41, 69, 250, 110, 30};
} // namespace

qAddApp::qAddApp(QWidget *parent) : AppNameForm(Form, parent), edtPath(secondField)
{
    setObjectName(QStringLiteral("qAddApp"));
    setWindowTitle(QStringLiteral("Add Application"));
    edtPath->setReadOnly(true);

    btnPath = new FocusButton(this);
    btnPath->setObjectName(QStringLiteral("btnPath"));
    btnPath->setGeometry(342, 68, 72, 23);
    btnPath->setStyleSheet(Sprites::buttonStyle(Sprites::PathBtn));
    btnPath->setAutoDefault(false);
    btnPath->setToolTip(tr("Choose the program file"));
    // Tab goes from the path to its button, then on to OK and Cancel.
    setTabOrder(edtPath, btnPath);

    connect(btnPath, &QPushButton::clicked, this, &qAddApp::ChangePath);
    connect(btnOK, &QPushButton::clicked, this, &qAddApp::Ensure);
    btnPath->installEventFilter(this);

    edtName->setFocus();
}

void qAddApp::ChangePath()
{
    // "*" rather than "*.*": programs on Linux mostly have no extension, and "*.*"
    // would hide them; on Windows both match every file.
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Open Document"),
                                                      QDir::currentPath(), QStringLiteral("All files(*)"));
    if (file.isNull())
        return;

    const QFileInfo info(file);
    const QString name = info.isSymLink() ? QFileInfo(info.absoluteFilePath()).fileName() : info.fileName();
    edtName->setText(name);
    strName = name;
    edtPath->setText(file);
    // Separators become forward slashes; only on Windows is a backslash one.
    strPath = QDir::fromNativeSeparators(file);
}

void qAddApp::Ensure()
{
    acceptName(edtName, strName);
}
