// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mime/MimeVisitor.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// A part the viewer lists under "Anlagen" instead of showing it: every part that is not text, and every
// part that names a file. Its bytes are never written or opened.
struct TMessageAttachment
{
    QString Name;    // the file name the part gives, empty when it has none
    QString Type;    // lower-case content type, "application/octet-stream" when the part names none
    qint64 Size = 0; // decoded bytes
};

// What the safe viewer shows of one message, decoded from its octets.
struct TMessageContent
{
    QStringList HeaderLines; // the header, folded lines joined
    // The text parts as lines: CR dropped, LF breaks, longer lines cut into pieces of kViewerLineChars.
    QStringList TextLines;
    // The text parts uncut, each converted from its charset; the HTML page uses them whole.
    QStringList PlainParts;
    QStringList HtmlParts; // text/html parts that name no file
    std::vector<TMessageAttachment> Attachments;
    QString From, To, Subject, Date; // encoded words decoded (the raw value when that yields nothing)
    QString RawFrom, RawSubject;     // as written in the header
    bool Truncated = false;          // a decoder limit cut the message short

    // The text lines joined with LF, as the source view shows them.
    QString SourceText() const;
    // The HTML page: the HTML parts, else the text parts escaped and pre-formatted (never one document of
    // all parts: plain text is no HTML and its long URLs must stay whole).
    QString HtmlDocument() const;
};

constexpr int kViewerLineChars = 254;

// Fills a TMessageContent from the decoder's events. pump runs after every chunk of part data, so the
// window stays responsive while a large message is decoded.
class TMessageViewVisitor : public TMimeVisitor
{
public:
    explicit TMessageViewVisitor(TMessageContent& content, std::function<void()> pump = {})
        : FContent(content), FPump(std::move(pump))
    {
    }
    void HeaderEnd(const QStringList& headerLines) override;
    void PartBegin(const TMimePartInfo& part) override;
    void PartData(const QByteArray& bytes) override;
    void PartEnd() override;
    void MessageEnd(const TMimeMessageValues& values) override;

private:
    void FlushLine();

    TMessageContent& FContent;
    std::function<void()> FPump;
    TMimePartInfo FPart;
    bool FText = false;
    QByteArray FLine;
    QByteArray FPartBytes; // the whole part, for the uncut text and HTML
    qint64 FPartSize = 0;
};

// Decodes one message given as its octets (as received or as stored).
TMessageContent DecodeMessageContent(const QByteArray& octets, const std::function<void()>& pump = {});

// "Re: " in front unless the subject already starts with "RE:" or "RE[" in any letter case.
QString ReplySubject(const QString& subject);
// The reply's quoted body: an empty line, then every line with "> " in front, then a line of only "> ";
// lines end with CR LF.
QString QuotedReplyBody(const QStringList& lines);
// The reply's recipient and subject (ReplySubject applied): the sender's address and the decoded subject,
// or the raw From and Subject values when the From value holds no address.
void ReplyTarget(const TMessageContent& content, QString* recipient, QString* subject);
