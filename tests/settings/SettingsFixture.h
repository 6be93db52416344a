/*
 * Builds a core over a temporary data folder and replaces every settings hook with a recorder that
 * appends a short name to `calls`. Tests can then check which hooks ran and in what order.
 * `collectFromUi` also writes a fixed placement into the options. `setAutostart` returns
 * `autostartResult`, so a test can make it fail. `now` is pinned to one moment. `SettingsPath`,
 * `SettingsText` and `WriteSettingsText` let a test inspect or plant the settings file the core
 * reads and writes.
 */
#pragma once

#include "RecordingUiPort.h"
#include "TempDir.h"
#include "app/Directories.h"
#include "app/PravonCore.h"
#include "storage/Settings.h"

#include <QStringList>
#include <stdexcept>

// A core over a temporary data folder whose settings hooks record each call by name.
struct TSettingsFixture
{
    // The temporary data folder; it is removed after `core`, which is declared later and destroyed
    // first.
    TTempDir dir;
    TRecordingUiPort port;
    // Built from `port`, so `port` must be declared above it: members are constructed in
    // declaration order.
    TPravonCore core{port};
    QStringList calls;
    // Lets a test make the autostart hook report failure.
    bool autostartResult = true;

    TSettingsFixture()
    {
        // The program file and the data folder both lie inside the temporary folder, so the
        // settings file is written there too.
        core.Dirs = ResolveDirectories(dir.File(QStringLiteral("prog")), dir.Path(), QStringLiteral("Pravon"),
                                       false, nullptr);
        TSettingsHooks& h = core.SettingsHooks;
        // Returns a hook that records `name`. Capturing the raw pointer is fine because every
        // caller passes a string literal, which lives for the whole program.
        const auto record = [this](const char* name) {
            return [this, name](const TOptions&) { calls.append(QString::fromLatin1(name)); };
        };
        h.applySpeech = record("speech");
        h.applyMailListColumns = record("columns");
        h.applyLayout = record("layout");
        h.applyContentFilter = record("filter");
        h.applyClassification = record("classification");
        h.registerHotKeys = record("hotkeys");
        h.armCheckTimers = record("timers");
        h.refreshMailClientIcon = record("icon");
        h.collectFromUi = [this](TOptions& o) {
            calls.append(QStringLiteral("collect"));
            // A fixed placement value, so the saved settings text is predictable.
            o.Placement = QStringLiteral("0, 1, -1, -1, -1, -1, 10, 20, 810, 620");
        };
        // Recorded as "unchanged" so a test can see when the changed mark was cleared relative to
        // the other hooks.
        h.clearChangedMark = [this] { calls.append(QStringLiteral("unchanged")); };
        h.setAutostart = [this](bool on) {
            calls.append(QStringLiteral("autostart %1").arg(on ? 1 : 0));
            return autostartResult;
        };
        // A fixed clock, so any timestamp the core writes is the same on every run.
        h.now = [] { return QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)); };
    }

    QString SettingsPath() const { return core.Dirs.SettingsFile(); }
    QByteArray SettingsText() const
    {
        QFile file(SettingsPath());
        // A file that cannot be opened reads as empty, so a missing file and an empty file look
        // alike here.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void WriteSettingsText(const QByteArray& text) const
    {
        QFile file(SettingsPath());
        // If the file cannot be opened, nothing is written and nothing is reported.
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }
};
