// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/AccountFile.h"

#include "core/UiPort.h"
#include "crypto/Base64.h"
#include "crypto/BurnString.h"
#include "crypto/KeyDerivation.h"
#include "crypto/PasswordPrompt.h"
#include "crypto/StringCipher.h"
#include "crypto/THVPasswordGenerator.h"
#include "model/TAccount.h"
#include "storage/AccountFileFormat.h"
#include "storage/IniFile.h"

#include <QFile>
#include <QFileInfo>

using namespace AccountFileFormat;

namespace {

// HasPasswordKeys needs all three of these Security keys; salt and checksum are written only for
// password types.
const QString kEncryptedMaster = QStringLiteral("EncryptedMaster");
const QString kSalt = QStringLiteral("Salt");
const QString kChecksum = QStringLiteral("Checksum");

// Only the last suffix is replaced: "/x/Pravon.acc" becomes "/x/Pravon.tcc". A bare file name gets
// "./" in front, because QFileInfo::path returns ".".
QString WithExtension(const QString& path, const QString& extension)
{
    const QFileInfo info(path);
    return info.path() + u'/' + info.completeBaseName() + extension;
}

// Normal, and any value not listed, maps to Protected, the type tied to the current user.
int TypeForMode(TAccountFileMode mode)
{
    switch (mode) {
    case TAccountFileMode::PortablePlain:
        return PortablePlain;
    case TAccountFileMode::PortablePassword:
        return PortablePassword;
    case TAccountFileMode::Normal:
        break;
    }
    return Protected;
}

bool HasPasswordKeys(const TIniFile& ini)
{
    return ini.ValueExists(SecuritySection(), kEncryptedMaster) &&
           ini.ValueExists(SecuritySection(), kSalt) && ini.ValueExists(SecuritySection(), kChecksum);
}

// A live file the program wrote always ends with a line break and holds "Base" "NumAccounts"; an empty,
// cut or foreign file must not read as "no accounts", or the next save would replace it.
bool LooksWhole(const QString& path, const TIniFile& ini)
{
    // A file that does not exist counts as whole, because saving it replaces nothing. Only a file
    // that exists but cannot be opened fails here.
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.read(TIniFile::kMaxFileSize + 1);
    if (content.trimmed().isEmpty() || !content.endsWith('\n'))
        return false;
    bool ok = false;
    // The count comes from the already loaded ini, not from the bytes read above. A missing,
    // non-numeric or negative NumAccounts marks the file as damaged.
    const int count = ini.ReadString(BaseSection(), NumAccountsKey()).toInt(&ok);
    return ok && count >= 0;
}

// Joins two message texts with an HTML paragraph break. An empty first text gives the second
// alone, so callers can pass an unset error.
QString Joined(const QString& first, const QString& second)
{
    return first.isEmpty() ? second : first + QStringLiteral("<br><br>") + second;
}

} // namespace

TAccountFile::TAccountFile(TUiPort& port, THVPasswordGenerator& generator, TAccountFileSettings settings)
    : FPort(port), FGenerator(generator), FSettings(std::move(settings))
{
}

// The master key is overwritten before the object goes away.
TAccountFile::~TAccountFile()
{
    BurnString(FMasterKey);
}

QString TAccountFile::TemporaryFile() const
{
    return WithExtension(FSettings.LiveFile, QStringLiteral(".tcc"));
}

QString TAccountFile::SafetyFile() const
{
    return WithExtension(FSettings.LiveFile, QStringLiteral(".dmy"));
}

void TAccountFile::ShowError(const QString& text) const
{
    if (!text.isEmpty())
        FPort.ShowError(text);
}

// Callers write "return Fail(...)", so the failure code, the message and the wiped key always come
// together. An empty text records the code without any dialog, as for a cancelled password.
bool TAccountFile::Fail(int code, const QString& text)
{
    ShowError(text);
    FFailureCode = code;
    BurnString(FMasterKey);
    return false;
}

void TAccountFile::Changed() const
{
    if (accountsChanged)
        accountsChanged();
}

// The password is taken by value, so the copy burned here is this function's own. A wrong password
// makes the checksum fail to decrypt or to verify. error stays empty in that case, which
// LoadAccounts and ConvertAccountFile use to tell a retry from a damaged file.
bool TAccountFile::UnlockWithPassword(const TIniFile& ini, QByteArray password, QByteArray* masterKey,
                                      QString* error) const
{
    QByteArray salt;
    DecodeBase64(ini.ReadString(SecuritySection(), kSalt), &salt);
    QByteArray key = DeriveKey(password, salt, KeyDerivation::kPasswordIterations, KeyDerivation::kKeyLength);
    BurnString(password);
    QByteArray check;
    bool right =
        DecryptString(ini.ReadString(SecuritySection(), kChecksum), key, &check) && VerifyCheck(key, check);
    BurnString(check);
    // The checksum matched, so the password is right: a master key that does not decrypt means the
    // file is damaged, and it gets a text when the cipher gave none.
    if (right && !DecryptString(ini.ReadString(SecuritySection(), kEncryptedMaster), key, masterKey, error)) {
        right = false;
        if (error && error->isEmpty())
            *error = QStringLiteral("Stream read error");
    }
    // A master key that decrypts to nothing is treated as damage as well, since every value
    // encrypted with it would be unreadable.
    if (right && masterKey->isEmpty()) {
        right = false;
        if (error)
            *error = QStringLiteral("Stream read error");
    }
    BurnString(key);
    return right;
}

// masterKey is burned first, so it holds nothing stale on any failure. The Security section is
// erased before writing, so keys of an earlier type cannot remain beside the new ones.
bool TAccountFile::CreateKeyInformation(TIniFile& ini, int type, QByteArray password, QByteArray* masterKey,
                                        QString* error)
{
    BurnString(*masterKey);
    // Types outside Protected..BackupPassword are rejected without touching the ini.
    if (type < Protected || type > BackupPassword) {
        BurnString(password);
        return false;
    }
    ini.EraseSection(SecuritySection());
    ini.WriteInteger(SecuritySection(), QStringLiteral("Version"), kVersion);
    ini.WriteInteger(SecuritySection(), QStringLiteral("Type"), type);
    switch (type) {
    case Protected: {
        // Only the user-protected blob of the random master key is stored. If protection yields
        // nothing, the key is burned and no Security keys beyond Version and Type are written.
        QByteArray key = FGenerator.GenerateMasterKey();
        const QString blob = ProtectForUser(key, FSettings.Protection, error);
        if (blob.isEmpty()) {
            BurnString(key);
            return false;
        }
        ini.WriteString(SecuritySection(), kEncryptedMaster, blob);
        *masterKey = key;
        return true;
    }
    case PortablePlain:
    case BackupPlain:
        // Plain types use the portable key itself as master key, so the file stores no secret;
        // without that key no file of this type can be made.
        if (FSettings.Keys.PortableKey.isEmpty()) {
            if (error)
                *error = MissingPortableKeyText();
            return false;
        }
        *masterKey = FSettings.Keys.PortableKey;
        return true;
    default:
        break;
    }
    // The remaining types in range, among them PortablePassword and BackupPassword, need a
    // password. It is asked for only when none was passed, and the second check also refuses an
    // empty answer from the prompt.
    if (password.isEmpty() && !PasswordPrompt::PromptNewPassword(FPort, &password))
        return false;
    if (password.isEmpty())
        return false;
    // The derivation salt is stored in Base64, while the master key and the check are stored only
    // encrypted under the password key. The password and derived keys are burned before returning.
    const QByteArray salt = FGenerator.GenerateSalt();
    const QByteArray checkSalt = FGenerator.GenerateSalt();
    QByteArray key = FGenerator.GenerateMasterKey();
    QByteArray passwordKey =
        DeriveKey(password, salt, KeyDerivation::kPasswordIterations, KeyDerivation::kKeyLength);
    BurnString(password);
    QByteArray check = MakeCheck(passwordKey, checkSalt);
    ini.WriteString(SecuritySection(), kEncryptedMaster, EncryptString(key, passwordKey));
    ini.WriteString(SecuritySection(), kSalt, EncodeBase64(salt));
    ini.WriteString(SecuritySection(), kChecksum, EncryptString(check, passwordKey));
    BurnString(check);
    BurnString(passwordKey);
    *masterKey = key;
    return true;
}

bool TAccountFile::LoadAccounts(int index, TAccountList& accounts)
{
    const QString live = FSettings.LiveFile;
    TIniFile ini(live);
    QString error;
    // Reloading a single account uses the master key of the last full load and leaves FFailureCode
    // as it was. Index 0, or one past the list, gives a null account and false, but Changed still
    // runs.
    if (index >= 0) {
        TAccount* account = index >= 1 && index <= static_cast<int>(accounts.size())
                                ? accounts[static_cast<size_t>(index - 1)].get()
                                : nullptr;
        const bool read = account && ini.Load() &&
                          ReadAccountSection(ini, index, !ini.SectionExists(SecuritySection()), FMasterKey,
                                             FSettings.Keys.LegacyKey, *account);
        Changed();
        return read;
    }

    // A full load starts from a clean state: no failure code, no key, not old format.
    FFailureCode = AccountFileFailure::None;
    BurnString(FMasterKey);
    FLiveIsOldFormat = false;
    if (!ini.Load(&error))
        return Fail(AccountFileFailure::Unreadable, Joined(error, InvalidFileText(live)));
    // The announced count is read before the key checks; the loop below lowers it as sections turn
    // out missing.
    int count = ini.ReadInteger(BaseSection(), NumAccountsKey(), 0);
    const bool oldFormat = !ini.SectionExists(SecuritySection());
    if (oldFormat) {
        // A file without a Security section is read in the old format. FLiveIsOldFormat is set
        // only when the file really exists, since a missing file has no sections at all.
        FLiveIsOldFormat = QFile::exists(live);
    } else {
        if (!HasCurrentVersion(ini))
            return Fail(AccountFileFailure::Unreadable, InvalidFileText(live));
        switch (SecurityType(ini)) {
        case Protected:
            if (!UnprotectForUser(ini.ReadString(SecuritySection(), kEncryptedMaster), FSettings.Protection,
                                  &FMasterKey, &error))
                return Fail(AccountFileFailure::Unreadable, Joined(error, InvalidFileText(live)));
            break;
        case PortablePlain:
        case BackupPlain:
            if (FSettings.Keys.PortableKey.isEmpty())
                return Fail(AccountFileFailure::Unreadable,
                            Joined(MissingPortableKeyText(), InvalidFileText(live)));
            FMasterKey = FSettings.Keys.PortableKey;
            break;
        case PortablePassword:
        case BackupPassword: {
            if (!HasPasswordKeys(ini))
                return Fail(AccountFileFailure::KeysIncomplete, IncompleteKeysText(live));
            bool unlocked = false;
            // There are at most three prompts. A cancel ends start-up silently with
            // PasswordCancelled, and a damage error ends it at once instead of asking again. Three
            // wrong passwords give WrongPassword.
            for (int attempt = 1; attempt <= 3 && !unlocked; ++attempt) {
                QByteArray password;
                if (!PasswordPrompt::PromptPassword(FPort, PasswordPrompt::AttemptHint(attempt), &password))
                    return Fail(AccountFileFailure::PasswordCancelled, {});
                unlocked = UnlockWithPassword(ini, password, &FMasterKey, &error);
                if (!error.isEmpty())
                    return Fail(AccountFileFailure::Unreadable, Joined(error, InvalidFileText(live)));
            }
            if (!unlocked)
                return Fail(AccountFileFailure::WrongPassword, WrongPasswordThreeTimesText());
            break;
        }
        default:
            return Fail(AccountFileFailure::Unreadable, InvalidFileText(live));
        }
    }

    // After the key checks, whose own messages say more.
    if (!LooksWhole(live, ini))
        return Fail(AccountFileFailure::Unreadable, InvalidFileText(live));
    // The caller's list is cleared only here, so every Fail above leaves it unchanged.
    accounts.clear();
    // i advances only on success. With count 3 and Account_2 missing, i=2 fails twice while count
    // drops to 2 and then 1, and the loop ends with one account. At the end count always equals
    // the number of accounts loaded.
    for (int i = 1; i <= count;) {
        auto account = std::make_unique<TAccount>();
        if (!ReadAccountSection(ini, i, oldFormat, FMasterKey, FSettings.Keys.LegacyKey, *account)) {
            --count; // the first missing section ends the list
            continue;
        }
        accounts.push_back(std::move(account));
        // The hook gets each account right after it is appended, with its section number.
        if (FPort.Hooks.accountLoaded)
            FPort.Hooks.accountLoaded(i, *accounts.back());
        ++i;
    }
    // The count is read again from the file, because the local count has dropped to zero. A file
    // that announced accounts but yielded none is reported as damaged, not as empty.
    if (QFile::exists(live) && accounts.empty() && ini.ReadInteger(BaseSection(), NumAccountsKey(), 0) > 0)
        return Fail(AccountFileFailure::Unreadable, InvalidFileText(live)); // accounts announced, none there
    Changed();
    // This is false for an empty or missing file, which is not a failure: FFailureCode stays None.
    return count > 0;
}

// An existing live file is never written in place. Its copy, the ".tcc" file, is edited and then
// swapped in through SafeReplaceFile, while a missing live file is written directly.
void TAccountFile::SaveAccounts(int index, const TAccountList& accounts)
{
    if (SavingRefused()) {
        FPort.ShowWarning(FRefusal);
        return;
    }
    const QString live = FSettings.LiveFile;
    const QString temporary = TemporaryFile();
    const bool onCopy = QFile::exists(live);
    const int count = static_cast<int>(accounts.size());
    TIniFile ini(onCopy ? temporary : live);
    ini.SetPrivate(true);
    QString error;

    if (onCopy) {
        // A leftover temporary file is removed first, because QFile::copy does not overwrite an
        // existing target.
        QFile::remove(temporary);
        if (!QFile::copy(live, temporary) || !ini.Load(&error)) {
            QFile::remove(temporary);
            ShowError(SaveFailedText(temporary));
            return;
        }
    }
    if (!onCopy || !ini.SectionExists(SecuritySection())) {
        // A new file, or a file of the previous version that did not pass through the migration: fresh key
        // information, and every account written again so no value stays in the old encoding.
        QByteArray key;
        // Fresh key information replaces the old key for good. index is forced to -1 so that every
        // account is encrypted again under the new key.
        if (!CreateKeyInformation(ini, TypeForMode(FSettings.Mode), {}, &key, &error)) {
            QFile::remove(temporary);
            ShowError(error);
            return;
        }
        BurnString(FMasterKey);
        FMasterKey = key;
        BurnString(key);
        FLiveIsOldFormat = false;
        index = -1;
    } else if (FMasterKey.isEmpty()) {
        // Without the key of this file its values would become unreadable.
        QFile::remove(temporary);
        ShowError(SaveFailedText(temporary));
        return;
    }

    // With an index, only that section is rewritten. An index beyond the list writes no account
    // but still stores the count.
    for (int n = 1; n <= count; ++n) {
        if (index != -1 && n != index)
            continue;
        WriteAccountSection(ini, n, *accounts[static_cast<size_t>(n - 1)], FMasterKey);
        ini.WriteInteger(BaseSection(), NumAccountsKey(), count);
    }
    ini.WriteInteger(BaseSection(), NumAccountsKey(), count);
    // Sections beyond the count are dropped: shrinking from 5 accounts to 4 erases Account_5.
    RemoveStaleSections(ini, count);
    const bool saved = ini.Save(&error);
    Changed();

    // A failed save leaves the live file untouched; only the temporary copy is removed.
    if (!saved) {
        // The live file stays as it was.
        if (onCopy)
            QFile::remove(temporary);
        ShowError(error);
        return;
    }
    // Without a copy, the ini was saved straight to the live path and nothing is left to swap.
    if (!onCopy)
        return;
    const qint64 size = QFileInfo(temporary).size();
    // The condition passed is true when the temporary file has content, or when no accounts were
    // written.
    if (!SafeReplaceFile(live, temporary, SafetyFile(), size > 0 || count == 0, FSettings.Replace))
        ShowError(SaveFailedText(temporary));
}

// Building a new QByteArray from the data gives FMasterKey its own buffer, so the caller may burn
// its key afterwards.
void TAccountFile::AdoptMasterKey(const QByteArray& key, TAccountFileMode mode)
{
    BurnString(FMasterKey);
    FMasterKey = QByteArray(key.constData(), key.size());
    FSettings.Mode = mode;
    FLiveIsOldFormat = false;
}

bool TAccountFile::ConvertAccountFile(const QString& source, const QString& target, QByteArray oldPassword,
                                      QByteArray newPassword, bool overwrite, int targetType,
                                      QByteArray* newMasterKey)
{
    // Both passwords are burned on every return, whichever branch ends the conversion.
    struct TBurner
    {
        QByteArray& a;
        QByteArray& b;
        ~TBurner()
        {
            BurnString(a);
            BurnString(b);
        }
    } burner{oldPassword, newPassword};

    if (!QFile::exists(source))
        return false;
    // Only when overwriting is not allowed is the user asked; after a Yes the target is removed
    // and written from scratch. With overwrite set, the target is loaded below and gets new key
    // information on top.
    if (!overwrite && QFile::exists(target)) {
        if (FPort.AskWarning(OverwriteTargetText()) != TDialogResult::Yes)
            return false;
        QFile::remove(target);
    }
    TIniFile sourceIni(source);
    QString error;
    if (!sourceIni.Load(&error)) {
        ShowError(Joined(error, InvalidSourceFileText(source)));
        return false;
    }
    const int n = sourceIni.ReadInteger(BaseSection(), NumAccountsKey(), 0);
    // A file without the current version gets -1 and is read in the old format below.
    const int sourceType = HasCurrentVersion(sourceIni) ? SecurityType(sourceIni) : -1;
    if (targetType < Protected || targetType > BackupPassword)
        return false;

    QByteArray sourceKey;
    struct TKeyBurner
    {
        QByteArray& key;
        ~TKeyBurner() { BurnString(key); }
    } sourceKeyBurner{sourceKey};
    switch (sourceType) {
    case -1:
        break;
    case Protected:
        if (!UnprotectForUser(sourceIni.ReadString(SecuritySection(), kEncryptedMaster), FSettings.Protection,
                              &sourceKey, &error)) {
            ShowError(Joined(error, InvalidSourceFileText(source)));
            return false;
        }
        break;
    case PortablePlain:
    case BackupPlain:
        if (FSettings.Keys.PortableKey.isEmpty()) {
            ShowError(Joined(MissingPortableKeyText(), InvalidSourceFileText(source)));
            return false;
        }
        sourceKey = FSettings.Keys.PortableKey;
        break;
    case PortablePassword:
    case BackupPassword:
        if (!HasPasswordKeys(sourceIni)) {
            ShowError(IncompleteKeysText(source));
            return false;
        }
        // The old password is asked for only when the caller passed none.
        if (oldPassword.isEmpty() &&
            !PasswordPrompt::PromptPassword(FPort, PasswordPrompt::OldPasswordHint(), &oldPassword))
            return false;
        if (!UnlockWithPassword(sourceIni, oldPassword, &sourceKey, &error)) {
            // An empty error means the password was wrong; any text means the source file is
            // damaged.
            ShowError(error.isEmpty() ? WrongConversionPasswordText()
                                      : Joined(error, InvalidSourceFileText(source)));
            return false;
        }
        break;
    default:
        ShowError(InvalidSourceFileText(source));
        return false;
    }

    if (targetType == Protected && sourceType == Protected) {
        // No caller needs this; the file is handed on as it is.
        QFile::remove(target);
        QFile::copy(source, target);
        return false;
    }

    TIniFile targetIni(target);
    targetIni.SetPrivate(true);
    if (overwrite && !targetIni.Load(&error)) {
        ShowError(error);
        return false;
    }
    QByteArray targetKey;
    TKeyBurner targetKeyBurner{targetKey};
    if (!CreateKeyInformation(targetIni, targetType, newPassword, &targetKey, &error)) {
        ShowError(error);
        return false;
    }
    // Target sections are numbered without gaps: if the source has Account_1 and Account_3 with
    // n=3, the target gets Account_1 and Account_2 and a count of 2.
    int written = 0;
    for (int i = 1; i <= n; ++i) {
        TAccount account;
        if (!ReadAccountSection(sourceIni, i, sourceType == -1, sourceKey, FSettings.Keys.LegacyKey, account))
            continue;
        WriteAccountSection(targetIni, ++written, account, targetKey);
        // The decrypted login and password of each copied account are wiped before the next one is
        // read.
        BurnString(account.Login);
        BurnString(account.Password);
        targetIni.WriteInteger(BaseSection(), NumAccountsKey(), written);
    }
    targetIni.WriteInteger(BaseSection(), NumAccountsKey(), written);
    RemoveStaleSections(targetIni, written);
    if (!targetIni.Save(&error)) {
        ShowError(error);
        return false;
    }
    // The caller gets its own copy, because targetKeyBurner wipes targetKey on return.
    if (newMasterKey)
        *newMasterKey = QByteArray(targetKey.constData(), targetKey.size());
    return true;
}
