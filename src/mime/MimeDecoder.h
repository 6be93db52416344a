// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mime/MimeVisitor.h"

#include <QByteArray>

// The MIME decoder over GMime: header lines and values are read here, the part structure, transfer
// decoding and parameter decoding (RFC 2231) come from GMime.
class TMimeDecoder
{
public:
    explicit TMimeDecoder(const TMimeLimits& limits = {}) : FLimits(limits) {}

    // Runs the visitor over the raw message. Returns false when a limit cut the decoding short; the
    // events up to that point have been delivered either way.
    bool Decode(const QByteArray& message, TMimeVisitor& visitor) const;

    // GMime needs one initialisation per process; safe to call from any thread, any number of times.
    static void EnsureInitialised();
    // Only GMime's own parse of the message into its object tree (the benchmark's reference).
    static bool BareParse(const QByteArray& message);

private:
    TMimeLimits FLimits;
};
