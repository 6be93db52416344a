// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LazyCurl.h"
#include "platform/LazyLibrary.h"

#include <gtest/gtest.h>

TEST(LazyLibrary, AMissingLibraryIsReportedNotCalled)
{
    TLazyLibrary missing("libpravon-nowhere.so.9");
    EXPECT_FALSE(missing.Available());
    EXPECT_FALSE(missing.Available()); // asked again, the same answer
    EXPECT_TRUE(missing.Error().contains(QStringLiteral("libpravon-nowhere.so.9")));
    EXPECT_EQ(missing.MissingText(), QStringLiteral("Die Bibliothek libpravon-nowhere.so.9 ist nicht installiert."));
}

TEST(LazyLibrary, TheInstalledLibrariesOpenAndTheirFunctionsAreCalledByTheirOwnNames)
{
    for (TLazyLibrary* library : {&LazyCurl(), &LazyEspeak(), &LazyAlsa(), &LazySndfile()})
        EXPECT_TRUE(library->Available()) << library->Error().toStdString();
    EXPECT_STREQ(curl_easy_strerror(CURLE_OK), "No error");
    CURL* easy = curl_easy_init();
    ASSERT_NE(easy, nullptr);
    // The variadic one goes through the looked-up pointer like the others.
    EXPECT_EQ(curl_easy_setopt(easy, CURLOPT_URL, "https://example.org/"), CURLE_OK);
    curl_easy_cleanup(easy);
}
