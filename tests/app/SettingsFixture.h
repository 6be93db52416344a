// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RecordingUiPort.h"
#include "TempDir.h"
#include "app/Settings.h"
#include "core/PravonCore.h"
#include "platform/Directories.h"

#include <QStringList>
#include <stdexcept>

// A core over a temporary data folder whose settings hooks record each call by name.
struct TSettingsFixture
{
    // Declared before `core`, so the folder exists when the directories are resolved in the
    // constructor.
    TTempDir dir;
    TRecordingUiPort port;
    // Built from `port`, which is declared above it and so exists first.
    TPravonCore core{port};
    QStringList calls;
    // Returned by the setAutostart hook; a test sets it to false to make saving fail.
    bool autostartResult = true;

    TSettingsFixture()
    {
        // The program folder is "prog" inside the temporary folder, and the temporary folder
        // itself serves as application data. The copy is not portable, and no port gets error
        // reports.
        core.Dirs = ResolveDirectories(dir.File(QStringLiteral("prog")), dir.Path(), QStringLiteral("Pravon"),
                                       false, nullptr);
        TSettingsHooks& h = core.SettingsHooks;
        TSettingsUiHooks& ui = port.Hooks.Settings;
        // `record` makes a hook that appends the given name to `calls`; these names are the ones
        // the tests' expected call lists use.
        const auto record = [this](const char* name) {
            return [this, name](const TOptions&) { calls.append(QString::fromLatin1(name)); };
        };
        ui.applySpeech = record("speech");
        ui.applyMailListColumns = record("columns");
        ui.applyLayout = record("layout");
        h.applyContentFilter = record("filter");
        h.applyClassification = record("classification");
        ui.registerHotKeys = record("hotkeys");
        h.armCheckTimers = record("timers");
        ui.refreshMailClientIcon = record("icon");
        ui.collectFromUi = [this](TOptions& o) {
            calls.append(QStringLiteral("collect"));
            // Writes a fixed placement that a test can then find in the saved file.
            o.Placement = QStringLiteral("0, 1, -1, -1, -1, -1, 10, 20, 810, 620");
        };
        ui.clearChangedMark = [this] { calls.append(QStringLiteral("unchanged")); };
        h.setAutostart = [this](bool on) {
            calls.append(QStringLiteral("autostart %1").arg(on ? 1 : 0));
            return autostartResult;
        };
        // A fixed clock keeps written time stamps the same on each run.
        core.Clock = [] { return QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)); };
    }

    QString SettingsPath() const { return core.Dirs.SettingsFile(); }
    QByteArray SettingsText() const
    {
        QFile file(SettingsPath());
        // A missing or unreadable file yields an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void WriteSettingsText(const QByteArray& text) const
    {
        QFile file(SettingsPath());
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }
};
