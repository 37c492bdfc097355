// Tolvane's entry point: one copy per user, a splash while the catalog opens,
// then the main window and the event loop.

#include "dialog.h"
#include "messagehandler.h"
#include "paintlog.h"
#include "popupwindows.h"
#include "scaledimages.h"
#include "singleapplication.h"
#include "terminationwatcher.h"
#include "windowactivation.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSplashScreen>
#include <QWindow>

#include <memory>

namespace {

// What a start tells the running copy: show the window ("raies"), with the
// desktop's proof that the user asked for it when there is one, so the copy may
// take the keyboard.
QString requestFor(const QString &activationToken)
{
    QString message = QStringLiteral("raies");
    if (!activationToken.isEmpty())
        message += QLatin1Char('\n') + activationToken;
    return message;
}

void setUpApplication()
{
    // The id of the installed desktop entry: the Wayland app id, and what the
    // desktop's portal is told.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Tolvane"));
    // The tray keeps the program alive while every window is hidden; Quit and the
    // termination signals end it explicitly.
    QApplication::setQuitOnLastWindowClosed(false);
    // main.ico from the working folder, where a portable copy started from its own
    // folder has it; otherwise beside the executable (an installed copy started
    // from the menu).
    QString windowIcon = QStringLiteral("main.ico");
    if (!QFileInfo::exists(windowIcon))
        windowIcon = QCoreApplication::applicationDirPath() + QStringLiteral("/main.ico");
    QApplication::setWindowIcon(QIcon(windowIcon));
}

std::unique_ptr<QSplashScreen> showSplash()
{
    // Decoded outside the pixmap cache, so its memory goes with the splash.
    auto splash = std::make_unique<QSplashScreen>(QPixmap::fromImage(
        ScaledImages::image(QStringLiteral(":/images/SPLASHSCREEN"), ScaledImages::applicationRatio())));
    // A window of fixed size floats, centred, on tiling Wayland compositors too. The
    // size is the image's device-independent one: on a scaled screen it is the 2x image.
    splash->setFixedSize(splash->pixmap().deviceIndependentSize().toSize());
    splash->show();
    // A Wayland window appears only after the compositor's first configure: wait a
    // little for it, so the splash is drawn before the blocking work, not left empty.
    QElapsedTimer waited;
    waited.start();
    while (splash->windowHandle() && !splash->windowHandle()->isExposed() && waited.elapsed() < 250)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    splash->repaint();
    QCoreApplication::processEvents();
    return splash;
}

// Shows the finished window in place of the splash; later starts show it again.
void showWindow(SingleApplication &app, Dialog *window, QSplashScreen *splash, const QString &activationToken)
{
    PaintLog::installOn(window);
    // A Wayland compositor places each new window where nothing else is (mutter's
    // first fit): with the splash gone first, the window starts where it comes
    // back at every summon.
    if (PopupWindows::isWayland())
        splash->close();
    window->setVisible(true);
    if (!activationToken.isEmpty())
        WindowActivation::activate(window, activationToken);
    QObject::connect(&app, &SingleApplication::messageReceived, window, &Dialog::handleMessage);
    splash->finish(window);
}

// Builds the window behind a splash and runs the event loop, or ends at once
// when Quit or a termination signal came while the window was built.
int run(SingleApplication &app, const QString &activationToken)
{
    // SIGTERM, SIGINT and SIGHUP end the run the orderly way from here on, also
    // while the window is still being built (a first run's scan), so that the
    // catalog is saved as on Quit.
    TerminationWatcher termination;
    bool ending = false;
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, &app, [&ending] {
        ending = true;
        QCoreApplication::quit();
    });
    setUpApplication();

    std::unique_ptr<QSplashScreen> splash = showSplash();
    // Destroyed after the event loop, which saves the catalog.
    const auto window = std::make_unique<Dialog>();
    // Quit chosen from the tray, or a termination signal, while the window was
    // built: end without showing it.
    if (!ending && !window->quitRequested())
        showWindow(app, window.get(), splash.get(), activationToken);
    splash.reset();
    // quit() does nothing before the event loop runs, so a request to end that
    // came while the window was built or shown is read here.
    if (ending || window->quitRequested())
        return 0;
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    // The desktop's proof that the user started us; Qt takes it out of the
    // environment when the application object starts.
    const QString activationToken = WindowActivation::startupToken();
    const QString request = requestFor(activationToken);
    // A second start (the key a user binds to the command) only passes the request
    // on, before it connects to the display, so the window comes up at once.
    if (SingleApplication::sendToRunningCopy(request, 5000) != SingleApplication::Delivery::NoCopyRunning)
        return 0;

    SingleApplication app(argc, argv);
    MessageHandler::install();
    if (app.isRunning()) {
        // A copy that started in the meantime.
        app.sendMessage(request, 5000);
        return 0;
    }

    return run(app, activationToken);
}
