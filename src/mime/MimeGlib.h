// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// GLib headers use "signals" as a field name, which Qt defines as a keyword macro.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")
