// SPDX-License-Identifier: GPL-3.0-or-later
// The POP3 reply reader on arbitrary server output, cut into pieces by the input itself: status lines,
// multi-line replies and listings, with small limits so that the limit paths are reached too.
#include "retrieval/Pop3ReplyReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    TPop3Limits limits;
    limits.MaxLineLength = 1 + data[0] % 200;
    limits.MaxReplySize = 1 + data[0] * 64;
    limits.MaxListingLines = 1 + data[1] % 50;
    const size_t piece = 1 + data[1] % 17;
    const bool listing = data[1] & 0x80;
    TPop3ReplyReader reader(limits);

    enum
    {
        Status,
        Body
    } state = Status;
    QString error;
    for (size_t offset = 2; offset < size; offset += piece) {
        const size_t n = std::min(piece, size - offset);
        reader.Append(reinterpret_cast<const char*>(data + offset), static_cast<qsizetype>(n));
        for (;;) {
            TPop3ReplyReader::TResult result;
            if (state == Status) {
                QByteArray line;
                result = reader.ReadLine(&line, &error);
                if (result == TPop3ReplyReader::TResult::Done) {
                    TPop3ReplyReader::ReplyText(line);
                    if (TPop3ReplyReader::IsPositive(line)) {
                        reader.BeginMultiLine(listing);
                        state = Body;
                    }
                    continue;
                }
            } else {
                result = reader.ReadMultiLine(&error);
                if (result == TPop3ReplyReader::TResult::Done) {
                    const QList<QByteArray> lines = reader.TakeLines();
                    if (listing && lines.size() > limits.MaxListingLines)
                        __builtin_trap();
                    state = Status;
                    continue;
                }
            }
            if (result == TPop3ReplyReader::TResult::Failed)
                return 0; // the client closes the connection here
            break;
        }
    }
    return 0;
}
