#pragma once

#include "dialog.h"
#include "helpdlg.h"
#include "qaboutdlg.h"
#include "qhotkeyedit.h"
#include "qsettingdlg.h"
#include "searchlineedit.h"
#include "widgetprobe.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <memory>

// The main window as start-up makes it, for tests in this process, and its parts
// found by object name.
namespace MainWindow {

// A new main window, shown; null when the window system never showed it.
inline std::unique_ptr<Dialog> makeWindow()
{
    auto window = std::make_unique<Dialog>();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

inline SearchLineEdit *searchBox(const Dialog &w)
{
    return WidgetProbe::child<SearchLineEdit>(&w, QStringLiteral("edtSearch"));
}

// "btnRun", "btnCount", "btnSetting", "btnFeedback", "btnDonate", "btnClose", "btnTop0" to "btnTop2".
inline QPushButton *button(const Dialog &w, const char *name)
{
    return WidgetProbe::child<QPushButton>(&w, QLatin1String(name));
}

inline QPushButton *topButton(const Dialog &w, int index)
{
    return WidgetProbe::child<QPushButton>(&w, QStringLiteral("btnTop%1").arg(index));
}

inline QLabel *hotkeyLine(const Dialog &w)
{
    return WidgetProbe::child<QLabel>(&w, QStringLiteral("lblHotkey"));
}

// The tray icon's menu, which the window's right click opens too.
inline QMenu *menu(const Dialog &w)
{
    return WidgetProbe::child<QMenu>(&w, QStringLiteral("trayMenu"));
}

// Chooses an entry of that menu ("actionHelp", "actionShowHide", "actionCheckUpdate",
// "actionSetting", "actionAbout", "actionQuit") as a click on it would.
inline void chooseInMenu(const Dialog &w, const char *action)
{
    WidgetProbe::child<QAction>(&w, QLatin1String(action))->trigger();
}

// The window's settings, about and help windows (top-level).
inline QSettingDlg *settings()
{
    return WidgetProbe::window<QSettingDlg>(QStringLiteral("QSettingDlg"));
}

inline QAboutDlg *about()
{
    return WidgetProbe::window<QAboutDlg>(QStringLiteral("QAboutDlg"));
}

inline HelpDlg *help()
{
    return WidgetProbe::window<HelpDlg>(QStringLiteral("HelpDlg"));
}

// Opens the settings with the window's button, types a combination into the
// hotkey field and presses OK.
inline void chooseHotkey(const Dialog &w, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseClick(button(w, "btnSetting"), Qt::LeftButton);
    QTRY_VERIFY(settings()->isVisible());
    QTest::keyClick(WidgetProbe::child<QHotKeyEdit>(settings(), QStringLiteral("edtHotkey")), key, modifiers);
    QTest::mouseClick(WidgetProbe::child<QPushButton>(settings(), QStringLiteral("btnOk")), Qt::LeftButton);
}

} // namespace MainWindow
