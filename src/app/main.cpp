// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ExitSaving.h"
#include "core/PravonCore.h"
#include "app/Startup.h"
#include "app/StartupInstance.h"
#include "app/headless/HeadlessArguments.h"
#include "app/headless/HeadlessCommands.h"
#include "app/headless/TerminalUiPort.h"
#include "app/ui/DisplayCheck.h"
#include "app/ui/MainWindow.h"
#include "demo/DemoMailbox.h"
#include "platform/OsVersion.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <memory>

namespace {

QStringList Arguments(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    return args;
}

void SetApplicationNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("Halvenstor Pravon"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PRAVON_VERSION));
}

// The headless mode needs no display: a core application only.
int RunHeadlessMode(int argc, char** argv, const QStringList& args)
{
    QCoreApplication app(argc, argv);
    SetApplicationNames();
    THeadlessArguments parsed;
    QString error;
    if (!HeadlessArguments::Parse(args, &parsed, &error)) {
        if (HeadlessArguments::IsUnknownCommand(args))
            TTerminalUiPort::PrintError(QStringLiteral("Pravon: ") + error + QStringLiteral("\n\n") +
                                        HeadlessArguments::UsageText().trimmed());
        else
            TTerminalUiPort::PrintError(QStringLiteral("Pravon: ") + error +
                                        QStringLiteral("\n\"Pravon --help\" zeigt alle Befehle."));
        return ExitCode::Usage;
    }
    return RunHeadless(parsed);
}

int RunDesktop(int argc, char** argv, const QStringList& args)
{
    if (!DisplayAvailable(args)) {
        TTerminalUiPort::PrintError(QStringLiteral(
            "Pravon findet keinen Bildschirm für das Programmfenster (DISPLAY ist nicht gesetzt oder nicht "
            "erreichbar).\nOhne Fenster arbeiten die Befehle check, classify, learn und accounts (\"Pravon "
            "--help\" zeigt sie); scripts/run.sh prüft ohne Bildschirm das eingebaute Demo-Postfach."));
        return ExitCode::Error;
    }
    QApplication app(argc, argv);
    SetApplicationNames();
    QuitOnTerminationSignals();

    TfmMain window;
    if (!IsSupportedOs(CurrentOsVersion())) {
        window.AskQuestion(
            QStringLiteral("<b>Halvenstor Pravon kann auf diesem Betriebssystem nicht ausgeführt "
                           "werden!<br><br>Möchten Sie im Internet nachsehen, ob eine Version von "
                           "Pravon für Ihr Betriebssystem verfügbar ist?"));
        return 1;
    }

    TStartupOptions options;
    std::unique_ptr<TDemoMailbox> demo;
    if (args.contains(QStringLiteral("--demo"))) {
        demo = std::make_unique<TDemoMailbox>();
        QString error;
        if (!demo->Start(&error)) {
            window.ShowError(error);
            return 1;
        }
        options.DataDir = demo->DataDir();
    }

    TPravonCore core(window);
    TInstanceLock lock;
    switch (RunStartup(core, options, lock)) {
    case TStartupResult::AlreadyRunning:
        // A second start wakes the running instance and ends without touching any file.
        lock.SendWakeUp();
        return 0;
    case TStartupResult::AccountFileFailed:
        SaveOnExit(core);
        return ExitCode::AccountFile;
    case TStartupResult::Ok:
        break;
    }
    if (TSingleInstance* instance = lock.UserInstance()) {
        instance->StartReceiver();
        QObject::connect(instance, &TSingleInstance::WakeUpRequested, &window, [&window] {
            std::fprintf(stderr, "Pravon: Weckruf einer zweiten Programminstanz empfangen\n");
            window.BringToFront();
        });
    }

    window.show();
    const int rc = app.exec();
    SaveOnExit(core);
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    const QStringList args = Arguments(argc, argv);
    if (args.contains(QStringLiteral("--version"))) {
        std::printf("Pravon %s\n", PRAVON_VERSION);
        return 0;
    }
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::fputs(HeadlessArguments::UsageText().toUtf8().constData(), stdout);
        return 0;
    }
    if (HeadlessArguments::IsHeadless(args))
        return RunHeadlessMode(argc, argv, args);
    return RunDesktop(argc, argv, args);
}
