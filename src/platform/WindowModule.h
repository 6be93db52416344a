// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's module beside the program file (see app/ui/WindowMain.h): the program opens it to show the
// window, the package installs it there and a portable copy takes it along.
inline constexpr char kWindowModuleFile[] = "libpravon-window.so";
