// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/WindowMain.h"

#include "app/Startup.h"
#include "app/StartupInstance.h"
#include "app/headless/HeadlessArguments.h"
#include "app/headless/TerminalUiPort.h"
#include "app/ui/DesktopSession.h"
#include "app/ui/DisplayCheck.h"
#include "app/ui/PravonApplication.h"
#include "core/ui/ImageList.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QIcon>

// Returns the process exit code: Error when there is no display, the start result when the session
// does not reach kRunning, and otherwise the event loop's result.
extern "C" __attribute__((visibility("default"))) int PravonWindowMain(int argc, char** argv)
{
    // argv[0] is skipped; the rest are decoded in the local 8-bit encoding so options can be
    // matched.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    // Checked before the application object exists, because creating a QApplication without a
    // reachable display ends the program.
    if (!DisplayAvailable(args)) {
        TTerminalUiPort::PrintError(QStringLiteral(
            "Pravon findet keinen Bildschirm für das Programmfenster (DISPLAY ist nicht gesetzt oder nicht "
            "erreichbar).\nOhne Fenster arbeiten die Befehle check, classify, learn und accounts (\"Pravon "
            "--help\" zeigt sie); scripts/run.sh prüft ohne Bildschirm das eingebaute Demo-Postfach."));
        return ExitCode::Error;
    }
    TPravonApplication app(argc, argv);
    SetApplicationNames();
    // Closing the last window does not end the event loop.
    QApplication::setQuitOnLastWindowClosed(false);
    // The launcher's file names the window on Wayland (app id) and in the task bar.
    QGuiApplication::setDesktopFileName(QStringLiteral("de.halvenstor.Pravon"));
    // The installed icon; a build started from its folder shows the tray's letter.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("de.halvenstor.Pravon"), PravonImage(TImage::MailOpen)));

    TDesktopOptions options;
    options.Demo = args.contains(QStringLiteral("--demo"));
    if (args.contains(TInstanceLock::WaitArgument()))
        options.WaitForLockMs = TInstanceLock::kRestartWaitMs;
    TDesktopSession session(options);
    // A termination signal is routed to session.Quit, so the program ends through the session
    // instead of stopping at once.
    OnTerminationSignals([&session](int) { session.Quit(); });
    const int started = session.Start();
    // Any start result other than kRunning is returned as the exit code without entering the event
    // loop.
    if (started != TDesktopSession::kRunning)
        return started;
    return session.Exec();
}
