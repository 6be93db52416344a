// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "retrieval/MessageFiles.h"

#include <QStringList>

struct TOptions;

namespace MessageCapture {

// Whether a check would fetch this message whole: the content filter is on and the message is smaller
// than "MaxSize" (0: no limit). A message read only in part is never whole.
bool TakesWholeMessage(const TFileMessage& message, const TOptions& options);

// The lines a check would capture: the whole message, or the header, its empty line and the first 100
// body lines; each line decoded as the POP3 client decodes it.
QStringList CapturedLines(const TFileMessage& message, const TOptions& options);

} // namespace MessageCapture
