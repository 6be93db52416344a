// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo/DemoSetup.h"

#include "classify/SenderList.h"
#include "core/QuietUiPort.h"
#include "crypto/THVPasswordGenerator.h"
#include "model/TAccount.h"
#include "platform/Directories.h"
#include "storage/AccountFile.h"
#include "storage/IniFile.h"

#include <QDir>
#include <QFile>

namespace {

// The account file reports through a user interface; here its errors are only collected, and it must
// never ask anything (a protected file needs no password).
class TCollectingUiPort final : public TQuietUiPort
{
public:
    // Holds every dialog message, joined by spaces, for WriteAccountFile to report.
    QString Errors;

    // Every dialog is answered with Cancel, so the account file never waits on a person; only its
    // message is kept.
    TDialogAnswer ShowDialog(const TDialogRequest& request) override
    {
        Errors += (Errors.isEmpty() ? QString() : QStringLiteral(" ")) + request.Message;
        TDialogAnswer answer;
        answer.Result = TDialogResult::Cancel;
        return answer;
    }
};

bool WriteAccountFile(const QString& dir, quint16 port, const QString& password,
                      const TUserProtectionContext& protection, QString* error)
{
    TCollectingUiPort ui;
    THVPasswordGenerator generator;
    TAccountFileSettings settings;
    // FolderWithSlash makes dir end in a separator, so plain concatenation gives the file path.
    settings.LiveFile = dir + QStringLiteral("Pravon.acc");
    settings.Mode = TAccountFileMode::Normal;
    settings.Protection = protection;
    TAccountFile file(ui, generator, settings);

    TAccountFile::TAccountList accounts;
    auto account = std::make_unique<TAccount>();
    account->AccountName = DemoAccount::Name();
    account->Pop3Server = DemoAccount::Server();
    account->Pop3Port = QString::number(port);
    account->SSLType = TSslType::None;
    account->AuthType = TAuthType::UserPass;
    account->Login = DemoAccount::Login();
    account->Password = password;
    account->Interval = 0;
    account->Enabled = true;
    accounts.push_back(std::move(account));
    file.SaveAccounts(-1, accounts);
    // Once the accounts are saved, the account object's password text is overwritten with zeros.
    accounts.front()->Password.fill(u'\0');
    // Success needs both no reported dialog and the file on disk. A reported message is used as
    // the error in place of the generic text.
    if (!ui.Errors.isEmpty() || !QFile::exists(settings.LiveFile)) {
        *error = ui.Errors.isEmpty() ? QStringLiteral("Das Demo-Konto konnte nicht gespeichert werden.")
                                     : ui.Errors;
        return false;
    }
    return true;
}

} // namespace

bool PrepareDemoDataDirectory(const QString& dataDir, quint16 port, const QString& password, QString* error,
                              const QString& programName, const TUserProtectionContext& protection)
{
    const QString dir = FolderWithSlash(dataDir);
    // The folder is created first, so missing write rights are reported even when the demo server
    // is not running.
    if (!QDir().mkpath(dir)) {
        *error =
            QStringLiteral("Beenden Sie bitte die Anwendung. Sie benötigen Schreibrechte im Verzeichnis: ") +
            dir;
        return false;
    }
    // Port 0 or an empty password means the demo server was not started.
    if (port == 0 || password.isEmpty()) {
        *error = QStringLiteral("Das Demo-Postfach läuft nicht.");
        return false;
    }
    // Never mixes the demo into a user's real data.
    if (QFile::exists(dir + QStringLiteral("Pravon.acc"))) {
        *error =
            QStringLiteral("Im Ordner %1 liegen schon Konten; das Demo-Postfach braucht einen leeren Ordner.")
                .arg(dir);
        return false;
    }
    // The account file, then the friend list, then the settings are written; the first step that
    // fails returns with its error.
    if (!WriteAccountFile(dir, port, password, protection, error))
        return false;

    // The demo's friend addresses go into a new list, which SaveToFile writes under three file
    // names in the folder.
    TSenderList friends;
    for (const QString& address : DemoAccount::FriendAddresses())
        friends.Add(address);
    if (!friends.SaveToFile(dir + QStringLiteral("Pravon.wlf"), dir + QStringLiteral("Pravon.twf"),
                            dir + QStringLiteral("Pravon.dwf"), error))
        return false;

    // The settings are collected here and written to disk only by Save, whose result is the
    // function's.
    TIniFile settings(dir + programName + QStringLiteral(".ini"));
    settings.WriteBool(QStringLiteral("Options"), QStringLiteral("CheckOnline"), false);
    // Level 3: rules, content filter and friend/foe list; levels 4 and up would switch the DNS blocklists on.
    settings.WriteInteger(QStringLiteral("Options"), QStringLiteral("FilterLevel"), 3);
    settings.WriteBool(QStringLiteral("Blacklisted"), QStringLiteral("Activated"), false);
    settings.WriteBool(QStringLiteral("Options"), QStringLiteral("CheckOnProgramStart"), true);
    // The demo stays on this machine: no signature download.
    settings.WriteBool(QStringLiteral("Options"), QStringLiteral("CheckVirus"), false);
    return settings.Save(error);
}
