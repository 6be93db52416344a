// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// libzip, opened at its first use (core/LazyLibrary.h). Include this instead of <zip.h>, only in .cpp files.
#include "core/LazyLibrary.h"

#include <zip.h>

// Each define below turns a libzip name into PRAVON_LAZY(LazyZip, name), so a call written as
// usual in a .cpp that includes this header goes through the lazily opened library. The defines
// follow <zip.h>, so its own declarations keep the plain names.
#define zip_close PRAVON_LAZY(LazyZip, zip_close)
#define zip_discard PRAVON_LAZY(LazyZip, zip_discard)
#define zip_error_code_zip PRAVON_LAZY(LazyZip, zip_error_code_zip)
#define zip_error_fini PRAVON_LAZY(LazyZip, zip_error_fini)
#define zip_error_init_with_code PRAVON_LAZY(LazyZip, zip_error_init_with_code)
#define zip_error_strerror PRAVON_LAZY(LazyZip, zip_error_strerror)
#define zip_fclose PRAVON_LAZY(LazyZip, zip_fclose)
#define zip_file_add PRAVON_LAZY(LazyZip, zip_file_add)
#define zip_file_get_error PRAVON_LAZY(LazyZip, zip_file_get_error)
#define zip_file_set_encryption PRAVON_LAZY(LazyZip, zip_file_set_encryption)
#define zip_fopen_index PRAVON_LAZY(LazyZip, zip_fopen_index)
#define zip_fread PRAVON_LAZY(LazyZip, zip_fread)
#define zip_get_archive_comment PRAVON_LAZY(LazyZip, zip_get_archive_comment)
#define zip_get_error PRAVON_LAZY(LazyZip, zip_get_error)
#define zip_get_num_entries PRAVON_LAZY(LazyZip, zip_get_num_entries)
#define zip_name_locate PRAVON_LAZY(LazyZip, zip_name_locate)
#define zip_open PRAVON_LAZY(LazyZip, zip_open)
#define zip_set_archive_comment PRAVON_LAZY(LazyZip, zip_set_archive_comment)
#define zip_set_default_password PRAVON_LAZY(LazyZip, zip_set_default_password)
#define zip_set_file_compression PRAVON_LAZY(LazyZip, zip_set_file_compression)
// A libzip function not listed here is not rewritten and stays a plain call to its declaration
// from <zip.h>. A new call site may need its name added to this list.
#define zip_source_file PRAVON_LAZY(LazyZip, zip_source_file)
#define zip_source_free PRAVON_LAZY(LazyZip, zip_source_free)
#define zip_stat_index PRAVON_LAZY(LazyZip, zip_stat_index)
#define zip_stat_init PRAVON_LAZY(LazyZip, zip_stat_init)
#define zip_strerror PRAVON_LAZY(LazyZip, zip_strerror)
