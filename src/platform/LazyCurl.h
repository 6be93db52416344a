// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// libcurl, opened at its first use (LazyLibrary.h). Include this instead of <curl/curl.h>, only in .cpp
// files, and check LazyCurl().Available() before the first call.
#include "core/LazyLibrary.h"

#include <curl/curl.h>

// curl.h makes these two function-like macros that only count the arguments.
#undef curl_easy_setopt
#undef curl_easy_getinfo

#define curl_easy_cleanup PRAVON_LAZY(LazyCurl, curl_easy_cleanup)
#define curl_easy_getinfo PRAVON_LAZY(LazyCurl, curl_easy_getinfo)
#define curl_easy_init PRAVON_LAZY(LazyCurl, curl_easy_init)
#define curl_easy_setopt PRAVON_LAZY(LazyCurl, curl_easy_setopt)
#define curl_easy_strerror PRAVON_LAZY(LazyCurl, curl_easy_strerror)
#define curl_global_init PRAVON_LAZY(LazyCurl, curl_global_init)
#define curl_multi_add_handle PRAVON_LAZY(LazyCurl, curl_multi_add_handle)
#define curl_multi_cleanup PRAVON_LAZY(LazyCurl, curl_multi_cleanup)
#define curl_multi_info_read PRAVON_LAZY(LazyCurl, curl_multi_info_read)
#define curl_multi_init PRAVON_LAZY(LazyCurl, curl_multi_init)
#define curl_multi_perform PRAVON_LAZY(LazyCurl, curl_multi_perform)
#define curl_multi_poll PRAVON_LAZY(LazyCurl, curl_multi_poll)
#define curl_multi_remove_handle PRAVON_LAZY(LazyCurl, curl_multi_remove_handle)
#define curl_slist_append PRAVON_LAZY(LazyCurl, curl_slist_append)
#define curl_slist_free_all PRAVON_LAZY(LazyCurl, curl_slist_free_all)
