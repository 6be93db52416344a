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
    mail->From = DecodeHeaderValue(visitor.Values.From);
    mail->To = DecodeHeaderValue(visitor.Values.To);
    mail->Subject = DecodeHeaderValue(visitor.Values.Subject);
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
