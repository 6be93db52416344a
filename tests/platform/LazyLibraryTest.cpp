// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/LazyLibrary.h"
#include "platform/LazyCurl.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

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
    for (TLazyLibrary* library : {&LazyCurl(), &LazyEspeak(), &LazyAlsa(), &LazySndfile(), &LazyCrypto(),
                                  &LazySsl(), &LazyGmime(), &LazyGobject(), &LazyZip(), &LazyCares(),
                                  &LazySqlite()})
        EXPECT_TRUE(library->Available()) << library->Error().toStdString();
    EXPECT_STREQ(curl_easy_strerror(CURLE_OK), "No error");
    CURL* easy = curl_easy_init();
    ASSERT_NE(easy, nullptr);
    // The variadic one goes through the looked-up pointer like the others.
    EXPECT_EQ(curl_easy_setopt(easy, CURLOPT_URL, "https://example.org/"), CURLE_OK);
    curl_easy_cleanup(easy);
}

TEST(LazyLibrary, AFirstUseFromSeveralThreadsAtOnceOpensOnceAndFindsTheSameFunction)
{
    // DNS and TLS of a check run off the main thread and may be the first to call their library.
    TLazyLibrary library("libc.so.6");
    std::vector<void*> found(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t at = 0; at < found.size(); ++at)
        threads.emplace_back([&library, &found, at] { found[at] = library.Function("strlen"); });
    for (std::thread& thread : threads)
        thread.join();
    for (void* function : found)
        EXPECT_EQ(function, found.front());
    EXPECT_NE(found.front(), nullptr);
}
