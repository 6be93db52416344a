// SPDX-License-Identifier: GPL-3.0-or-later
#include "retrieval/MessageFiles.h"

#include <cstddef>
#include <cstdint>

// The mbox splitter over any bytes, fed in two pieces, with small limits so the head-only path runs too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TMessageFileLimits limits;
    limits.MaxWholeMessageBytes = 4096;
    limits.MaxHeaderBytes = 1024;
    limits.MaxLineBytes = 256;
    limits.HeadBodyLines = 5;
    qint64 total = 0;
    TMessageStreamSplitter splitter(
        true,
        [&total](TFileMessage&& message) {
            for (const QByteArray& line : message.Lines)
                total += line.size();
            return true;
        },
        limits);
    const qsizetype half = bytes.size() / 2;
    splitter.Feed(bytes.first(half));
    splitter.Feed(bytes.sliced(half));
    splitter.Finish();
    return total < 0;
}
