// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/headless/MessageCapture.h"

#include "core/TextCodec.h"
#include "storage/Options.h"

namespace MessageCapture {

namespace {
// Body lines kept after the header's empty line when the message is not taken whole; the header
// itself is never cut short.
constexpr int kTopBodyLines = 100;
} // namespace

bool TakesWholeMessage(const TFileMessage& message, const TOptions& options)
{
    return !message.HeadOnly && options.CapturesWholeMessage(message.Size);
}

QStringList CapturedLines(const TFileMessage& message, const TOptions& options)
{
    const bool whole = TakesWholeMessage(message, options);
    QStringList lines;
    lines.reserve(message.Lines.size());
    bool inHeader = true;
    int bodyLines = 0;
    for (const QByteArray& line : message.Lines) {
        // The counter only rises once the empty line has ended the header, and that empty line
        // itself is not counted, so the 101st body line breaks the loop. A message with no empty
        // line is captured to its end.
        if (!whole && !inHeader && ++bodyLines > kTopBodyLines)
            break;
        if (inHeader && line.isEmpty())
            inHeader = false;
        lines.append(TextCodec::DecodeFileLine(line));
    }
    return lines;
}

} // namespace MessageCapture
