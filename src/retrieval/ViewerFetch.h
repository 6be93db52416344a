// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class TPravonCore;

// Messages above this size are only loaded after a question, and never shown as HTML.
constexpr qint64 kLargeMessageSize = 512000;

// For a message larger than kLargeMessageSize: the suppressible question (number 0) whether it should
// really be loaded. True when it may be loaded.
bool ConfirmLargeMessage(TPravonCore& core, qint64 size);

// Fetches one whole message for the safe viewer: messageNumber is its number on the server (its
// MailNumber, which a check makes equal to its position + 1). On success the message's octets go to the
// viewer hook (HTML allowed only up to kLargeMessageSize and with "HTML Vorschau anzeigen") and, when
// given, to message.
// Returns false while a check runs or when the message could not be fetched.
bool FetchForViewer(TPravonCore& core, int accountNumber, int messageNumber, qint64 size,
                    QByteArray* message = nullptr);
