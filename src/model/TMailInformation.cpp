#include "model/TMailInformation.h"

TMailInformation::TMailInformation(const QStringList& lines, const QString& uidl, bool partial)
    : RawMail(lines)
{
    ParseLines();
    UID = uidl;
    Partitial = partial;
}

void TMailInformation::ParseLines()
{
    ResetVerdict();
}

void TMailInformation::ResetVerdict()
{
    New = true;
    FriendListed = false;
    Ignored = false;
    Important = false;
    Spam = false;
    BlackListed = false;
    ExternBlackListed = false;
    FBayesPoints = 0;
}

void TMailInformation::Assign(const TMailInformation& other)
{
    Attachments = other.Attachments;
    RawMail = other.RawMail;
    New = other.New;
    FriendListed = other.FriendListed;
    Important = other.Important;
    Spam = other.Spam;
    BlackListed = other.BlackListed;
    AlreadyRead = other.AlreadyRead;
    Partitial = other.Partitial;
    FBayesPoints = other.FBayesPoints;
    HasAttachment = other.HasAttachment;
    Date = other.Date;
    FullHeader = other.FullHeader;
    MailTo = other.MailTo;
    MsgID = other.MsgID;
    Size = other.Size;
    Subject = other.Subject;
    UID = other.UID;
    RuleList = other.RuleList;
    MailNumber = other.MailNumber;
    From = other.From;
    Body = other.Body;
    ExternBlackListed = other.ExternBlackListed;
    Marked = other.Marked;
    IsProtected = other.IsProtected;
    LastIcon = other.LastIcon;
    ExternSpamPoints = other.ExternSpamPoints;
    FoeSpamPoints = other.FoeSpamPoints;
    RuleSpamPoints = other.RuleSpamPoints;
    IsVirus = other.IsVirus;
}

void TMailInformation::SetBayesPoints(int value)
{
    if (value >= 0 && value <= 100)
        FBayesPoints = value;
}
