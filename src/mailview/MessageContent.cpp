// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailview/MessageContent.h"

#include "mime/AddressParser.h"
#include "mime/HeaderDecoder.h"
#include "mime/MimeCharset.h"
#include "mime/MimeDecoder.h"

namespace {

// Falls back to the raw header value whenever decoding yields an empty string, so a value the
// decoder cannot turn into text still shows as written.
QString Decoded(const QString& raw)
{
    const QString decoded = DecodeHeaderValue(raw);
    return decoded.isEmpty() ? raw : decoded;
}

} // namespace

QString TMessageContent::SourceText() const
{
    return TextLines.join(QLatin1Char('\n'));
}

QString TMessageContent::HtmlDocument() const
{
    // HTML parts, when there are any, replace the plain parts entirely. Several HTML parts are
    // joined with a horizontal rule between them.
    if (!HtmlParts.isEmpty())
        return HtmlParts.join(QStringLiteral("\n<hr>\n"));
    // Each plain part is escaped so a "<" in the mail's text shows as a character and never
    // becomes mark-up.
    QStringList escaped;
    for (const QString& part : PlainParts)
        escaped << part.toHtmlEscaped();
    return QStringLiteral("<pre style=\"white-space: pre-wrap\">") + escaped.join(QStringLiteral("\n\n")) +
           QStringLiteral("</pre>");
}

void TMessageViewVisitor::HeaderEnd(const QStringList& headerLines)
{
    FContent.HeaderLines = headerLines;
}

void TMessageViewVisitor::PartBegin(const TMimePartInfo& part)
{
    FPart = part;
    // A part with no content type counts as text, as does every "text/..." type, html included.
    FText = part.ContentType.isEmpty() || part.ContentType.startsWith(QLatin1String("text"));
    FLine.clear();
    FPartBytes.clear();
    FPartSize = 0;
}

void TMessageViewVisitor::PartData(const QByteArray& bytes)
{
    // The size counts every decoded byte, even for a non-text part, whose bytes are otherwise not
    // kept.
    FPartSize += bytes.size();
    if (FText) {
        FPartBytes += bytes;
        // CR is dropped wherever it occurs and LF ends a line. A last line without LF stays in
        // FLine until PartEnd flushes it.
        for (const char c : bytes) {
            if (c == '\r')
                continue;
            if (c == '\n')
                FlushLine();
            else
                FLine += c;
        }
    }
    // The pump runs after every chunk, text or not, so decoding a large attachment also keeps the
    // window responsive.
    if (FPump)
        FPump();
}

void TMessageViewVisitor::FlushLine()
{
    // The charset is applied to the whole line first, so a cut never falls inside a character.
    const QString line = MimeCharset::ToUnicode(FLine, FPart.Charset.toLatin1());
    FLine.clear();
    // An empty line still adds one empty entry, so blank lines of the text are kept.
    if (line.isEmpty()) {
        FContent.TextLines << QString();
        return;
    }
    qsizetype at = 0;
    // A line of 600 characters becomes pieces of 254, 254 and 92. When a piece would end on a high
    // surrogate, it is one shorter.
    while (at < line.size()) {
        qsizetype length = qMin<qsizetype>(kViewerLineChars, line.size() - at);
        // Keep a surrogate pair together.
        if (at + length < line.size() && line.at(at + length - 1).isHighSurrogate())
            --length;
        FContent.TextLines << line.mid(at, length);
        at += length;
    }
}

void TMessageViewVisitor::PartEnd()
{
    if (FText) {
        // Flushes a last line that had no LF, so it is not lost.
        if (!FLine.isEmpty())
            FlushLine();
        // The whole part is converted again from its kept bytes, so PlainParts does not depend on
        // the line cuts made for TextLines.
        QString text = MimeCharset::ToUnicode(FPartBytes, FPart.Charset.toLatin1());
        text.remove(QLatin1Char('\r'));
        FContent.PlainParts << text;
        if (FPart.ContentType == QLatin1String("text/html") && FPart.FileName.isEmpty())
            FContent.HtmlParts << text;
    }
    // A text part that names a file is both shown as text and listed as an attachment. A non-text
    // part is listed only.
    if (!FText || !FPart.FileName.isEmpty()) {
        TMessageAttachment attachment;
        attachment.Name = FPart.FileName;
        attachment.Type =
            FPart.ContentType.isEmpty() ? QStringLiteral("application/octet-stream") : FPart.ContentType;
        attachment.Size = FPartSize;
        FContent.Attachments.push_back(attachment);
    }
    FPartBytes.clear();
}

void TMessageViewVisitor::MessageEnd(const TMimeMessageValues& values)
{
    FContent.RawFrom = values.From;
    FContent.RawSubject = values.Subject;
    FContent.From = Decoded(values.From);
    FContent.To = Decoded(values.To);
    FContent.Subject = Decoded(values.Subject);
    FContent.Date = Decoded(values.Date);
}

TMessageContent DecodeMessageContent(const QByteArray& octets, const std::function<void()>& pump)
{
    TMessageContent content;
    TMessageViewVisitor visitor(content, pump);
    // A false result from Decode marks the content as truncated. Whatever the visitor collected up
    // to that point is still returned.
    content.Truncated = !TMimeDecoder().Decode(octets, visitor);
    return content;
}

QString ReplySubject(const QString& subject)
{
    // Only the first three characters are compared, after upper-casing. "Re: Hi" and "re[2] x"
    // stay as they are; "Aw: x" becomes "Re: Aw: x".
    const QString start = subject.left(3).toUpper();
    if (start == QLatin1String("RE:") || start == QLatin1String("RE["))
        return subject;
    return QStringLiteral("Re: ") + subject;
}

QString QuotedReplyBody(const QStringList& lines)
{
    // For the lines {"a", "b"} this gives "\r\n> a\r\n> b\r\n> ".
    QString body = QStringLiteral("\r\n> ");
    for (const QString& line : lines)
        body += line + QStringLiteral("\r\n> ");
    return body;
}

void ReplyTarget(const TMessageContent& content, QString* recipient, QString* subject)
{
    QString address;
    QString name;
    ParseAddress(content.From, &address, &name);
    // An empty address means no address was found in the decoded From. The raw header values are
    // then used instead.
    if (!address.isEmpty()) {
        *recipient = address;
        *subject = ReplySubject(content.Subject);
    } else {
        *recipient = content.RawFrom;
        *subject = ReplySubject(content.RawSubject);
    }
}
