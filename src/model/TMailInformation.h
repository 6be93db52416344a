// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// One message on a server, as far as the program has captured it. Fields keep the names the rest of the
// program and the files use; writing a field is plain assignment except for the Bayes score.
class TMailInformation
{
public:
    TMailInformation() = default;
    // Keeps a copy of the captured lines and derives the header fields from them.
    TMailInformation(const QStringList& lines, const QString& uidl, bool partial);

    TMailInformation(const TMailInformation& other) { Assign(other); }
    TMailInformation& operator=(const TMailInformation& other)
    {
        if (this != &other)
            Assign(other);
        return *this;
    }

    // Derives the header fields from RawMail, then resets the verdict.
    void ParseLines();
    // Copies every field but Ignored and Address.
    void Assign(const TMailInformation& other);

    int BayesPoints() const { return FBayesPoints; }
    // Values outside 0..100 leave the old score.
    void SetBayesPoints(int value);

    int SpamPoints() const { return RuleSpamPoints + FoeSpamPoints + ExternSpamPoints; }
    // The address and the display-name part of From.
    QString FromAddress() const;
    QString FromName() const;

    // At the first line that starts with name (compared in lower case, e.g. "message-id:"), sets target to
    // that lower-cased line's text from the second character after the name on, at most 60 characters,
    // blanks trimmed. Without such a line target keeps its value and the result is false.
    static bool FindHeaderValue(const QString& name, const QStringList& lines, QString* target);

    QStringList Attachments;
    QStringList RawMail;
    bool New = false;
    bool FriendListed = false;
    bool Ignored = false;
    bool Important = false;
    bool Spam = false;
    bool BlackListed = false;
    bool AlreadyRead = false;
    bool Partitial = false;
    bool HasAttachment = false;
    QString Date;
    QString Address;
    QString FullHeader;
    QString MailTo;
    QString MsgID;
    QString Size;
    QString Subject;
    QString UID;
    QStringList RuleList;
    int MailNumber = 0;
    QString From;
    QString Body;
    bool ExternBlackListed = false;
    bool Marked = false;
    bool IsProtected = false;
    int LastIcon = -1;
    int ExternSpamPoints = 0;
    int FoeSpamPoints = 0;
    int RuleSpamPoints = 0;
    bool IsVirus = false;

private:
    void ResetVerdict();

    int FBayesPoints = 0;
};
