// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/LazyLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

bool TLazyLibrary::Available()
{
    // call_once opens the library a single time, even when threads ask at once. A failed open is
    // not retried, so every later call sees the same result. RTLD_NOW resolves all symbols at the
    // open, and RTLD_LOCAL keeps them out of the global namespace.
    std::call_once(FOnce, [this] {
        FHandle = dlopen(FSoname, RTLD_NOW | RTLD_LOCAL);
        if (!FHandle)
            FError = QString::fromLocal8Bit(dlerror());
    });
    return FHandle != nullptr;
}

QString TLazyLibrary::Error()
{
    // Calling Available first makes sure the open has been tried. The text stays empty when the
    // library opened.
    Available();
    return FError;
}

QString TLazyLibrary::MissingText()
{
    return QStringLiteral("Die Bibliothek %1 ist nicht installiert.").arg(QString::fromLatin1(FSoname));
}

void* TLazyLibrary::Function(const char* name)
{
    // A library that is not installed and a missing symbol both end here, with the reason written
    // to stderr before the abort.
    void* function = Available() ? dlsym(FHandle, name) : nullptr;
    if (!function) {
        std::fprintf(stderr, "Pravon: %s lacks %s (%s)\n", FSoname, name, qPrintable(Error()));
        std::abort();
    }
    return function;
}

TLazyLibrary& LazyCurl()
{
    // A function-local static is built at its first call, and C++ makes that start-up thread-safe.
    // Each accessor hands out one object per library for the whole run.
    static TLazyLibrary library(PRAVON_SONAME_CURL);
    return library;
}

TLazyLibrary& LazyEspeak()
{
    static TLazyLibrary library(PRAVON_SONAME_ESPEAK);
    return library;
}

TLazyLibrary& LazyAlsa()
{
    static TLazyLibrary library(PRAVON_SONAME_ALSA);
    return library;
}

TLazyLibrary& LazySndfile()
{
    static TLazyLibrary library(PRAVON_SONAME_SNDFILE);
    return library;
}

TLazyLibrary& LazyCrypto()
{
    static TLazyLibrary library(PRAVON_SONAME_CRYPTO);
    return library;
}

TLazyLibrary& LazySsl()
{
    static TLazyLibrary library(PRAVON_SONAME_SSL);
    return library;
}

TLazyLibrary& LazyGmime()
{
    static TLazyLibrary library(PRAVON_SONAME_GMIME);
    return library;
}

TLazyLibrary& LazyGobject()
{
    static TLazyLibrary library(PRAVON_SONAME_GOBJECT);
    return library;
}

TLazyLibrary& LazyZip()
{
    static TLazyLibrary library(PRAVON_SONAME_LIBZIP);
    return library;
}

TLazyLibrary& LazyCares()
{
    static TLazyLibrary library(PRAVON_SONAME_CARES);
    return library;
}

TLazyLibrary& LazySqlite()
{
    static TLazyLibrary library(PRAVON_SONAME_SQLITE3);
    return library;
}
