// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Startup.h"

#include "app/AccountProtection.h"
#include "app/Lifecycle.h"
#include "app/Settings.h"
#include "app/StartupInstance.h"
#include "classify/Blocklists.h"
#include "classify/Classifier.h"
#include "classify/ContentFilterWiring.h"
#include "classify/RulesFile.h"
#include "core/PravonCore.h"
#include "core/UiPort.h"
#include "crypto/THVPasswordGenerator.h"
#include "platform/StandardPaths.h"
#include "retrieval/CheckCycle.h"
#include "retrieval/CheckTimers.h"
#include "retrieval/Deletion.h"
#include "storage/AccountFile.h"
#include "storage/AccountFileMigration.h"
#include "storage/FixedKeys.h"
#include "storage/IniFile.h"
#include "storage/PortableCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>

namespace {

// Absolute, so that two spellings of one data folder compare equal.
QString WithSlash(const QString& folder)
{
    return FolderWithSlash(QFileInfo(folder).absoluteFilePath());
}

bool SameFolder(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return WithSlash(a) == WithSlash(b);
}

// An INI file of the program that it cannot use: unreadable, over the size bound, holding NUL bytes, or
// with text but not a single section (binary garbage, a cut write). The run would go on with the defaults
// or no rules and later write over it: the user's file is kept as NAME.bad first, with one warning.
void KeepDamagedIniFile(TPravonCore& core, const QString& path, const QString& what, bool readOnly)
{
    QFile file(path);
    if (!file.exists() || file.size() == 0)
        return;
    bool damaged = file.size() > 64 * 1024 * 1024 || !file.open(QIODevice::ReadOnly);
    if (!damaged) {
        const QByteArray content = file.readAll();
        damaged = content.contains('\0') ||
                  (!content.trimmed().isEmpty() && !TIniFile::HasSectionHeaderLine(content));
    }
    if (!damaged)
        return;
    const QString kept = path + QStringLiteral(".bad");
    if (!readOnly) {
        QFile::remove(kept);
        QFile::copy(path, kept);
    }
    core.Port().ShowWarning(QStringLiteral("%1 <b>%2</b> ist beschädigt und wird nicht verwendet.%3")
                                .arg(what, path,
                                     readOnly ? QString()
                                              : QStringLiteral("<br>Sie wurde als <b>%1</b> aufbewahrt.").arg(kept)));
}

void LoadSignaturesIfPresent(TPravonCore& core)
{
    const QString path = core.Dirs.DataFile(QStringLiteral("Dangerous.def"));
    MigrateOldFile(core.Dirs, path);
    if (QFile::exists(path))
        core.Classifier().FSignatures.LoadFromFile(path);
}

// First start: the shipped rules, signatures and zones become the user's.
void InstallFirstStartDefaults(TPravonCore& core, bool readOnly)
{
    const TDirectories& dirs = core.Dirs;
    core.Guarded([&] {
        if (readOnly)
            RulesFile::LoadRulesFile(dirs.ProgramFile(RulesFile::BaseFileName()), &core.FRules);
        else
            InstallBaseRules(core);
    });
    core.Guarded([&] {
        const QString shipped = dirs.ProgramFile(QStringLiteral("Redistribute.def"));
        if (!QFile::exists(shipped))
            return;
        TSignatureList& signatures = core.Classifier().FSignatures;
        if (signatures.LoadFromFile(shipped) && !readOnly)
            signatures.SaveToFile(dirs.DataFile(QStringLiteral("Dangerous.def")));
    });
    core.Guarded([&] { LoadBlocklistServers(dirs.ProgramFile(QStringLiteral("BaseServ.bls")), core.Options); });
}

TAccountFileSettings AccountFileSettings(const TPravonCore& core, const TStartupOptions& options)
{
    TAccountFileSettings settings;
    settings.LiveFile = core.Dirs.DataFile(QStringLiteral("Pravon.acc"));
    // A file made again (after the last account went) keeps the protection the user chose.
    settings.Mode = core.FSettingsFile
                        ? AccountProtection::ModeFor(AccountProtection::StoredChoice(*core.FSettingsFile),
                                                     core.Dirs.IsPortable)
                        : TAccountFileMode::Normal;
    // The copy was made with or without a password; its settings may come from an installation that chose
    // otherwise.
    if (core.FPortableEncrypted)
        settings.Mode = TAccountFileMode::PortablePassword;
    else if (core.FPortableUnencrypted)
        settings.Mode = TAccountFileMode::PortablePlain;
    settings.Keys = LoadFixedKeys(core.Dirs.ProgramFile(FixedKeysFileName()));
    settings.Protection.ProgramFileName = core.Dirs.ProgramName;
    if (options.adjustAccountFile)
        options.adjustAccountFile(settings);
    return settings;
}

} // namespace

namespace Startup {

QString StandardDataDir(const QString& programDir, bool portable)
{
    const QString appData = StandardPaths::ApplicationDataFolder();
    const QString base = (!portable && QFileInfo(appData).isDir()) ? appData : programDir;
    return WithSlash(base) + QStringLiteral("HVPravon3/");
}

TDirectories DirectoriesFor(const QString& dataDir, const QString& programDir, const QString& programName,
                            bool create, TUiPort* port)
{
    TDirectories dirs;
    dirs.ProgramDir = WithSlash(programDir);
    dirs.DataDir = WithSlash(dataDir);
    const QString parent = WithSlash(QFileInfo(QDir::cleanPath(dirs.DataDir)).absolutePath());
    dirs.AppDataDir = parent;
    dirs.OldDataDir = parent + QStringLiteral("HVPravon/");
    dirs.LocalCopyDir = dirs.DataDir + QStringLiteral("MailDB/");
    dirs.MacroDir = dirs.DataDir + QStringLiteral("Macros/");
    dirs.SoundDir = dirs.ProgramDir + QStringLiteral("Sound/");
    dirs.ProgramName = programName;
    // A folder chosen by the user keeps its rights; one created here is private.
    if (create && !MakePrivateFolder(dirs.DataDir, false) && port) {
        port->ShowError(QStringLiteral("Beenden Sie bitte die Anwendung. Sie benötigen Schreibrechte in %1")
                            .arg(dirs.DataDir));
    }
    return dirs;
}

} // namespace Startup

TStartupResult RunStartup(TPravonCore& core, const TStartupOptions& options, TInstanceLock& lock)
{
    TUiPort& port = core.Port();
    const QString programDir =
        options.ProgramDir.isEmpty() ? StandardPaths::ProgramFolder() : options.ProgramDir;
    const QString programName =
        options.ProgramName.isEmpty() ? StandardPaths::ProgramName() : options.ProgramName;
    const QString programFile =
        options.ProgramFile.isEmpty() ? QCoreApplication::applicationFilePath() : options.ProgramFile;
    const PortableCopy::TKind kind = PortableCopy::DetectPortableMode(programFile);
    core.FPortableEncrypted = kind == PortableCopy::TKind::Encrypted;
    core.FPortableUnencrypted = kind == PortableCopy::TKind::Plain;
    const bool portable = options.Portable || core.IsPortable();
    // A copy on a drive it cannot write to would lose every change: it does not start.
    if (core.IsPortable() && !PortableCopy::CanWriteProgramFolder(programDir)) {
        port.ShowError(PortableCopy::ProgramFolderNotWritableText());
        return TStartupResult::ProgramFolderNotWritable;
    }
    const QString standard = Startup::StandardDataDir(programDir, portable);

    // The data folder, then the single instance: a second run for the same folder touches nothing.
    if (options.DataDir.isEmpty() && !options.ReadOnly) {
        core.Dirs = ResolveDirectories(programDir, StandardPaths::ApplicationDataFolder(), programName,
                                       portable, &port);
    } else {
        const QString dataDir = options.DataDir.isEmpty() ? standard : options.DataDir;
        core.Dirs = Startup::DirectoriesFor(dataDir, programDir, programName, !options.ReadOnly, &port);
        core.Dirs.IsPortable = portable;
    }
    if (!lock.Acquire(core.Dirs.DataDir, SameFolder(core.Dirs.DataDir, standard)))
        return TStartupResult::AlreadyRunning;

    core.FPasswordGenerator = std::make_unique<THVPasswordGenerator>();
    core.Guarded([&] { LoadSignaturesIfPresent(core); });

    KeepDamagedIniFile(core, core.Dirs.SettingsFile(), QStringLiteral("Die Einstellungsdatei"), options.ReadOnly);
    QString error;
    if (!OpenSettingsFile(core, &error) && !error.isEmpty())
        port.ShowError(error);

    const TDirectories& dirs = core.Dirs;
    for (const QString& name : {RulesFile::FileName(), QStringLiteral("Pravon.tul")})
        MigrateOldFile(dirs, dirs.DataFile(name));
    MigrateOldFile(dirs, dirs.ProgramNamedDataFile(QStringLiteral(".dmy")));

    core.FAccountFile =
        std::make_unique<TAccountFile>(port, *core.FPasswordGenerator, AccountFileSettings(core, options));
    // A save killed half-way leaves its temporary file beside the live one; without a live file it may
    // be the only copy of an interrupted conversion and stays.
    const QString accountTemporary = core.FAccountFile->TemporaryFile();
    if (!options.ReadOnly && QFile::exists(accountTemporary) && QFile::exists(core.FAccountFile->Settings().LiveFile))
        QFile::remove(accountTemporary);
    TAccountMigrationResult migration;
    if (!options.ReadOnly)
        migration = MigrateOldAccountFile(*core.FAccountFile, dirs, port);

    const QStringList lateFiles = {dirs.DataFile(QStringLiteral("Pravon.wlf")),
                                   dirs.DataFile(QStringLiteral("Pravon.blf")),
                                   dirs.ProgramNamedDataFile(QStringLiteral(".log")),
                                   dirs.DataFile(QString::fromLatin1(TContentFilter::kTableFileName)),
                                   dirs.ProgramNamedDataFile(QStringLiteral(".dic"))};
    for (const QString& file : lateFiles) {
        MigrateOldFile(dirs, file);
        if (migration.DeleteOldFiles && !file.endsWith(QStringLiteral(".log")) &&
            !file.endsWith(QStringLiteral(".dic")))
            DeleteOldFile(dirs, file);
    }
    WireContentFilter(core);
    core.Guarded([&] { port.SetStatusText(LoadContentFilterAtStart(core, options.ReadOnly)); });

    Lifecycle::WriteStartMarkers(*core.FSettingsFile, core.Now());
    core.Guarded([&] { LoadSettings(core); });
    core.Guarded([&] {
        core.Classifier().Lists.LoadFiles(dirs.DataFile(QStringLiteral("Pravon.wlf")),
                                          dirs.DataFile(QStringLiteral("Pravon.blf")));
    });
    core.FFirstStart = Lifecycle::TakeFirstStart(*core.FSettingsFile);
    core.FStartupComplete = true;

    // The generator's entropy timer runs with the window: a headless run is over in moments, and the
    // generator gathers the kernel's entropy whenever it makes a password.
    core.FPasswordGenerator->SetTimerEnabled(options.ArmTimers);
    if (options.LoadAccounts) {
        core.FAccountFile->LoadAccounts(-1, core.FAccounts);
        if (core.FAccountFile->FailureCode() != AccountFileFailure::None) {
            core.FAbort = true;
            return TStartupResult::AccountFileFailed;
        }
    }

    if (!options.ReadOnly) {
        // Written only now: a run that ended at the master password leaves the settings as they were.
        FlushSettingsFile(core);
        EnsureWritableFolder(dirs.MacroDir, &port);
        EnsureWritableFolder(dirs.LocalCopyDir, &port);
    }

    if (core.FFirstStart)
        InstallFirstStartDefaults(core, options.ReadOnly);
    else
        core.Guarded([&] {
            KeepDamagedIniFile(core, dirs.DataFile(RulesFile::FileName()), QStringLiteral("Die Regeldatei"),
                               options.ReadOnly);
            LoadRules(core);
        });

    if (!options.ReadOnly)
        core.Guarded([&] { PurgeOldLocalCopies(core); });
    if (options.ArmTimers) {
        if (core.Options.CheckOnProgramStart && !core.FAbort) {
            // The global timer is only the context: the one-shot dies with the core.
            QTimer::singleShot(std::max(options.StartCheckDelayMs, 0), &core.Check.GlobalTimer,
                               [&core] { CheckAllAccounts(core); });
        }
        ArmCheckTimers(core);
    }
    return TStartupResult::Ok;
}

void SetApplicationNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("Halvenstor Pravon"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PRAVON_VERSION));
}
