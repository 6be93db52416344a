#include "app/headless/MessageCapture.h"

#include "model/TextCodec.h"
#include "storage/Options.h"

namespace MessageCapture {

namespace {
constexpr int kTopBodyLines = 100;
} // namespace

bool TakesWholeMessage(const TFileMessage& message, const TOptions& options)
{
    return !message.headOnly && options.CapturesWholeMessage(message.size);
}

QStringList CapturedLines(const TFileMessage& message, const TOptions& options)
{
    const bool whole = TakesWholeMessage(message, options);
    QStringList lines;
    lines.reserve(message.lines.size());
    bool inHeader = true;
    int bodyLines = 0;
    for (const QByteArray& line : message.lines) {
        if (!whole && !inHeader && ++bodyLines > kTopBodyLines)
            break;
        if (inHeader && line.isEmpty())
            inHeader = false;
        lines.append(TextCodec::DecodeFileLine(line));
    }
    return lines;
}

} // namespace MessageCapture
