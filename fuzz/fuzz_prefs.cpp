// SPDX-License-Identifier: GPL-3.0-or-later
#include "integration/AccountImport.h"
#include "integration/ProviderList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TProviderList providers;
    // A fixed one-entry provider list means the Thunderbird conversion runs with a non-empty
    // provider list.
    providers.LoadFromBytes("[P]\nEnc=SSL\nPop3Port=995\npop.example.org\n");
    AccountImport::ThunderbirdAccounts(AccountImport::ParsePrefs(content), &providers);
    TOutlookAccountInfo info;
    QString error;
    // The same bytes are also parsed as an Outlook Express account, and the error text is ignored.
    AccountImport::ParseOeAccount(content, &info, &error);
    return 0;
}
