/*
 * Makes the rename dialog: the old name sits read-only in the first row, and a selected copy fills
 * the second, so typing replaces it. OK hands the second field to acceptName, which stores the
 * trimmed text in strNewName.
 */
#include "qmodapp.h"

#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr AppNameForm::Shape Form{":/images/MODAPP", "NEW NAME", "edtNew", 6, 82, 90, 40, 70, 254, 112, 33};
} // namespace

qModapp::qModapp(const QString &oldName, QWidget *parent)
    : AppNameForm(Form, parent), edtNew(secondField), strOldName(oldName)
{
    setObjectName(QStringLiteral("qModapp"));
    setWindowTitle(QStringLiteral("Modify Application"));
    edtName->setText(oldName);
    edtName->setReadOnly(true);
    edtNew->setText(oldName);

    connect(btnOK, &QPushButton::clicked, this, &qModapp::acc);

    edtNew->setFocus();
    edtNew->selectAll();
}

void qModapp::acc()
{
    acceptName(edtNew, strNewName);
}
