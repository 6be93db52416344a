// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// c-ares, opened at its first use (core/LazyLibrary.h). Include this instead of <ares.h>, only in .cpp files.
#include "core/LazyLibrary.h"

#include <ares.h>

#define ares_destroy PRAVON_LAZY(LazyCares, ares_destroy)
#define ares_fds PRAVON_LAZY(LazyCares, ares_fds)
#define ares_free_data PRAVON_LAZY(LazyCares, ares_free_data)
#define ares_gethostbyname PRAVON_LAZY(LazyCares, ares_gethostbyname)
#define ares_init_options PRAVON_LAZY(LazyCares, ares_init_options)
#define ares_library_init PRAVON_LAZY(LazyCares, ares_library_init)
#define ares_parse_mx_reply PRAVON_LAZY(LazyCares, ares_parse_mx_reply)
#define ares_process PRAVON_LAZY(LazyCares, ares_process)
#define ares_query PRAVON_LAZY(LazyCares, ares_query)
#define ares_set_servers_ports_csv PRAVON_LAZY(LazyCares, ares_set_servers_ports_csv)
#define ares_strerror PRAVON_LAZY(LazyCares, ares_strerror)
#define ares_timeout PRAVON_LAZY(LazyCares, ares_timeout)
