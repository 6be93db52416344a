// SPDX-License-Identifier: GPL-3.0-or-later
#include "retrieval/CheckSupport.h"

#include "classify/FilterLog.h"
#include "core/DateText.h"
#include "core/LogBook.h"
#include "core/PravonCore.h"

namespace CheckSupport {

// LogError and LogNote both write to the UI port's log book and to the core's log file path; they
// differ only in the image and the LogBook level they pass.
void LogError(TPravonCore& core, const QString& text)
{
    LogBook::WriteLog(core.Port(), core.LogFile(), text, LogBook::kImageError, LogBook::Error);
}

void LogNote(TPravonCore& core, const QString& text)
{
    LogBook::WriteLog(core.Port(), core.LogFile(), text, LogBook::kImageWarning, LogBook::Plain);
}

// Hint parts are joined with a plain line feed.
QString TraySeparator()
{
    return QStringLiteral("\n");
}

QString NowText(TPravonCore& core)
{
    return DateText::FormatDateTime(core.Now());
}

// The folders are set again on every call, so the store always uses the core's current
// LocalCopyDir and data folder; with no DataDir, an empty dictionary path is passed instead of a
// name built from an empty folder.
TLocalMailStore& LocalStoreOf(TPravonCore& core)
{
    core.Check.LocalStore.SetFolders(
        core.Dirs.LocalCopyDir,
        core.Dirs.DataDir.isEmpty() ? QString() : core.Dirs.ProgramNamedDataFile(QStringLiteral(".dic")));
    return core.Check.LocalStore;
}

// Each of the four hook wrappers below calls its hook only when it is set; without one, the call
// does nothing, so the cycle also runs without those UI parts.
void SetTrayHint(TPravonCore& core, const QString& hint)
{
    if (core.Port().Hooks.Check.setTrayHint)
        core.Port().Hooks.Check.setTrayHint(hint);
}

void ShowStopButton(TPravonCore& core, bool visible)
{
    if (core.Port().Hooks.Check.showStopButton)
        core.Port().Hooks.Check.showStopButton(visible);
}

void CircularProgress(TPravonCore& core, int position, int maximum)
{
    if (core.Port().Hooks.Check.circularProgress)
        core.Port().Hooks.Check.circularProgress(position, maximum);
}

void RefreshMailList(TPravonCore& core)
{
    if (core.Port().Hooks.Check.refreshMailList)
        core.Port().Hooks.Check.refreshMailList();
}

} // namespace CheckSupport
