#pragma once

#include "framelessdialog.h"

#include <QString>

// The about window: a thank-you text, the version, and links to the home page and
// the support address. Built once and then only shown and hidden.
class QAboutDlg : public FramelessDialog
{
    Q_OBJECT

public:
    explicit QAboutDlg(QWidget *parent = nullptr);

public slots:
    void OpenHomePage(QString strUrl);
    void OpenEmail(QString strUrl);

protected:
private:
};
