// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Overwrites a secret with zero bytes and empties it.
void BurnString(QByteArray& secret);
void BurnString(QString& secret);
