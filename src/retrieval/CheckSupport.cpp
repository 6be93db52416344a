#include "retrieval/CheckSupport.h"

#include "app/PravonCore.h"
#include "classify/FilterLog.h"
#include "integration/LogBook.h"
#include "model/DateText.h"

namespace CheckSupport {

void LogError(TPravonCore& core, const QString& text)
{
    LogBook::WriteLog(core.Port(), LogFileName(core), text, LogBook::kImageError, LogBook::Error);
}

void LogNote(TPravonCore& core, const QString& text)
{
    LogBook::WriteLog(core.Port(), LogFileName(core), text, LogBook::kImageWarning, LogBook::Plain);
}

QString TraySeparator()
{
    return QStringLiteral("\n");
}

QDateTime Now(TPravonCore& core)
{
    return core.Check.LocalStore.Now();
}

QString NowText(TPravonCore& core)
{
    return DateText::FormatDateTime(Now(core));
}

TLocalMailStore& LocalStoreOf(TPravonCore& core)
{
    core.Check.LocalStore.SetFolders(
        core.Dirs.LocalCopyDir,
        core.Dirs.DataDir.isEmpty() ? QString() : core.Dirs.ProgramNamedDataFile(QStringLiteral(".dic")));
    return core.Check.LocalStore;
}

void SetTrayHint(TPravonCore& core, const QString& hint)
{
    if (core.Check.Hooks.setTrayHint)
        core.Check.Hooks.setTrayHint(hint);
}

void ShowStopButton(TPravonCore& core, bool visible)
{
    if (core.Check.Hooks.showStopButton)
        core.Check.Hooks.showStopButton(visible);
}

void CircularProgress(TPravonCore& core, int position, int maximum)
{
    if (core.Check.Hooks.circularProgress)
        core.Check.Hooks.circularProgress(position, maximum);
}

void RefreshMailList(TPravonCore& core)
{
    if (core.Check.Hooks.refreshMailList)
        core.Check.Hooks.refreshMailList();
}

} // namespace CheckSupport
