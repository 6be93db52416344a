// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class TFriendFoeLists;
class TPravonCore;

// Connects the long-lived objects of a run to the options and to the exit. Each keeps a reference to the
// object, which must outlive the core's use of it (until SaveOnExit has released it).

// The exit writes the foe list, then the friend list.
void ConnectFriendFoeLists(TPravonCore& core, TFriendFoeLists& lists);
