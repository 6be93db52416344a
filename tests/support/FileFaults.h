// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

// While it lives, no file of this process grows beyond maxBytes: writes past it fail with EFBIG (the
// signal that would end the process is ignored), as on a full disk, also for root.
class TFileSizeLimit
{
public:
    explicit TFileSizeLimit(rlim_t maxBytes)
    {
        getrlimit(RLIMIT_FSIZE, &FOld);
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = FOld;
        limit.rlim_cur = maxBytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = SIG_DFL;
};

// A umask for the time it lives.
class TUmask
{
public:
    explicit TUmask(mode_t mask) : FOld(::umask(mask)) {}
    ~TUmask() { ::umask(FOld); }
    TUmask(const TUmask&) = delete;
    TUmask& operator=(const TUmask&) = delete;

private:
    mode_t FOld;
};

// The permission bits of path, or 07777 when it is missing.
inline unsigned PermissionBits(const char* path)
{
    struct stat info = {};
    return ::stat(path, &info) == 0 ? (info.st_mode & 07777) : 07777;
}
