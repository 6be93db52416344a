// SPDX-License-Identifier: GPL-3.0-or-later
#include "mime/MailParser.h"

#include "core/DateText.h"
#include "core/TextCodec.h"
#include "mime/HeaderDate.h"
#include "mime/HeaderDecoder.h"
#include "mime/MimeDecoder.h"

namespace {
class THeaderVisitor : public TMimeVisitor
{
public:
    void HeaderEnd(const QStringList& headerLines) override { HeaderLineCount = headerLines.size(); }
    void MessageEnd(const TMimeMessageValues& values) override { Values = values; }
    bool WantsPartData() const override { return false; }

    qsizetype HeaderLineCount = 0;
    TMimeMessageValues Values;
};

// The header lines of a stored copy as text (UTF-8, else Windows-1252, as captured lines are read), up to
// the empty line, at most maxFields fields and at most as many lines as the decoder reads.
QStringList HeaderLines(const QByteArray& content, qsizetype maxFields)
{
    const int maxLines = TMimeLimits().MaxHeaderLines;
    QStringList lines;
    qsizetype fields = 0;
    qsizetype pos = 0;
    while (pos < content.size() && lines.size() < maxLines) {
        qsizetype end = content.indexOf('\n', pos);
        if (end < 0)
            end = content.size();
        qsizetype stop = end;
        if (stop > pos && content.at(stop - 1) == '\r')
            --stop;
        const QByteArray line = content.mid(pos, stop - pos);
        pos = end + 1;
        if (line.isEmpty())
            break;
        if (line.at(0) != ' ' && line.at(0) != '\t' && ++fields > maxFields)
            break;
        lines.append(TextCodec::DecodeFileLine(line));
    }
    return lines;
}
} // namespace

QString TStoredMail::DateText() const
{
    return DateError ? QStringLiteral("ungültig") : DateText::FormatDateTime(Date);
}

QString TStoredMail::MessageKey() const
{
    return (DateError ? QString() : DateText::FormatDate(Date.date())) + MessageID;
}

bool ParseStoredMail(const QByteArray& content, TStoredMail* mail)
{
    THeaderVisitor visitor;
    TMimeDecoder().Decode(content, visitor);
    // The decoder's values are unfolded as they stand (a folding tab stays); decoding gets the folded
    // values, as for a captured message, and turns each fold into one blank.
    const qsizetype fields = visitor.HeaderLineCount;
    const QStringList header = HeaderLines(content, fields);
    mail->From = DecodeHeaderValue(FoldedHeaderValue(header, u"from", fields));
    mail->To = DecodeHeaderValue(FoldedHeaderValue(header, u"to", fields));
    mail->Subject = DecodeHeaderValue(FoldedHeaderValue(header, u"subject", fields));
    mail->MessageID = visitor.Values.MessageId;
    const THeaderDate date = ConvertHeaderDate(visitor.Values.Date);
    mail->Date = date.Local;
    mail->DateError = date.Error;
    return visitor.HeaderLineCount > 0;
}

bool ParseStoredMail(const QStringList& lines, TStoredMail* mail)
{
    qsizetype count = lines.size();
    if (count > 0 && lines.last() == QStringLiteral("."))
        --count;
    QByteArray content;
    for (qsizetype i = 0; i < count; ++i) {
        content.append(lines.at(i).toUtf8());
        content.append("\r\n");
    }
    return ParseStoredMail(content, mail);
}
