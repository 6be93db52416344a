#pragma once

#include <QString>
#include <QStringList>

// Exit codes of the headless mode.
namespace ExitCode {
constexpr int Ok = 0;
constexpr int Error = 1;
constexpr int Usage = 2;
constexpr int AlreadyRunning = 3;
constexpr int AccountFile = 4;
} // namespace ExitCode

enum class THeadlessCommand
{
    None,
    Check,
    Classify,
    Learn,
    AccountsList,
    AccountsAdd,
    AccountsRemove,
};

// A parsed headless command line.
struct THeadlessArguments
{
    THeadlessCommand command = THeadlessCommand::None;
    QString dataDir;
    bool passwordStdin = false;
    bool verbose = false;
    bool assumeYes = false;
    bool json = false;
    bool dryRun = false;
    bool demo = false;
    bool deleteSpam = false;
    QString account; // check --account; the name of accounts add/remove
    bool learnSpam = false;
    QStringList paths; // classify, learn

    // accounts add
    QString server;
    QString login;
    int port = 0;      // 0: 110, or 995 with TLS
    QString ssl;       // "keine", "tls", "starttls"
    QString auth;      // "user", "apop", "sasl"
    int interval = -1; // minutes; -1: the account default
    bool inactive = false;
};

namespace HeadlessArguments {

// Whether the command line (without the program name) names a headless command.
bool IsHeadless(const QStringList& args);
// False with a German error text; the caller ends with ExitCode::Usage.
bool Parse(const QStringList& args, THeadlessArguments* out, QString* error);
// The text of --help: the desktop program, every headless command, the exit codes.
QString UsageText();

} // namespace HeadlessArguments
