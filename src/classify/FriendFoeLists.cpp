// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/FriendFoeLists.h"

#include "core/UiPort.h"

#include <QFile>

TFriendFoeLists::TFriendFoeLists(TUiPort& port, std::function<void()> reclassifyFriendFoe)
    : FPort(port), FReclassify(std::move(reclassifyFriendFoe))
{
}

// Validation comes first: refused text shows the refusal and leaves the list untouched. A
// duplicate (Add returns false) is dropped silently, with no warning update and no
// re-classification.
bool TFriendFoeLists::AddByHand(const QString& text, bool friends, bool (*valid)(const QString&),
                                const QString& refusal)
{
    if (!valid(text)) {
        FPort.ShowError(refusal);
        return false;
    }
    if (!List(friends).Add(text))
        return false;
    // The warning is refreshed before re-classifying; an empty reclassify function is skipped.
    UpdateListWarning();
    if (FReclassify)
        FReclassify();
    return true;
}

bool TFriendFoeLists::AddAddressByHand(const QString& text, bool friends)
{
    return AddByHand(text, friends, IsValidEmailAddress, QStringLiteral("Keine korrekte Emailadresse"));
}

bool TFriendFoeLists::AddDomainByHand(const QString& text, bool friends)
{
    return AddByHand(text, friends, IsValidDomainName, QStringLiteral("Kein korrekter Domainname"));
}

void TFriendFoeLists::AddSenderOfFocusedMail(bool focused, const QString& fromAddress, bool friends)
{
    if (!focused) {
        FPort.ShowError(QStringLiteral("<b>Keine Nachricht ausgewählt!</b>"));
        return;
    }
    // Only a sender that was actually added triggers the warning update and the re-classification.
    if (AddSenderToList(fromAddress, friends)) {
        UpdateListWarning();
        if (FReclassify)
            FReclassify();
    }
}

void TFriendFoeLists::AddSendersOfTickedMails(const QStringList& fromAddresses, bool friends)
{
    // Duplicates are skipped one by one; the warning and the re-classification run once after the
    // loop, even when nothing was added.
    for (const QString& address : fromAddresses)
        AddSenderToList(address, friends);
    UpdateListWarning();
    if (FReclassify)
        FReclassify();
}

void TFriendFoeLists::RemoveSelected(bool friends, const QStringList& entries)
{
    List(friends).Remove(entries);
    UpdateListWarning();
    if (FReclassify)
        FReclassify();
}

void TFriendFoeLists::RemoveAll(bool friends)
{
    TDialogRequest request;
    request.Title = QStringLiteral("Halvenstor Pravon");
    request.Message = QStringLiteral("Sind Sie sicher, dass Sie alle Einträge löschen möchten?");
    request.Buttons = DialogButton::Yes | DialogButton::No;
    request.Icon = TDialogIcon::Question;
    request.DefaultResult = TDialogResult::No; // Enter never empties a list
    // Anything but Yes, closing the dialog included, leaves the list as it was.
    if (FPort.ShowDialog(request).Result != TDialogResult::Yes)
        return;
    List(friends).Clear();
    if (FReclassify)
        FReclassify();
}

void TFriendFoeLists::UpdateListWarning()
{
    FPort.ShowSettingHint(TSettingHint::ListsEmpty, FFriends.IsEmpty() && FFoes.IsEmpty());
}

// A missing file counts as success. The load call stands left of && so the friend file is still
// read after the foe file failed; the result is false if either load failed.
bool TFriendFoeLists::LoadFiles(const QString& friendFile, const QString& foeFile)
{
    bool ok = true;
    if (QFile::exists(foeFile))
        ok = FFoes.LoadFromFile(foeFile) && ok;
    if (QFile::exists(friendFile))
        ok = FFriends.LoadFromFile(friendFile) && ok;
    return ok;
}
