// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's entry in the window module (libpravon-window.so beside the program). The program opens
// the module only to start the window, so the headless commands never load the graphical libraries.
extern "C" int PravonWindowMain(int argc, char** argv);

// The entry's name and type, for dlsym.
#define PRAVON_WINDOW_ENTRY "PravonWindowMain"
using TPravonWindowMain = int (*)(int argc, char** argv);
