// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/TextCodec.h"
#include "mime/HeaderDate.h"
#include "mime/HeaderDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString value =
        TextCodec::DecodeFileLine(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const QString decoded = DecodeHeaderValue(value);
    if (decoded.isEmpty() && !value.isEmpty())
        __builtin_trap(); // an empty result must give the raw value back
    HeaderDateText(value);
    return 0;
}
