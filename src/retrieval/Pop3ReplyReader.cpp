// SPDX-License-Identifier: GPL-3.0-or-later
#include "retrieval/Pop3ReplyReader.h"

#include <algorithm>

void TPop3ReplyReader::Reset()
{
    FBuffer.clear();
    FPos = FScan = 0;
    FLines.clear();
    FReplySize = 0;
}

void TPop3ReplyReader::Compact()
{
    // Dropping consumed bytes costs a copy; do it only when they are the larger part.
    if (FPos > 65536 && FPos * 2 > FBuffer.size()) {
        FBuffer.remove(0, FPos);
        FScan -= FPos;
        FPos = 0;
    }
}

TPop3ReplyReader::TResult TPop3ReplyReader::ReadLine(QByteArray* line, QString* error)
{
    const qsizetype end = FBuffer.indexOf('\n', std::max(FPos, FScan));
    if (end < 0) {
        FScan = FBuffer.size();
        // One more octet than the limit may be the CR of a line that is exactly at the limit.
        if (FBuffer.size() - FPos > qsizetype(FLimits.MaxLineLength) + 1) {
            *error = QStringLiteral("Die Antwort des Servers enthält eine zu lange Zeile.");
            return TResult::Failed;
        }
        return TResult::NeedMore;
    }
    qsizetype length = end - FPos;
    if (length > 0 && FBuffer.at(end - 1) == '\r')
        --length;
    if (length > FLimits.MaxLineLength) {
        *error = QStringLiteral("Die Antwort des Servers enthält eine zu lange Zeile.");
        return TResult::Failed;
    }
    *line = FBuffer.mid(FPos, length);
    FPos = end + 1;
    FScan = FPos;
    Compact();
    return TResult::Done;
}

void TPop3ReplyReader::BeginMultiLine(bool listing)
{
    FLines.clear();
    FReplySize = 0;
    FListing = listing;
}

TPop3ReplyReader::TResult TPop3ReplyReader::ReadMultiLine(QString* error)
{
    QByteArray line;
    for (;;) {
        const TResult result = ReadLine(&line, error);
        if (result != TResult::Done)
            return result;
        if (line.size() == 1 && line.at(0) == '.')
            return TResult::Done;
        if (line.startsWith('.'))
            line.remove(0, 1);
        FReplySize += line.size() + 2;
        if (FReplySize > FLimits.MaxReplySize) {
            *error = QStringLiteral("Die Antwort des Servers ist zu groß.");
            return TResult::Failed;
        }
        if (FListing && FLines.size() >= FLimits.MaxListingLines) {
            *error = QStringLiteral("Die Liste des Servers hat zu viele Zeilen.");
            return TResult::Failed;
        }
        FLines.append(line);
    }
}

QList<QByteArray> TPop3ReplyReader::TakeLines()
{
    QList<QByteArray> lines;
    lines.swap(FLines);
    return lines;
}

QByteArray TPop3ReplyReader::ReplyText(const QByteArray& line)
{
    const qsizetype blank = line.indexOf(' ');
    return blank < 0 ? QByteArray() : line.mid(blank + 1);
}
