// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Limits of the MIME decoder. A message beyond them decodes as far as they allow: bytes after
// MaxMessageBytes are not looked at, header lines after MaxHeaderBytes or MaxHeaderLines are dropped (the
// parts are those the kept header describes), parts deeper than MaxNestingDepth or after MaxParts are
// skipped. The header bounds are those of a captured message.
struct TMimeLimits
{
    qsizetype MaxMessageBytes = 64 * 1024 * 1024;
    qsizetype MaxHeaderBytes = 8 * 1024 * 1024;
    int MaxHeaderLines = 10000;
    int MaxNestingDepth = 100;
    int MaxParts = 10000;
};

// What the decoder knows of a leaf part when it begins.
struct TMimePartInfo
{
    QString ContentType; // lower case "type/subtype"; empty when the part has no Content-Type header
    QString Charset;     // the charset parameter as written, empty if none
    QString FileName;    // Content-Disposition filename, else a filename parameter of Content-Description
    int Depth = 0;       // 0 for the message body itself, +1 per enclosing multipart
};

// The raw values (unfolded, blanks trimmed at both ends, encoded words left as they are) of the first
// From, To, Subject, Date and Message-ID header lines.
struct TMimeMessageValues
{
    QString From;
    QString To;
    QString Subject;
    QString Date;
    QString MessageId;
};

// Receives the decoder's events in message order: the header once, then for every leaf part its begin,
// its decoded bytes in chunks and its end, and finally the message end.
class TMimeVisitor
{
public:
    virtual ~TMimeVisitor() = default;
    // The message's header lines, each folded header joined into one line.
    virtual void HeaderEnd(const QStringList& headerLines) { Q_UNUSED(headerLines); }
    virtual void PartBegin(const TMimePartInfo& part) { Q_UNUSED(part); }
    // Content transfer encoding removed; the charset is not applied.
    virtual void PartData(const QByteArray& bytes) { Q_UNUSED(bytes); }
    virtual void PartEnd() {}
    virtual void MessageEnd(const TMimeMessageValues& values) { Q_UNUSED(values); }
    // A visitor that only needs part begins saves the decoding of every part's content.
    virtual bool WantsPartData() const { return true; }
};
