#pragma once

#include "appnameform.h"

#include <QString>

class QLineEdit;

// Asks for a new name of an item. Built with the old name; after an accepted run
// the caller reads newName().
class qModapp : public AppNameForm
{
    Q_OBJECT

public:
    explicit qModapp(const QString &oldName, QWidget *parent = nullptr);

    QString newName() const { return strNewName; }
    QString oldName() const { return strOldName; }

public slots:
    void acc();

private:
    // The second row: the new name, starting as the old one (which the first row
    // shows, read-only).
    QLineEdit *edtNew = nullptr;

    QString strOldName;
    QString strNewName;
};
