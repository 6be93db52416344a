// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/TMailInformation.h"

#include "core/AsciiRuns.h"
#include "mime/AddressParser.h"
#include "mime/HeaderDate.h"
#include "mime/HeaderDecoder.h"
#include "mime/MimeDecoder.h"

namespace {
// Collects what the header fields need: header lines, raw values and the attachment names.
class TCaptureVisitor : public TMimeVisitor
{
public:
    // attachments is the mail's own Attachments list, which PartBegin appends to; it must outlive
    // the visitor.
    explicit TCaptureVisitor(QStringList* attachments) : FAttachments(attachments) {}

    void HeaderEnd(const QStringList& headerLines) override { HeaderLines = headerLines; }
    void PartBegin(const TMimePartInfo& part) override
    {
        // File names are added once each, compared without case, in the order their parts begin.
        if (!part.FileName.isEmpty() && !FAttachments->contains(part.FileName, Qt::CaseInsensitive))
            FAttachments->append(part.FileName);
    }
    void MessageEnd(const TMimeMessageValues& values) override { Values = values; }
    // Only part begins are needed, so the decoder can skip decoding part contents.
    bool WantsPartData() const override { return false; }

    QStringList HeaderLines;
    TMimeMessageValues Values;

private:
    QStringList* FAttachments;
};

// Longest value FindHeaderValue returns, counted in UTF-16 units.
constexpr qsizetype kHeaderValueChars = 60;
// Most body lines copied into the preview.
constexpr qsizetype kPreviewLines = 60;
} // namespace

// ParseLines runs before UID and Partitial are set; it reads neither.
TMailInformation::TMailInformation(const QStringList& lines, const QString& uidl, bool partial)
    : RawMail(lines)
{
    ParseLines();
    UID = uidl;
    Partitial = partial;
}

void TMailInformation::ParseLines()
{
    QByteArray buffer;
    // Each line needs at least its length plus two bytes for the CRLF. That is exact for an
    // all-ASCII message, so one reservation usually covers the whole buffer.
    qsizetype expected = 0;
    for (const QString& line : std::as_const(RawMail))
        expected += line.size() + 2;
    buffer.reserve(expected);
    for (const QString& line : std::as_const(RawMail)) {
        // ASCII lines are copied as they are; others go through the UTF-8 encoder.
        const qsizetype start = buffer.size();
        buffer.resize(start + line.size());
        const auto* in = reinterpret_cast<const char16_t*>(line.utf16());
        // When CopyLeading stops before the line's end, the partly copied bytes are discarded and
        // the whole line is encoded as UTF-8 instead.
        if (AsciiRuns::CopyLeading(in, line.size(), buffer.data() + start) < line.size()) {
            buffer.truncate(start);
            buffer.append(line.toUtf8());
        }
        buffer.append("\r\n");
    }

    Attachments.clear();
    TCaptureVisitor capture(&Attachments);
    // If a limit cuts decoding short, capture still holds whatever was delivered up to that point.
    TMimeDecoder().Decode(buffer, capture);

    // The decoder's values come unfolded; decoding needs the line breaks to turn a fold into one blank.
    const qsizetype fields = capture.HeaderLines.size();
    // The values are read from the folded RawMail lines. fields, the number of header lines the
    // decoder kept, is passed along with them.
    From = DecodeHeaderValue(FoldedHeaderValue(RawMail, u"from", fields));
    MailTo = DecodeHeaderValue(FoldedHeaderValue(RawMail, u"to", fields));
    Subject = DecodeHeaderValue(FoldedHeaderValue(RawMail, u"subject", fields));
    Date = HeaderDateText(capture.Values.Date);
    // Size counts the bytes of the rebuilt buffer, including the two CRLF bytes per line.
    Size = QString::number(buffer.size());
    // Empty when no header lines were found; otherwise each unfolded line ends in CRLF.
    FullHeader = capture.HeaderLines.isEmpty()
                     ? QString()
                     : capture.HeaderLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    HasAttachment = !Attachments.isEmpty();

    QString messageId;
    FindHeaderValue(QStringLiteral("message-id:"), capture.HeaderLines, &messageId);
    // FindHeaderValue lower-cases the value and cuts it at 60 characters. Without a Message-ID
    // line, MsgID is just the Date text.
    MsgID = Date + messageId;

    // The preview is the body: the lines after the blank line that ends the header, at most 60 of them.
    // Counting from the unfolded header lines instead would start inside a folded header.
    Body.clear();
    // The first empty line ends the header.
    const qsizetype blank = RawMail.indexOf(QString());
    if (!capture.HeaderLines.isEmpty() && blank >= 0) {
        const qsizetype end = qMin(RawMail.size(), blank + 1 + kPreviewLines);
        qsizetype length = 0;
        for (qsizetype i = blank + 1; i < end; ++i)
            length += 1 + RawMail.at(i).size();
        Body.reserve(length); // once for all lines; decoding seldom lengthens one
        for (qsizetype i = blank + 1; i < end; ++i) {
            // Each line is preceded by one blank, so the preview forms a single line.
            Body += QLatin1Char(' ');
            Body += DecodeHeaderValue(RawMail.at(i));
        }
    }

    // Every parse starts the verdict afresh, so parsing a mail again marks it new again.
    ResetVerdict();
}

QString TMailInformation::FromAddress() const
{
    QString address, name;
    // From is parsed again on each call, and FromName does the same.
    ParseAddress(From, &address, &name);
    return address;
}

QString TMailInformation::FromName() const
{
    QString address, name;
    ParseAddress(From, &address, &name);
    return name;
}

bool TMailInformation::FindHeaderValue(const QString& name, const QStringList& lines, QString* target)
{
    // For example, with name "message-id:" and line "Message-ID: <A@b>", the prefix matches
    // without regard to case. The value then starts at index 12 of "message-id: <a@b>", giving
    // "<a@b>".
    const QString wanted = name.toLower();
    for (const QString& line : lines) {
        if (!line.startsWith(wanted, Qt::CaseInsensitive))
            continue;
        const QString lower = line.toLower();
        // The character after the colon, normally a blank, is skipped.
        QStringView value = QStringView(lower).mid(qMin(wanted.size() + 1, lower.size()));
        qsizetype take = qMin(value.size(), kHeaderValueChars);
        // If the 60th unit is the first half of a surrogate pair, the value stops at 59 so that no
        // lone half is kept.
        if (take > 0 && take < value.size() && value.at(take - 1).isHighSurrogate())
            --take; // never split a character
        value = value.left(take);
        qsizetype begin = 0, end = value.size();
        // Every character up to U+0020, control characters included, is trimmed from both ends.
        while (begin < end && value.at(begin) <= u' ')
            ++begin;
        while (end > begin && value.at(end - 1) <= u' ')
            --end;
        *target = value.mid(begin, end - begin).toString();
        return true;
    }
    return false;
}

void TMailInformation::ResetVerdict()
{
    // AlreadyRead, Marked, IsProtected, IsVirus and the three spam point fields keep their values.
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
    // FBayesPoints is copied directly rather than through SetBayesPoints. Ignored and Address keep
    // this object's values.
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
    // For example, 100 is stored, while 101 or -1 leave the old score.
    if (value >= 0 && value <= 100)
        FBayesPoints = value;
}
