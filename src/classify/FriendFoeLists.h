// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classify/SenderList.h"

#include <functional>

class TUiPort;

// The friend and foe lists with the commands of their page. Every change made through a command is
// followed by a re-classification with the friend/foe stage (the owner supplies it).
class TFriendFoeLists
{
public:
    TFriendFoeLists(TUiPort& port, std::function<void()> reclassifyFriendFoe);

    TSenderList FFriends;
    TSenderList FFoes;

    bool IsFriend(const QString& address) const { return FFriends.Matches(address); }
    bool IsFoe(const QString& address) const { return FFoes.Matches(address); }

    TSenderList& List(bool friends) { return friends ? FFriends : FFoes; }

    // Adds a message's sender address (its FromAddress) unless the list has it already; true when added.
    bool AddSenderToList(const QString& fromAddress, bool friends) { return List(friends).Add(fromAddress); }

    // "Neue E-Mail Adresse..." / "Neue Domäne...": the typed text, validated and stored as typed.
    bool AddAddressByHand(const QString& text, bool friends);
    bool AddDomainByHand(const QString& text, bool friends);
    // "Absender zur Freund-Liste"/"... Feind-Liste" of the focused message's sender (none focused: false).
    void AddSenderOfFocusedMail(bool focused, const QString& fromAddress, bool friends);
    // The same for the senders of every ticked message, in row order.
    void AddSendersOfTickedMails(const QStringList& fromAddresses, bool friends);
    // "Auswahl löschen" and "Alle löschen" (asks first).
    void RemoveSelected(bool friends, const QStringList& entries);
    void RemoveAll(bool friends);

    // "(ACHTUNG: keine Einträge)" exactly when both lists are empty.
    void UpdateListWarning();

    bool LoadFiles(const QString& friendFile, const QString& foeFile);

private:
    bool AddByHand(const QString& text, bool friends, bool (*valid)(const QString&), const QString& refusal);

    TUiPort& FPort;
    std::function<void()> FReclassify;
};
