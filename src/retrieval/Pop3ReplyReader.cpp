// SPDX-License-Identifier: GPL-3.0-or-later
#include "retrieval/Pop3ReplyReader.h"

#include "core/TextCodec.h"

#include <algorithm>

// Empties the receive buffer and every collected reply, but leaves the mode flags (listing,
// message, whole, text) as they were; the next Begin call sets them anew.
void TPop3ReplyReader::Reset()
{
    FBuffer.clear();
    FPos = FScan = 0;
    FLines.clear();
    FTextLines.clear();
    FContent.clear();
    FEach = nullptr;
    FReplySize = 0;
}

void TPop3ReplyReader::Compact()
{
    // Dropping consumed bytes costs a copy; do it only when they are the larger part.
    if (FPos > 65536 && FPos * 2 > FBuffer.size()) {
        // Example: with 70000 octets consumed of a 100000-octet buffer, both bounds hold, so the
        // consumed octets go and FScan moves back by the same amount, staying at the same byte.
        FBuffer.remove(0, FPos);
        FScan -= FPos;
        FPos = 0;
    }
}

TPop3ReplyReader::TResult TPop3ReplyReader::NextLine(qsizetype* start, qsizetype* length, QString* error)
{
    // The search starts past octets already known to hold no LF, so a long line that arrives in
    // many pieces is not scanned again from its start each time.
    const qsizetype end = FBuffer.indexOf('\n', std::max(FPos, FScan));
    if (end < 0) {
        // Every octet received so far has been searched, so the next call searches only new
        // octets.
        FScan = FBuffer.size();
        // One more octet than the limit may be the CR of a line that is exactly at the limit.
        if (FBuffer.size() - FPos > qsizetype(FLimits.MaxLineLength) + 1) {
            *error = QStringLiteral("Die Antwort des Servers enthält eine zu lange Zeile.");
            return TResult::Failed;
        }
        return TResult::NeedMore;
    }
    // Example: "+OK\r\n" with FPos 0 gives end 4 and size 4, and dropping the CR leaves the 3
    // octets "+OK".
    qsizetype size = end - FPos;
    if (size > 0 && FBuffer.at(end - 1) == '\r')
        --size;
    // The limit applies to the line without its CR, so a line of exactly MaxLineLength octets
    // passes.
    if (size > FLimits.MaxLineLength) {
        *error = QStringLiteral("Die Antwort des Servers enthält eine zu lange Zeile.");
        return TResult::Failed;
    }
    *start = FPos;
    *length = size;
    FPos = end + 1;
    FScan = FPos;
    return TResult::Done;
}

TPop3ReplyReader::TResult TPop3ReplyReader::ReadLine(QByteArray* line, QString* error)
{
    qsizetype start = 0, length = 0;
    const TResult result = NextLine(&start, &length, error);
    if (result == TResult::Done) {
        *line = FBuffer.mid(start, length);
        Compact();
    }
    return result;
}

// Resets only the per-reply sinks and counters; buffered octets stay, because the start of the
// reply may already have arrived with its status line.
void TPop3ReplyReader::BeginMultiLine(bool listing, bool text)
{
    FLines.clear();
    FTextLines.clear();
    FContent.clear();
    FEach = nullptr;
    FLineCount = 0;
    FText = text;
    FWhole = false;
    FReplySize = 0;
    FListing = listing;
    FMessage = FInHeader = false;
    FHeaderLines = 0;
    FHeaderBytes = 0;
    FBodyLines = 0;
}

void TPop3ReplyReader::BeginMessage(bool text)
{
    BeginMultiLine(false, text);
    FMessage = FInHeader = true;
}

void TPop3ReplyReader::BeginWhole()
{
    BeginMultiLine(false);
    FWhole = true;
}

void TPop3ReplyReader::BeginEachLine(std::function<void(QByteArrayView line)> each)
{
    // Listing true, so the line-count bound applies even though nothing is kept.
    BeginMultiLine(true);
    FEach = std::move(each);
}

// Example: with MaxHeaderLines 10000, the 10001st header line and every later one are dropped
// until the empty line, which always counts as kept and switches to body counting.
bool TPop3ReplyReader::KeepMessageLine(qsizetype size)
{
    if (!FInHeader)
        return ++FBodyLines <= FLimits.MaxBodyLines;
    if (size == 0) {
        FInHeader = false;
        return true;
    }
    ++FHeaderLines;
    FHeaderBytes += size + 2;
    return FHeaderLines <= FLimits.MaxHeaderLines && FHeaderBytes <= FLimits.MaxHeaderBytes;
}

TPop3ReplyReader::TResult TPop3ReplyReader::ReadMultiLine(QString* error)
{
    for (;;) {
        qsizetype start = 0, length = 0;
        const TResult result = NextLine(&start, &length, error);
        if (result != TResult::Done)
            return result;
        const QByteArrayView view(FBuffer.constData() + start, length);
        // Releasing the callback lets go of whatever it captured once the reply is complete.
        if (view.size() == 1 && view.at(0) == '.') {
            FEach = nullptr;
            Compact();
            return TResult::Done;
        }
        // Dot-unstuffing: "..x" becomes ".x", while a line of ".x" keeps only "x".
        const QByteArrayView unstuffed = view.startsWith('.') ? view.sliced(1) : view;
        // Dropped message lines still count, plus 2 octets for the CR LF, so dropping does not
        // lift the total size bound.
        FReplySize += unstuffed.size() + 2;
        if (FReplySize > FLimits.MaxReplySize) {
            *error = QStringLiteral("Die Antwort des Servers ist zu groß.");
            return TResult::Failed;
        }
        if (FListing && FLineCount >= FLimits.MaxListingLines) {
            *error = QStringLiteral("Die Liste des Servers hat zu viele Zeilen.");
            return TResult::Failed;
        }
        ++FLineCount;
        // A dropped line is never copied.
        if (FMessage && !KeepMessageLine(unstuffed.size())) {
            // dropped
        } else if (FEach) {
            FEach(unstuffed);
        } else if (FWhole) {
            FContent.append(unstuffed);
            FContent.append("\r\n");
        } else if (!FText) {
            FLines.append(unstuffed.toByteArray());
        } else if (std::all_of(unstuffed.cbegin(), unstuffed.cend(),
                               [](char c) { return static_cast<uchar>(c) < 0x80; })) {
            FTextLines.append(QString::fromLatin1(unstuffed));
        } else {
            FTextLines.append(TextCodec::DecodeFileLine(unstuffed.toByteArray()));
        }
        Compact();
    }
}

// The swap leaves the member empty for the next reply without a copy.
QList<QByteArray> TPop3ReplyReader::TakeLines()
{
    QList<QByteArray> lines;
    lines.swap(FLines);
    return lines;
}

QStringList TPop3ReplyReader::TakeTextLines()
{
    QStringList lines;
    lines.swap(FTextLines);
    return lines;
}

QByteArray TPop3ReplyReader::TakeContent()
{
    QByteArray content;
    content.swap(FContent);
    return content;
}

// Example: "+OK 2 320" gives "2 320"; a bare "+OK" has no blank and gives an empty array.
QByteArray TPop3ReplyReader::ReplyText(const QByteArray& line)
{
    const qsizetype blank = line.indexOf(' ');
    return blank < 0 ? QByteArray() : line.mid(blank + 1);
}
