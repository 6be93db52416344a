// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Settings.h"

#include "classify/LevelCommands.h"
#include "core/PravonCore.h"
#include "core/UiPort.h"
#include "platform/Autostart.h"
#include "storage/SettingsFile.h"

namespace {
const QString kImportedWarning = QStringLiteral(
    "<b>Sie haben Einstellungen importiert!</b><br><br>Neue Einstellungen sind erst nach einem "
    "Neustart möglich!");
const QString kSavedInfo = QStringLiteral("Die Einstellungen wurden <b>erfolgreich</b> gespeichert!");
const QString kSaveFailed =
    QStringLiteral("Beim Speichern der Einstellungen ist ein <b>Fehler</b> aufgetreten!");

// Unset hooks are skipped; a set one gets the current core.Options and runs inside core.Guarded,
// so one failing step does not stop the steps after it.
void RunHook(TPravonCore& core, const std::function<void(const TOptions&)>& hook)
{
    if (hook)
        core.Guarded([&] { hook(core.Options); });
}

// Creates the file object at the settings path only when none exists, without calling Load, so the
// later calls always have a file to write into.
TIniFile& OpenFile(TPravonCore& core)
{
    if (!core.FSettingsFile)
        core.FSettingsFile = std::make_unique<TIniFile>(core.Dirs.SettingsFile());
    return *core.FSettingsFile;
}
} // namespace

bool OpenSettingsFile(TPravonCore& core, QString* error)
{
    // Migration runs before the object is made, so a file just moved from the old folder is the
    // one loaded. Any object already open is replaced, and its unsaved values are lost.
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
    env.Now = core.Now();
    env.DefaultMailClient = core.SettingsHooks.defaultMailClient;
    // The environment gives ReadOptions the folders, portability, time and default mail client it
    // may need for defaults. The level switches are derived only after every value has been read.
    ReadOptions(OpenFile(core), env, &core.Options);
    ApplyLevelToSwitches(core.Options);

    const TSettingsHooks& hooks = core.SettingsHooks;
    // The steps run in this fixed order, with the tray icon updated between the content filter and
    // the classification.
    const TSettingsUiHooks& ui = core.Port().Hooks.Settings;
    RunHook(core, ui.applySpeech);
    RunHook(core, ui.applyMailListColumns);
    RunHook(core, ui.applyLayout);
    RunHook(core, hooks.applyContentFilter);
    core.Guarded([&] { core.Port().UpdateTrayIcon(); });
    RunHook(core, hooks.applyClassification);
    RunHook(core, ui.registerHotKeys);
    RunHook(core, hooks.armCheckTimers);
    RunHook(core, ui.refreshMailClientIcon);
}

void WriteSettings(TPravonCore& core)
{
    const TSettingsUiHooks& ui = core.Port().Hooks.Settings;
    // Values shown on the options page are first collected into core.Options, so the file gets
    // what the user sees.
    if (ui.collectFromUi)
        core.Guarded([&] { ui.collectFromUi(core.Options); });
    WriteOptions(OpenFile(core), core.Options, core.Now());
}

bool SaveSettings(TPravonCore& core, QString* error)
{
    WriteSettings(core);
    // Timers and hot keys are re-armed from the new options before the disk write. The return
    // value is only the result of Save.
    RunHook(core, core.SettingsHooks.armCheckTimers);
    RunHook(core, core.Port().Hooks.Settings.registerHotKeys);
    return OpenFile(core).Save(error);
}

void RefreshSettingHints(TPravonCore& core)
{
    const TOptions& o = core.Options;
    // For example, with friend/foe on and NoneIsFoe on, the first link shows. With friend/foe on
    // and BlackListedSpam off, the second one shows.
    core.Port().ShowSettingHint(TSettingHint::NoneIsFoe, o.FriendFoe && o.NoneIsFoe);
    core.Port().ShowSettingHint(TSettingHint::FoesDeleted, o.FriendFoe && !o.BlackListedSpam);
    core.Port().ShowSettingHint(TSettingHint::SpamDeleted, o.AutoCleanSpam);
}

bool ApplyAutostart(TPravonCore& core)
{
    if (core.Dirs.IsPortable)
        return true;
    // A set hook takes the place of the platform call.
    if (core.SettingsHooks.setAutostart)
        return core.SettingsHooks.setAutostart(core.Options.AutoStart);
    return Autostart::SetAutostart(core.Options.AutoStart, core.Dirs.IsPortable);
}

bool SaveSettingsCommand(TPravonCore& core)
{
    const TSettingsUiHooks& ui = core.Port().Hooks.Settings;
    // The changed mark is cleared even when saving is then refused.
    if (ui.clearChangedMark)
        core.Guarded(ui.clearChangedMark);
    // The restored files stay as they came from the backup until the program restarts.
    if (core.FSettingsImported) {
        core.Port().ShowWarning(kImportedWarning);
        return false;
    }
    bool ok = false;
    // Inside the try block the hooks are called directly, not through Guarded, so an exception
    // from any of them ends in the error message. The post-save hooks run only when both the save
    // and autostart succeeded.
    try {
        RefreshSettingHints(core);
        if (ui.applyLayout)
            ui.applyLayout(core.Options);
        ok = SaveSettings(core) && ApplyAutostart(core);
        if (ok) {
            if (ui.applyMailListColumns)
                ui.applyMailListColumns(core.Options);
            if (ui.refreshMailClientIcon)
                ui.refreshMailClientIcon(core.Options);
            if (core.SettingsHooks.armCheckTimers)
                core.SettingsHooks.armCheckTimers(core.Options);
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
    // The abort flag is set as well.
    core.FAbort = true;
}
