// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/UserProtection.h"
#include "storage/FixedKeys.h"
#include "storage/SafeReplaceFile.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TAccount;
class TIniFile;
class TUiPort;
class THVPasswordGenerator;

// How the running program keeps a new live account file.
enum class TAccountFileMode
{
    Normal,
    PortablePlain,
    PortablePassword
};

// Why start-up could not load the accounts; the program then ends.
namespace AccountFileFailure {
constexpr int None = 0, PasswordCancelled = 8, WrongPassword = 10, KeysIncomplete = 11, Unreadable = 12;
}

struct TAccountFileSettings
{
    QString LiveFile; // ".../HVPravon3/Pravon.acc"; ".tcc" and ".dmy" lie beside it
    TAccountFileMode Mode = TAccountFileMode::Normal;
    TFixedKeys Keys;
    TUserProtectionContext Protection = TUserProtectionContext::Current();
    TSafeReplaceOptions Replace; // tests inject a failing copy here
};

// The live account file and the current master key: loads and saves the accounts and converts account
// files between security types. Passwords are never kept; the master key is wiped on destruction.
class TAccountFile
{
public:
    using TAccountList = std::vector<std::unique_ptr<TAccount>>;

    TAccountFile(TUiPort& port, THVPasswordGenerator& generator, TAccountFileSettings settings);
    ~TAccountFile();
    TAccountFile(const TAccountFile&) = delete;
    TAccountFile& operator=(const TAccountFile&) = delete;

    // -1: replaces the list with every account of the live file (asks for the master password when the
    // file has one) and returns whether at least one was loaded; FailureCode() tells why start-up must end.
    // n: reads account n again; false when its section is missing.
    bool LoadAccounts(int index, TAccountList& accounts);
    // -1: every account in list order; n: account n only. A new file gets fresh key information.
    void SaveAccounts(int index, const TAccountList& accounts);
    // Writes the accounts of source into target under a new key of targetType; true when written. The new
    // master key goes to newMasterKey when asked for (the caller wipes it).
    bool ConvertAccountFile(const QString& source, const QString& target, QByteArray oldPassword,
                            QByteArray newPassword, bool overwrite, int targetType,
                            QByteArray* newMasterKey = nullptr);
    // A converted file has become the live one: later saves use its master key, and a new file is made in
    // this mode.
    void AdoptMasterKey(const QByteArray& key, TAccountFileMode mode);
    // How a new live file is protected.
    void SetMode(TAccountFileMode mode) { FSettings.Mode = mode; }
    // A restored backup replaced the live file under another master key: from now on saving shows
    // warning and writes nothing.
    void RefuseSaving(const QString& warning) { FRefusal = warning; }
    bool SavingRefused() const { return !FRefusal.isEmpty(); }

    int FailureCode() const { return FFailureCode; }
    bool HasMasterKey() const { return !FMasterKey.isEmpty(); }
    QString TemporaryFile() const;
    QString SafetyFile() const;
    const TAccountFileSettings& Settings() const { return FSettings; }

    // The account editor adds a tab per loaded account and rebuilds its check menu.
    std::function<void()> accountsChanged;

private:
    // Writes "Security" for a new file of type; the master key it chose goes to masterKey.
    bool CreateKeyInformation(TIniFile& ini, int type, QByteArray password, QByteArray* masterKey,
                              QString* error);
    // The master key of a file of type 2 or 4 with this password; false when the password is wrong, or
    // with an error text when the file is damaged.
    bool UnlockWithPassword(const TIniFile& ini, QByteArray password, QByteArray* masterKey,
                            QString* error) const;
    void ShowError(const QString& text) const;
    bool Fail(int code, const QString& text);
    void Changed() const;

    TUiPort& FPort;
    THVPasswordGenerator& FGenerator;
    TAccountFileSettings FSettings;
    QByteArray FMasterKey;
    bool FLiveIsOldFormat = false;
    int FFailureCode = AccountFileFailure::None;
    QString FRefusal;
};
