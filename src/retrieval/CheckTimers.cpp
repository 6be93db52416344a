// SPDX-License-Identifier: GPL-3.0-or-later
#include "retrieval/CheckTimers.h"

#include "core/PravonCore.h"
#include "core/UiPort.h"
#include "retrieval/CheckCycle.h"
#include "retrieval/CheckSupport.h"
#include "retrieval/Deletion.h"

// The lambdas capture core by reference; both the global timer and the accounts belong to the
// core.
void ArmCheckTimers(TPravonCore& core)
{
    QTimer& global = core.Check.GlobalTimer;
    global.stop();
    // Removing every earlier timeout connection before connecting again keeps repeated arming from
    // running GlobalTimerTick several times per timeout.
    QObject::disconnect(&global, &QTimer::timeout, nullptr, nullptr);
    QObject::connect(&global, &QTimer::timeout, &global, [&core] { GlobalTimerTick(core); });

    // In global mode every account timer is stopped, so no account is also checked on its own
    // interval.
    if (core.Options.CheckGlobal) {
        for (int n = 1; n <= core.AccountCount(); ++n)
            core.AccountByNumber(n)->StopTimer();
        // An interval of 0 would fire without pause: it means no timed check.
        if (core.Options.Interval > 0) {
            global.setInterval(core.Options.CheckIntervalMs());
            global.start();
        }
        return;
    }
    // In per-account mode the global timer stays stopped, and disabled accounts keep their stopped
    // timers. An interval given in minutes becomes milliseconds, e.g. 5 gives 300000; with 0 or
    // less, no timer starts.
    for (int n = 1; n <= core.AccountCount(); ++n) {
        TAccount& account = *core.AccountByNumber(n);
        account.StopTimer();
        if (!account.Enabled)
            continue;
        account.SetOnTimer([&core](TAccount& ticked) { AccountTimerTick(core, ticked); });
        // The 1-based number is stored so AccountTimerTick can find the account quickly.
        account.Tag = n;
        if (account.Interval > 0)
            account.StartTimer(account.Interval * 60000);
    }
}

void GlobalTimerTick(TPravonCore& core)
{
    if (core.FUserBusy)
        return;
    if (core.Options.AutoCheck)
        CheckAllAccounts(core);
}

void AccountTimerTick(TPravonCore& core, TAccount& account)
{
    // Each guard returns before any UI change; the online check comes last because it may take
    // time.
    if (core.FUserBusy || !core.Options.AutoCheck || core.FChecking)
        return;
    if (core.Options.CheckOnline && !IsOnline(core))
        return;
    // Tag is the account's number when the timers were armed; an account list changed since then is
    // searched instead of checking another account.
    int n = account.Tag;
    // If Tag no longer matches, the list is searched, e.g. Tag 3 but the account now sits at
    // number 2 gives n = 2; an account that is gone leaves n at 0 and nothing runs.
    if (core.AccountByNumber(n) != &account) {
        n = 0;
        for (int i = 1; i <= core.AccountCount(); ++i) {
            if (core.AccountByNumber(i) == &account)
                n = i;
        }
        if (n == 0)
            return;
    }
    TUiPort& port = core.Port();
    // The tab is marked as checking only for the time of CheckAccount.
    port.UpdateAccountTab(n, true);
    CheckAccount(core, n, true);
    port.UpdateAccountTab(n, false);
    CheckSupport::RefreshMailList(core);
    if (const auto& finished = core.Port().Hooks.Check.checkFinished)
        finished();
    AutoDeleteSpam(core);
    core.MarkAllSeen();
}
