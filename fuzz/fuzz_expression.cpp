// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/WildcardExpression.h"

#include <QString>
#include <cstddef>
#include <cstdint>

// Input: expression, a NUL byte, the text to match.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Without a NUL byte the whole input is the expression, and a fixed sample text is matched
    // against it.
    const qsizetype split = input.indexOf('\0');
    const QString expression = QString::fromUtf8(split < 0 ? input : input.left(split));
    const QString text =
        split < 0 ? QStringLiteral("casino bonus gewinn lotto") : QString::fromUtf8(input.mid(split + 1));
    TWildcardExpression parsed;
    QString error;
    // Matches runs only on an expression that parsed, with 20 and 80 as its second argument.
    // MatchWildcardExpression runs on every input, including ones that failed to parse.
    if (parsed.Parse(expression, &error)) {
        parsed.Matches(text, 20);
        parsed.Matches(text, 80);
    }
    MatchWildcardExpression(text, expression, 20);
    return 0;
}
