// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A message size for people: "ca. N KB" from 1000 octets on (N = size div 1024 + 1), "  < 1KB" below,
// " 0 KB" for nothing. The summary, the large-message question and the viewer all show this text.
QString FormatSize(qint64 octets);
