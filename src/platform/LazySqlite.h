// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// SQLite, opened at its first use (core/LazyLibrary.h). Include this instead of <sqlite3.h>, only in .cpp
// files.
#include "core/LazyLibrary.h"

#include <sqlite3.h>

#define sqlite3_busy_timeout PRAVON_LAZY(LazySqlite, sqlite3_busy_timeout)
#define sqlite3_close_v2 PRAVON_LAZY(LazySqlite, sqlite3_close_v2)
#define sqlite3_column_bytes PRAVON_LAZY(LazySqlite, sqlite3_column_bytes)
#define sqlite3_column_text PRAVON_LAZY(LazySqlite, sqlite3_column_text)
#define sqlite3_errmsg PRAVON_LAZY(LazySqlite, sqlite3_errmsg)
#define sqlite3_errstr PRAVON_LAZY(LazySqlite, sqlite3_errstr)
#define sqlite3_finalize PRAVON_LAZY(LazySqlite, sqlite3_finalize)
#define sqlite3_open_v2 PRAVON_LAZY(LazySqlite, sqlite3_open_v2)
#define sqlite3_prepare_v2 PRAVON_LAZY(LazySqlite, sqlite3_prepare_v2)
#define sqlite3_step PRAVON_LAZY(LazySqlite, sqlite3_step)
