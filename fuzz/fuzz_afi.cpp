// SPDX-License-Identifier: GPL-3.0-or-later
// The learned-table loader: any bytes load without fault, and what loads saves and loads back the same.
#include "classify/TZNTokenizer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TZNTokenizer table;
    table.LoadFromBytes(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    TZNTokenizer again;
    again.LoadFromBytes(table.SaveToBytes());
    if (again.NumWordsLearned() != table.NumWordsLearned())
        std::abort();
    for (const QString& word : table.WordsLearned()) {
        const TTokenCounts* a = table.LearnedCounts(word);
        const TTokenCounts* b = again.LearnedCounts(word);
        if (!b || a->Good != b->Good || a->Bad != b->Bad)
            std::abort();
    }
    table.SpamProbability(
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
