#pragma once

#include "appnameform.h"

#include <QString>

class QLineEdit;
class QPushButton;

// Chooses a program file and a name for it. After an accepted run the caller reads
// chosenPath() (empty when the user did not browse) and chosenName().
class qAddApp : public AppNameForm
{
    Q_OBJECT

public:
    explicit qAddApp(QWidget *parent = nullptr);

    QString chosenPath() const { return strPath; }
    QString chosenName() const { return strName; }

public slots:
    void ChangePath();
    void Ensure();

private:
    // The second row: the chosen file, filled by the browse button only.
    QLineEdit *edtPath = nullptr;
    QPushButton *btnPath = nullptr;

    QString strPath;
    QString strName;
};
