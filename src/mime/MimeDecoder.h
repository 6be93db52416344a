// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mime/MimeVisitor.h"

#include <QByteArray>
#include <QByteArrayView>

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

// A Content-Type value in the plain form most messages carry ("type/subtype" and token or simply quoted
// parameters, folded or not): its type and its charset parameter (empty when there is none), as GMime's
// parser gives them. False for any other value (comments, encoded words, RFC 2231 parameters, a parameter
// named twice, anything else), which GMime then parses; so a single-part message of this form needs no
// GMime at all.
bool ReadPlainContentType(QByteArrayView value, QByteArray* mimeType, QByteArray* charset);
