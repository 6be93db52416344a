// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/AccountFile.h"
#include "storage/AccountFileFormat.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

class TPravonCore;
class TUiPort;

// The settings backup: seven kinds of data in one ZIP archive (".pvbck") whose comment lists them as
// "0_1_...". Accounts travel converted to backup type 3 or 4; with a password every entry is WinZip
// AES-256, so 7-Zip and bsdtar open the archive too. Restoring takes only the known entry names, reads
// and checks every chosen entry before the first file is replaced, and replaces each file in one rename.
namespace SettingsBackup {

constexpr int kChoiceCount = 7;
constexpr int kSettingsChoice = 0;
constexpr int kAccountsChoice = 6;
// A larger entry is no backup of ours; nothing is read past it.
constexpr qint64 kMaxEntrySize = 256LL * 1024 * 1024;

struct TChoice
{
    int Index;
    QString ItemText;    // on the page
    QString FileName;    // in the data folder and in the archive
    QString MessageName; // in the messages
};
const std::array<TChoice, kChoiceCount>& Choices();

using TChoices = std::array<bool, kChoiceCount>;
TChoices AllChoices();
bool AnyChoice(const TChoices& choices);

// "0_1_2_3_4_5_6_" for every choice.
QByteArray BuildComment(const TChoices& choices);
// The choices named in a comment: each digit 0..6 right before a "_".
TChoices ReadComment(const QByteArray& comment);
// "Pravon" + yymmddhhnnss + ".pvbck".
QString ArchiveName(const QDateTime& time);

// Where the data lie and how a restored account file is kept.
struct TBackupPlace
{
    QString DataDir;
    QString SettingsFile;                 // the running settings file; its entry is always "Pravon.ini"
    TAccountFile* AccountFile = nullptr;  // the live account file and its converter
    int RestoredAccountType = AccountFileFormat::Protected; // 0, 1 (portable) or 2 (with password)
    // Called once, before the first file is replaced: the run must not write its own state back.
    std::function<void()> markImported;

    QString DataFile(int choice) const;
};

struct TExportRequest
{
    TChoices Choices = AllChoices();
    QString Folder;
    QDateTime Now;
    // The answer to "Verschlüsselt"/"Unverschlüsselt" when known in advance (command line); unset: asked.
    std::optional<bool> Encrypt;
};

// Export steps 1 and 3 to 6 (the folder is chosen by the caller). True when an archive was written; its
// full name goes to archive.
bool ExportSettings(TUiPort& port, const TBackupPlace& place, const TExportRequest& request,
                    QString* archive = nullptr);

enum class TRestoreOutcome
{
    Stopped,       // refused or cancelled before anything was replaced
    Partial,       // something restored, some chosen data not
    Restored,      // everything chosen restored; no restart wanted
    RestartWanted, // everything chosen restored and the user asked for a restart
};

// Restore steps 1 and 3 to 9 (the archive is chosen by the caller). askRestart: ask the restart question.
TRestoreOutcome RestoreSettings(TUiPort& port, const TBackupPlace& place, const QString& archive,
                                const TChoices& choices, bool askRestart = true);

// The run's data folder, settings file, account file and the account type of its mode.
TBackupPlace PlaceOf(TPravonCore& core);

// Texts.
QString NothingToSaveText();
QString NothingToRestoreText();
QString ImportedWarningText();
QString ExportDoneText(const QString& archive);
QString InvalidBackupText();

} // namespace SettingsBackup
