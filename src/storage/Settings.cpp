/*
 * Connects the core's options to the settings file and to the UI. LoadSettings reads the file into
 * core.Options and then hands the options to each UI hook. WriteSettings and SaveSettings go the
 * other way: they collect the options from the UI, write them and save. SaveSettingsCommand is the
 * user's save, with messages. The ini object is created on first use by OpenFile and kept in
 * core.FSettingsFile, while OpenSettingsFile replaces it after migrating an old file. Hooks are
 * optional, and most run guarded so that one throwing hook does not stop the rest. After
 * MarkSettingsImported, saving is refused until a restart.
 */
#include "storage/Settings.h"

#include "app/PravonCore.h"
#include "app/UiPort.h"
#include "classify/LevelCommands.h"
#include "platform/Autostart.h"
#include "storage/SettingsFile.h"

#include <exception>

namespace {
const QString kImportedWarning = QStringLiteral(
    "<b>Sie haben Einstellungen importiert!</b><br><br>Neue Einstellungen sind erst nach einem "
    "Neustart möglich!");
const QString kSavedInfo = QStringLiteral("Die Einstellungen wurden <b>erfolgreich</b> gespeichert!");
const QString kSaveFailed =
    QStringLiteral("Beim Speichern der Einstellungen ist ein <b>Fehler</b> aufgetreten!");

// A guarded step: its failure leaves the program as it was and the sequence goes on.
template <typename F> void Guarded(F&& step)
{
    try {
        step();
    } catch (const std::exception&) {
    } catch (...) {
    }
}

void RunHook(const std::function<void(const TOptions&)>& hook, const TOptions& options)
{
    if (hook)
        Guarded([&] { hook(options); });
}

QDateTime Now(const TPravonCore& core)
{
    return core.SettingsHooks.now ? core.SettingsHooks.now() : QDateTime::currentDateTime();
}

// Creates the ini object on first use from the settings path. A later OpenSettingsFile replaces
// it, and values written into the old object are then lost unless saved first.
TIniFile& OpenFile(TPravonCore& core)
{
    if (!core.FSettingsFile)
        core.FSettingsFile = std::make_unique<TIniFile>(core.Dirs.SettingsFile());
    return *core.FSettingsFile;
}
} // namespace

bool OpenSettingsFile(TPravonCore& core, QString* error)
{
    // Migration runs before the object is built, so Load reads the migrated file.
    MigrateOldFile(core.Dirs, core.Dirs.SettingsFile());
    core.FSettingsFile = std::make_unique<TIniFile>(core.Dirs.SettingsFile());
    return core.FSettingsFile->Load(error);
}

bool FlushSettingsFile(TPravonCore& core, QString* error)
{
    return OpenFile(core).Save(error);
}

void LoadSettings(TPravonCore& core)
{
    TSettingsEnvironment env;
    env.ProgramDir = core.Dirs.ProgramDir;
    env.SoundDir = core.Dirs.SoundDir;
    env.IsPortable = core.Dirs.IsPortable;
    env.Now = Now(core);
    env.DefaultMailClient = core.SettingsHooks.defaultMailClient;
    ReadOptions(OpenFile(core), env, &core.Options);
    // Runs after ReadOptions, so it works on the values just read rather than on the defaults.
    ApplyLevelToSwitches(core.Options);

    const TSettingsHooks& hooks = core.SettingsHooks;
    const TOptions& options = core.Options;
    RunHook(hooks.applySpeech, options);
    RunHook(hooks.applyMailListColumns, options);
    RunHook(hooks.applyLayout, options);
    RunHook(hooks.applyContentFilter, options);
    // The tray icon goes through the UI port rather than a hook, but it is guarded the same way.
    Guarded([&] { core.Port().UpdateTrayIcon(); });
    RunHook(hooks.applyClassification, options);
    RunHook(hooks.registerHotKeys, options);
    RunHook(hooks.armCheckTimers, options);
    RunHook(hooks.refreshMailClientIcon, options);
}

void WriteSettings(TPravonCore& core)
{
    if (core.SettingsHooks.collectFromUi)
        Guarded([&] { core.SettingsHooks.collectFromUi(core.Options); });
    WriteOptions(OpenFile(core), core.Options, Now(core));
}

bool SaveSettings(TPravonCore& core, QString* error)
{
    WriteSettings(core);
    // Timers and hot keys are rearmed from the new options before the disk write. Only the result
    // of Save decides the return value.
    RunHook(core.SettingsHooks.armCheckTimers, core.Options);
    RunHook(core.SettingsHooks.registerHotKeys, core.Options);
    return OpenFile(core).Save(error);
}

void RefreshSettingHints(TPravonCore& core)
{
    const TOptions& o = core.Options;
    core.Port().ShowSettingHint(TSettingHint::NoneIsFoe, o.FriendFoe && o.NoneIsFoe);
    core.Port().ShowSettingHint(TSettingHint::FoesDeleted, o.FriendFoe && !o.BlackListedSpam);
    core.Port().ShowSettingHint(TSettingHint::SpamDeleted, o.AutoCleanSpam);
}

bool ApplyAutostart(TPravonCore& core)
{
    // A portable copy never touches autostart and counts as success, so SaveSettingsCommand does
    // not fail on it.
    if (core.Dirs.IsPortable)
        return true;
    if (core.SettingsHooks.setAutostart)
        return core.SettingsHooks.setAutostart(core.Options.AutoStart);
    return Autostart::SetAutostart(core.Options.AutoStart, core.Dirs.IsPortable);
}

bool SaveSettingsCommand(TPravonCore& core)
{
    const TSettingsHooks& hooks = core.SettingsHooks;
    // The changed mark is cleared before anything else, so it is gone even when the save is
    // refused or fails.
    if (hooks.clearChangedMark)
        Guarded(hooks.clearChangedMark);
    // The restored files stay as they came from the backup until the program restarts.
    if (core.FSettingsImported) {
        core.Port().ShowWarning(kImportedWarning);
        return false;
    }
    // Unlike in LoadSettings, these hooks are not guarded one by one. Any throw in this block
    // turns the whole save into a failure and shows the error message.
    bool ok = false;
    try {
        RefreshSettingHints(core);
        if (hooks.applyLayout)
            hooks.applyLayout(core.Options);
        ok = SaveSettings(core) && ApplyAutostart(core);
        if (ok) {
            if (hooks.applyMailListColumns)
                hooks.applyMailListColumns(core.Options);
            if (hooks.refreshMailClientIcon)
                hooks.refreshMailClientIcon(core.Options);
            if (hooks.armCheckTimers)
                hooks.armCheckTimers(core.Options);
        }
    } catch (...) {
        ok = false;
    }
    if (ok)
        core.Port().ShowInfo(kSavedInfo);
    else
        core.Port().ShowError(kSaveFailed);
    return ok;
}

void MarkSettingsImported(TPravonCore& core)
{
    core.FSettingsImported = true;
    // FAbort is set together with the import flag.
    core.FAbort = true;
}
