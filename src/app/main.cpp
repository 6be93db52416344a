// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Startup.h"
#include "app/headless/HeadlessArguments.h"
#include "app/headless/HeadlessCommands.h"
#include "app/headless/TerminalUiPort.h"
#include "app/ui/WindowMain.h"
#include "platform/WindowModule.h"

#include <QCoreApplication>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <libgen.h>
#include <string>

namespace {

QStringList Arguments(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    return args;
}

// The headless mode needs no display: a core application only.
int RunHeadlessMode(int argc, char** argv, const QStringList& args)
{
    // Without TZ the C library looks at /etc/localtime again at every local-time conversion, twice per
    // classified message. A command's run is short: the zone read once holds for all of it.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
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

// The window lives in a module beside the program: loading the graphical libraries costs a one-message
// classify from a mail filter several times its own work.
int RunDesktop(int argc, char** argv)
{
    char program[PATH_MAX];
    if (!realpath("/proc/self/exe", program)) {
        TTerminalUiPort::PrintError(QStringLiteral("Pravon findet seine eigene Programmdatei nicht."));
        return ExitCode::Error;
    }
    const std::string module = std::string(dirname(program)) + "/" + kWindowModuleFile;
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto entry = handle ? reinterpret_cast<TPravonWindowMain>(dlsym(handle, PRAVON_WINDOW_ENTRY)) : nullptr;
    if (!entry) {
        TTerminalUiPort::PrintError(QStringLiteral("Pravon kann sein Programmfenster nicht laden (%1): %2\n"
                                                   "Ohne Fenster arbeiten die Befehle, die \"Pravon --help\" zeigt.")
                                        .arg(QString::fromLocal8Bit(module.c_str()), QString::fromLocal8Bit(dlerror())));
        return ExitCode::Error;
    }
    return entry(argc, argv);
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
    return RunDesktop(argc, argv);
}
