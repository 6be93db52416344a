// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ExitSavingConnect.h"

#include "classify/FriendFoeLists.h"
#include "core/PravonCore.h"

#include <QFile>

namespace {
// The lambdas capture the list by reference, so the exit reads and writes the list as it is then.
// Saving reports false when the file cannot be opened, written or flushed.
TExitSaveList ListHooks(const TSenderList& list)
{
    TExitSaveList hooks;
    hooks.isEmpty = [&list] { return list.IsEmpty(); };
    hooks.saveToFile = [&list](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(list.ToBytes()) >= 0 && file.flush();
    };
    return hooks;
}
} // namespace

void ConnectFriendFoeLists(TPravonCore& core, TFriendFoeLists& lists)
{
    core.ExitHooks.FoeList = ListHooks(lists.FFoes);
    core.ExitHooks.FriendList = ListHooks(lists.FFriends);
}
