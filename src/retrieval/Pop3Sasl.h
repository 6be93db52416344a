// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <memory>

// One SASL mechanism on the client side. Challenges and responses are the decoded octets; the client
// base64-codes them on the wire.
class TPop3SaslMechanism
{
public:
    virtual ~TPop3SaslMechanism() = default;
    // The answer to the next challenge; false when the mechanism has nothing more to say.
    virtual bool Respond(const QByteArray& challenge, QByteArray* response) = 0;
};

namespace Pop3Sasl {

// Every mechanism the client offers, in the order of preference.
QList<QByteArray> ClientMechanisms();
// The first mechanism of the preference order that both sides offer; empty when there is none. Names are
// compared without regard to case.
QByteArray Choose(const QList<QByteArray>& serverMechanisms, const QList<QByteArray>& clientMechanisms);
// login and password are UTF-8 octets; the mechanism keeps copies and wipes them when destroyed.
std::unique_ptr<TPop3SaslMechanism> Create(const QByteArray& name, const QByteArray& login,
                                           const QByteArray& password);
// Lower-case hex of the keyed hash, as CRAM-MD5 and CRAM-SHA1 send it; sha1 chooses the hash.
QByteArray CramDigest(const QByteArray& key, const QByteArray& challenge, bool sha1);

} // namespace Pop3Sasl
