// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "retrieval/Pop3Setup.h"

class TPravonCore;

// "Testen" in the account editor: connects with the editor's fields as they stand and tells the result
// in an info dialog. When the port text is no usable port, the resolved port is written back into
// fields.PortText and the user is asked whether to go on with it. True when the connection and STAT
// succeeded.
bool TestConnection(TPravonCore& core, TPop3EditorFields& fields);
