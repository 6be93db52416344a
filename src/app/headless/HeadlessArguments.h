// SPDX-License-Identifier: GPL-3.0-or-later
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
    BackupExport,
    BackupRestore,
};

// A parsed headless command line.
struct THeadlessArguments
{
    THeadlessCommand Command = THeadlessCommand::None;
    QString DataDir;
    bool PasswordStdin = false;
    bool Verbose = false;
    bool AssumeYes = false;
    bool Json = false;
    bool DryRun = false;
    bool Demo = false;
    bool DeleteSpam = false;
    QString Account; // check --account; the name of accounts add/remove
    bool LearnSpam = false;
    QStringList Paths; // classify, learn

    // accounts add
    QString Server;
    QString Login;
    int Port = 0;      // 0: 110, or 995 with TLS
    QString Ssl;       // "keine", "tls", "starttls"
    QString Auth;      // "user", "apop", "sasl"
    int Interval = -1; // minutes; -1: the account default
    bool Inactive = false;

    // backup export DIR / backup restore FILE (in Paths)
    QList<int> BackupItems; // the choices 0..6; empty: all
    bool Encrypt = false;
};

namespace HeadlessArguments {

// Whether the command line (without the program name) holds a word besides options: a headless command,
// or a word that Parse refuses as an unknown command.
bool IsHeadless(const QStringList& args);
// The first word is no command ("Pravon frobnicate"): the caller shows the usage.
bool IsUnknownCommand(const QStringList& args);
// False with a German error text; the caller ends with ExitCode::Usage.
bool Parse(const QStringList& args, THeadlessArguments* out, QString* error);
// The text of --help: the desktop program, every headless command, the exit codes.
QString UsageText();

} // namespace HeadlessArguments
