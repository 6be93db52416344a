// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/TextCodec.h"
#include "mime/AddressParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString value =
        TextCodec::DecodeFileLine(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    QString address, name;
    ParseAddress(value, &address, &name);
    // Both results are pieces of the value: they can never outgrow it.
    if (address.size() + name.size() > value.size())
        __builtin_trap();
    return 0;
}
