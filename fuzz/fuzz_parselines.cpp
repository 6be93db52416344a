// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/TMailInformation.h"
#include "core/TextCodec.h"

#include <cstddef>
#include <cstdint>

// The captured lines of one message, as the POP3 client hands them over, through every derived field.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TMailInformation mail(TextCodec::DecodeFileLines(bytes), QStringLiteral("UID"), true);
    mail.FromAddress();
    mail.FromName();
    return 0;
}
