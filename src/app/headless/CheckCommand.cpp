#include "app/headless/HeadlessCommands.h"
#include "app/headless/TerminalUiPort.h"

namespace HeadlessCommands {

int Check(TPravonCore& core, TTerminalUiPort& port, const THeadlessArguments& args)
{
    (void)core;
    (void)port;
    (void)args;
    TTerminalUiPort::PrintError(
        QStringLiteral("Der Befehl \"check\" ist in dieser Version noch nicht verfügbar."));
    return ExitCode::Error;
}

} // namespace HeadlessCommands
