// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PravonCore.h"

#include "app/ExitSavingConnect.h"
#include "classify/Classifier.h"
#include "core/LogBook.h"
#include "core/UiPort.h"
#include "crypto/THVPasswordGenerator.h"
#include "retrieval/Pop3Client.h"
#include "storage/AccountFile.h"

#include <algorithm>
#include <exception>

TPravonCore::TPravonCore(TUiPort& port) : FPort(port)
{
    // Made here, not in the initialiser list: the pipeline asks the finished core for its port.
    FClassifier = std::make_unique<TClassifier>(*this, ContentFilter);
    // This needs the classifier built just above, because its friend/foe lists are the ones that
    // get connected.
    ConnectFriendFoeLists(*this, FClassifier->Lists);
}

TPravonCore::~TPravonCore() = default;

QString TPravonCore::LogFile() const
{
    // The result is empty when logging is off, and LogBook::WriteLog then writes no file.
    return Options.Log ? Dirs.ProgramNamedDataFile(QStringLiteral(".log")) : QString();
}

void TPravonCore::Guarded(const std::function<void()>& step)
{
    // The text of a std::exception is read as UTF-8. Any other thrown value gets a fixed text
    // instead.
    QString failure;
    try {
        step();
        return;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unbekannter Fehler");
    }
    // The warning is written under its own catch, so a failure while logging never escapes
    // Guarded, and the caller's sequence goes on.
    try {
        LogBook::WriteLog(FPort, LogFile(), QStringLiteral("Interner Fehler: %1").arg(failure),
                          LogBook::kImageWarning, LogBook::Warning);
    } catch (...) {
    }
}

TAccount* TPravonCore::AccountByNumber(int number) const
{
    // With three accounts, numbers 1..3 map to indices 0..2, while 0 or 4 gives nullptr.
    if (number < 1 || number > AccountCount())
        return nullptr;
    return FAccounts[static_cast<size_t>(number - 1)].get();
}

TAccount& TPravonCore::AddAccount()
{
    FAccounts.push_back(std::make_unique<TAccount>());
    return *FAccounts.back();
}

void TPravonCore::RemoveAccount(int number)
{
    // Numbers out of range are ignored. Erasing shifts the later accounts down, so each of their
    // numbers drops by one.
    if (number >= 1 && number <= AccountCount())
        FAccounts.erase(FAccounts.begin() + (number - 1));
}

void TPravonCore::AddPendingDelete(int messageNumber)
{
    // A linear search keeps duplicates out of the list.
    if (std::find(FPendingDeletes.begin(), FPendingDeletes.end(), messageNumber) == FPendingDeletes.end())
        FPendingDeletes.push_back(messageNumber);
}

void TPravonCore::MarkAllSeen()
{
    // While the mail page is not in front, the index stays as it is. Setting 1 makes IsNewByIndex
    // report each message as not new.
    if (!FPort.MailPageInFront())
        return;
    for (auto it = FSeenIndex.begin(); it != FSeenIndex.end(); ++it)
        it.value() = 1;
}

bool TPravonCore::IsNewByIndex(const QString& uidl, bool current) const
{
    const auto it = FSeenIndex.constFind(uidl);
    // A known UIDL is new only when its flag is 0, and a flag of 1 means seen. An unknown UIDL
    // returns current unchanged.
    return it == FSeenIndex.constEnd() ? current : it.value() == 0;
}
