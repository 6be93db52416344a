// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AccountProtection.h"

#include "app/Settings.h"
#include "core/PravonCore.h"
#include "core/UiPort.h"
#include "crypto/BurnString.h"
#include "storage/AccountFileFormat.h"
#include "storage/IniFile.h"
#include "storage/SafeReplaceFile.h"
#include "storage/SettingsBackup.h"

#include <QFile>
#include <QFileInfo>

namespace AccountProtection {

namespace {

// The protection choice is kept under this section and key of the settings file; StoredChoice
// reads it back and StoreChoice writes it.
const QString kSection = QStringLiteral("General");
const QString kKey = QStringLiteral("AccountProtection");

// Without a settings file nothing is stored. Otherwise the choice is written and the file is
// flushed at once rather than at exit, unless settings were imported in this run.
void StoreChoice(TPravonCore& core, int choice)
{
    if (!core.FSettingsFile)
        return;
    core.FSettingsFile->WriteInteger(kSection, kKey, choice);
    // A restored backup must not be overwritten before the next start.
    if (!core.FSettingsImported)
        FlushSettingsFile(core);
}

} // namespace

// Only kMasterPassword selects PortablePassword. Any other value, unknown ones included, gives
// PortablePlain for a portable installation and Normal otherwise. For example, ModeFor(0, true) is
// PortablePlain.
TAccountFileMode ModeFor(int choice, bool portable)
{
    if (choice == kMasterPassword)
        return TAccountFileMode::PortablePassword;
    return portable ? TAccountFileMode::PortablePlain : TAccountFileMode::Normal;
}

// A missing key reads as kBound through the default. So does any stored value other than
// kMasterPassword, such as 1.
int StoredChoice(const TIniFile& settings)
{
    return settings.ReadInteger(kSection, kKey, kBound) == kMasterPassword ? kMasterPassword : kBound;
}

// The live file's own security type wins over the setting. PortablePassword or BackupPassword mean
// kMasterPassword, and any other non-negative type means kBound. A missing or unloadable file, or
// a negative type, falls back to the stored choice, and to kBound without a settings file.
int CurrentChoice(const TPravonCore& core)
{
    if (core.FAccountFile) {
        TIniFile live(core.FAccountFile->Settings().LiveFile);
        if (QFile::exists(live.FileName()) && live.Load()) {
            const int type = AccountFileFormat::SecurityType(live);
            if (type >= 0)
                return type == AccountFileFormat::PortablePassword ||
                               type == AccountFileFormat::BackupPassword
                           ? kMasterPassword
                           : kBound;
        }
    }
    return core.FSettingsFile ? StoredChoice(*core.FSettingsFile) : kBound;
}

bool ChangeProtection(TPravonCore& core, int choice)
{
    // Only the two defined choices are accepted, and only with an account file.
    if (!core.FAccountFile || (choice != kBound && choice != kMasterPassword))
        return false;
    if (core.FSettingsImported) {
        core.Port().ShowWarning(SettingsBackup::ImportedWarningText());
        return false;
    }
    TAccountFile& file = *core.FAccountFile;
    const bool portable = core.Dirs.IsPortable;
    const TAccountFileMode mode = ModeFor(choice, portable);
    const QString live = file.Settings().LiveFile;
    // With no live file yet, or when switching to kBound while already bound, only the mode for
    // the next file and the stored choice change. Choosing kMasterPassword again with a live file
    // still converts.
    if (!QFile::exists(live) || (choice == kBound && CurrentChoice(core) == kBound)) {
        // Nothing to convert: the next file is made this way.
        file.SetMode(mode);
        StoreChoice(core, choice);
        return true;
    }

    const QString temporary = file.TemporaryFile();
    QFile::remove(temporary);
    // The target type: password protection for the master password, otherwise plain portable or
    // Protected, depending on the installation.
    const int type = choice == kMasterPassword
                         ? AccountFileFormat::PortablePassword
                         : (portable ? AccountFileFormat::PortablePlain : AccountFileFormat::Protected);
    QByteArray key;
    // The conversion writes the temporary file and returns the new key. On failure the temporary
    // file is removed and the key burnt, so the live file and the mode stay unchanged.
    if (!file.ConvertAccountFile(live, temporary, {}, {}, false, type, &key)) {
        QFile::remove(temporary);
        BurnString(key);
        return false;
    }
    // The non-empty size of the converted file is passed as the swap's condition.
    const qint64 size = QFileInfo(temporary).size();
    if (!SafeReplaceFile(live, temporary, file.SafetyFile(), size > 0, file.Settings().Replace)) {
        QFile::remove(temporary);
        BurnString(key);
        core.Port().ShowError(AccountFileFormat::SaveFailedText(temporary));
        return false;
    }
    // The new key and mode are adopted only after the live file was replaced, and the choice is
    // stored only then.
    file.AdoptMasterKey(key, mode);
    BurnString(key);
    StoreChoice(core, choice);
    core.Port().ShowInfo(choice == kMasterPassword
                             ? QStringLiteral("Die Kontodaten sind jetzt mit dem Masterpasswort geschützt.")
                             : QStringLiteral("Die Kontodaten sind jetzt an dieses Benutzerkonto gebunden."));
    return true;
}

} // namespace AccountProtection
