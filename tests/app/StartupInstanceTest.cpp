// SPDX-License-Identifier: GPL-3.0-or-later
// A restarted run waits for the run it replaces: the data folder's lock is held by another process (flock
// of util-linux takes the same kernel lock) and released a little later.
#include "TempDir.h"
#include "app/StartupInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Holds the folder's lock in another process for the given seconds; returns once it is held.
bool HoldLock(QProcess& process, const QString& folder, const QString& seconds)
{
    process.start(QStringLiteral("flock"),
                  {QStringLiteral("--nonblock"), QStringLiteral("--no-fork"), folder, QStringLiteral("sh"), QStringLiteral("-c"),
                   QStringLiteral("echo held; exec sleep ") + seconds});
    return process.waitForReadyRead(5000);
}

TEST(InstanceLock, RestartWaitsForTheOldRunInsteadOfGivingUp)
{
    TTempDir dir;
    const QString data = dir.File(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(data));

    QProcess old;
    ASSERT_TRUE(HoldLock(old, data, QStringLiteral("5")));
    TInstanceLock plain(dir.File(QStringLiteral("run")));
    EXPECT_FALSE(plain.Acquire(data, false));
    old.kill();
    old.waitForFinished(10000);

    QProcess ending;
    ASSERT_TRUE(HoldLock(ending, data, QStringLiteral("0.5")));
    TInstanceLock restarted(dir.File(QStringLiteral("run")));
    restarted.SetWaitForLock(TInstanceLock::kRestartWaitMs);
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(restarted.Acquire(data, false));
    EXPECT_GE(timer.elapsed(), 200);
    EXPECT_LT(timer.elapsed(), TInstanceLock::kRestartWaitMs);
    ending.waitForFinished(10000);
}

} // namespace
