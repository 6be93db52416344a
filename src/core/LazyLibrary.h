// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <mutex>

// A shared library opened at its first use. Sound, speech and downloads serve the window and a check; TLS,
// ciphers, MIME, archives, DNS and the address books serve a check, the settings or a rule. A one-message
// classify started by a mail filter needs none of them, and linking them loads and relocates dozens of
// libraries at every start.
class TLazyLibrary
{
public:
    explicit TLazyLibrary(const char* soname) : FSoname(soname) {}
    TLazyLibrary(const TLazyLibrary&) = delete;
    TLazyLibrary& operator=(const TLazyLibrary&) = delete;

    // Opens the library once; false when it is not installed (Error() says why).
    bool Available();
    QString Error();
    // "Die Bibliothek libx.so.1 ist nicht installiert.": for the caller's error text.
    QString MissingText();
    // The function `name`; ends the program when an opened library lacks it, since the package's
    // dependencies name the version the program was built against.
    void* Function(const char* name);

private:
    const char* FSoname;
    std::once_flag FOnce;
    void* FHandle = nullptr;
    QString FError;
};

// The libraries, by the names the build found (LazyLibrary.cpp).
TLazyLibrary& LazyCurl();
TLazyLibrary& LazyEspeak();
TLazyLibrary& LazyAlsa();
TLazyLibrary& LazySndfile();
// Required by the program (the package depends on them): no caller checks Available(), a missing one ends
// the program at its first call through Function().
TLazyLibrary& LazyCrypto();
TLazyLibrary& LazySsl();
TLazyLibrary& LazyGmime();
TLazyLibrary& LazyGobject();
TLazyLibrary& LazyZip();
TLazyLibrary& LazyCares();
TLazyLibrary& LazySqlite();

// The function `fn` of a lazy library with its declared type, looked up once. A file that includes the
// library's header names each function it calls as
//     #define curl_easy_init PRAVON_LAZY(LazyCurl, curl_easy_init)
// after the header, so the calls read as the library's own; for an optional library it checks Available()
// before the first call. Both the library's opening and each look-up are safe from any thread.
#define PRAVON_LAZY(library, fn)                                                                             \
    ([]() -> decltype(&::fn) {                                                                               \
        static const auto function = reinterpret_cast<decltype(&::fn)>(library().Function(#fn));             \
        return function;                                                                                     \
    }())
