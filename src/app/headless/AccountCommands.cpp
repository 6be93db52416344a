// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AccountEditor.h"
#include "app/headless/HeadlessCommands.h"
#include "app/headless/JsonOutput.h"
#include "app/headless/SecretInput.h"
#include "app/headless/TerminalUiPort.h"
#include "core/PravonCore.h"
#include "crypto/BurnString.h"
#include "retrieval/Pop3Settings.h"
#include "storage/AccountFile.h"
#include "storage/IniFile.h"

#include <QFile>
#include <optional>

namespace {

// These are the same words that AddAccount accepts for --ssl. Any other type prints "keine".
QString SslWord(TSslType type)
{
    switch (type) {
    case TSslType::ImplicitTls:
        return QStringLiteral("tls");
    case TSslType::StartTls:
        return QStringLiteral("starttls");
    default:
        return QStringLiteral("keine");
    }
}

// Anything other than APOP or SASL prints "user", matching the --auth words.
QString AuthWord(TAuthType type)
{
    switch (type) {
    case TAuthType::Apop:
        return QStringLiteral("apop");
    case TAuthType::Sasl:
        return QStringLiteral("sasl");
    default:
        return QStringLiteral("user");
    }
}

// Saves every account; false when the account file reported an error.
bool SaveAll(TPravonCore& core, TTerminalUiPort& port)
{
    // Success is judged by the port's error count staying the same, since the result of
    // SaveAccounts is not used.
    const int errorsBefore = port.ErrorCount();
    if (core.AccountCount() == 0) {
        // No account left: the file goes, with the credentials it held.
        core.FAccountFile->SaveAccounts(-1, core.FAccounts);
        QFile::remove(core.FAccountFile->Settings().LiveFile);
    } else {
        core.FAccountFile->SaveAccounts(-1, core.FAccounts);
    }
    return port.ErrorCount() == errorsBefore;
}

} // namespace

namespace HeadlessCommands {

// The exact name is tried first, then a case-insensitive match. The result is a 1-based number, or
// 0. With accounts "Work" and "work", "work" finds the second account and "WORK" finds the first.
int FindAccountByName(const TPravonCore& core, const QString& name)
{
    for (int n = 1; n <= core.AccountCount(); ++n) {
        if (core.AccountByNumber(n)->AccountName == name)
            return n;
    }
    for (int n = 1; n <= core.AccountCount(); ++n) {
        if (core.AccountByNumber(n)->AccountName.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    }
    return 0;
}

int ListAccounts(TPravonCore& core, TTerminalUiPort& /*port*/, const THeadlessArguments& args)
{
    std::optional<TJsonArrayOutput> json;
    if (args.Json)
        json.emplace();
    QString text;
    for (int n = 1; n <= core.AccountCount(); ++n) {
        const TAccount& a = *core.AccountByNumber(n);
        // JSON gives one object per account; text gives one tab-separated line per account.
        if (args.Json) {
            TJsonFields o;
            o.AddString("name", a.AccountName);
            o.AddString("server", a.Pop3Server);
            // The port the check connects to ("Auto" or empty: 995 for implicit TLS, else 110), and the
            // stored setting as typed.
            o.AddNumber("port", ResolvePop3Port(a.Pop3Port, a.SSLType));
            o.AddString("port_setting", a.Pop3Port);
            o.AddNumber("ssl_type", static_cast<int>(a.SSLType));
            o.AddNumber("auth_type", static_cast<int>(a.AuthType));
            o.AddString("login", a.Login);
            o.AddNumber("interval", a.Interval);
            o.AddBool("active", a.Enabled);
            json->Add(o);
        } else {
            // The text line shows the port setting as stored, so "Auto" or an empty value appears
            // as is, unlike the resolved "port" in JSON. The interval and the active flag are
            // filled by the two later arg calls.
            text += QStringLiteral("%1\t%2:%3\t%4\t%5\t%6\t%7 min\t%8\n")
                        .arg(a.AccountName, a.Pop3Server, a.Pop3Port, SslWord(a.SSLType),
                             AuthWord(a.AuthType), a.Login)
                        .arg(a.Interval)
                        .arg(a.Enabled ? QStringLiteral("aktiv") : QStringLiteral("inaktiv"));
        }
    }
    if (json)
        json->Finish();
    else
        PrintOut(text);
    return ExitCode::Ok;
}

int AddAccount(TPravonCore& core, TTerminalUiPort& port, const THeadlessArguments& args)
{
    // These values are stored as lines of the account file: a line break would forge further lines.
    for (const QString* value : {&args.Account, &args.Login, &args.Server}) {
        // The check runs before any password is read, so bad input ends with the usage exit code
        // and nothing is added.
        if (!TIniFile::IsWritableText(*value)) {
            TTerminalUiPort::PrintError(QStringLiteral(
                "Name, Benutzername und Server eines Kontos dürfen keinen Zeilenumbruch und kein Nullzeichen "
                "enthalten."));
            return ExitCode::Usage;
        }
    }
    // Because FindAccountByName also matches without case, names that differ only in case count as
    // duplicates.
    if (FindAccountByName(core, args.Account) > 0) {
        TTerminalUiPort::PrintError(
            QStringLiteral("Ein Konto mit dem Namen %1 gibt es bereits.").arg(args.Account));
        return ExitCode::Error;
    }
    QString password;
    const QString prompt = QStringLiteral("Passwort für %1").arg(args.Account);
    const bool read = args.PasswordStdin ? SecretInput::ReadStdinLine(&password)
                                         : SecretInput::ReadFromTerminal(prompt, &password);
    // A failed read returns before the account is created, so core keeps no half-filled account.
    if (!read) {
        TTerminalUiPort::PrintError(QStringLiteral(
            "Kein Passwort gelesen: es wird auf dem Terminal eingegeben oder mit --password-stdin als Zeile "
            "der Standardeingabe übergeben."));
        return ExitCode::Error;
    }

    TAccount& account = core.AddAccount();
    account.AccountName = args.Account;
    account.Pop3Server = args.Server;
    account.Login = args.Login;
    account.Password = password;
    // The local copy is wiped once it sits in the account.
    BurnString(password);
    // An unknown or empty --ssl means no TLS. An unknown --auth means user and password.
    account.SSLType = args.Ssl == QLatin1String("tls")        ? TSslType::ImplicitTls
                      : args.Ssl == QLatin1String("starttls") ? TSslType::StartTls
                                                              : TSslType::None;
    account.AuthType = args.Auth == QLatin1String("apop")   ? TAuthType::Apop
                       : args.Auth == QLatin1String("sasl") ? TAuthType::Sasl
                                                            : TAuthType::UserPass;
    // Without --port, implicit TLS gets 995 and anything else gets 110. For example, --ssl
    // starttls alone gives 110. The stored setting is always a number, never "Auto".
    const int pop3Port = args.Port > 0 ? args.Port : (account.SSLType == TSslType::ImplicitTls ? 995 : 110);
    account.Pop3Port = QString::number(pop3Port);
    // A negative interval keeps the interval the new account already has.
    if (args.Interval >= 0)
        account.Interval = args.Interval;
    account.Color = QStringLiteral("clRed");
    account.Enabled = !args.Inactive;
    const bool saved = SaveAll(core, port);
    // The password is wiped from memory whether or not the save succeeded.
    BurnString(account.Password);
    if (!saved)
        return ExitCode::Error;
    PrintOut(QStringLiteral("Konto %1 angelegt.\n").arg(args.Account));
    return ExitCode::Ok;
}

int RemoveAccount(TPravonCore& core, TTerminalUiPort& port, const THeadlessArguments& args)
{
    const int number = FindAccountByName(core, args.Account);
    if (number == 0) {
        TTerminalUiPort::PrintError(QStringLiteral("Es gibt kein Konto mit dem Namen %1.").arg(args.Account));
        return ExitCode::Error;
    }
    // The name is copied first: after DeleteAccount the number refers to another account, or to
    // none.
    const QString name = core.AccountByNumber(number)->AccountName;
    // The same removal as the accounts page: the settings section goes, the rest is saved without a gap.
    const int errorsBefore = port.ErrorCount();
    // A new error on the port counts as failure even when DeleteAccount returns true.
    if (!DeleteAccount(core, number, true) || port.ErrorCount() != errorsBefore)
        return ExitCode::Error;
    PrintOut(QStringLiteral("Konto %1 entfernt.\n").arg(name));
    return ExitCode::Ok;
}

} // namespace HeadlessCommands
