// SPDX-License-Identifier: GPL-3.0-or-later
#include "retrieval/Pop3Sasl.h"

#include "crypto/BurnString.h"
#include "crypto/LazyOpenssl.h"

#include <QMessageAuthenticationCode>

namespace {

// Holds copies of login and password; detach gives each its own storage, so the destructor's
// BurnString wipes these octets and not data still shared with the caller. FStep counts calls of
// Respond.
class TCredentialMechanism : public TPop3SaslMechanism
{
public:
    TCredentialMechanism(const QByteArray& login, const QByteArray& password)
        : FLogin(login), FPassword(password)
    {
        FLogin.detach();
        FPassword.detach();
    }
    ~TCredentialMechanism() override
    {
        BurnString(FLogin);
        BurnString(FPassword);
    }

protected:
    QByteArray FLogin;
    QByteArray FPassword;
    int FStep = 0;
};

class TPlain : public TCredentialMechanism
{
public:
    using TCredentialMechanism::TCredentialMechanism;
    // One response only: an empty authorisation identity, NUL, login, NUL, password; any further
    // challenge gets false.
    bool Respond(const QByteArray&, QByteArray* response) override
    {
        if (FStep++ > 0)
            return false;
        *response = QByteArray(1, '\0') + FLogin + QByteArray(1, '\0') + FPassword;
        return true;
    }
};

class TLogin : public TCredentialMechanism
{
public:
    using TCredentialMechanism::TCredentialMechanism;
    // The challenge content is ignored: the first prompt gets the login, the second the password,
    // any third false.
    bool Respond(const QByteArray&, QByteArray* response) override
    {
        switch (FStep++) {
        case 0:
            *response = FLogin;
            return true;
        case 1:
            *response = FPassword;
            return true;
        default:
            return false;
        }
    }
};

class TCram : public TCredentialMechanism
{
public:
    TCram(const QByteArray& login, const QByteArray& password, bool sha1)
        : TCredentialMechanism(login, password), FSha1(sha1)
    {
    }
    // One response, "login digest", where the digest is computed over the server's challenge; a
    // second call gets false.
    bool Respond(const QByteArray& challenge, QByteArray* response) override
    {
        if (FStep++ > 0)
            return false;
        *response = FLogin + ' ' + Pop3Sasl::CramDigest(FPassword, challenge, FSha1);
        return true;
    }

private:
    bool FSha1;
};

// ANONYMOUS sends the login as trace information, EXTERNAL as the authorisation identity (empty: the one
// the external credentials give).
class TIdentity : public TCredentialMechanism
{
public:
    // Only the identity is held; the password copy is empty.
    TIdentity(const QByteArray& identity) : TCredentialMechanism(identity, {}) {}
    bool Respond(const QByteArray&, QByteArray* response) override
    {
        if (FStep++ > 0)
            return false;
        *response = FLogin;
        return true;
    }
};

} // namespace

namespace Pop3Sasl {

QList<QByteArray> ClientMechanisms()
{
    // OTP and SKEY stand in the preference order but are not implemented, so they are never offered.
    return {"PLAIN", "LOGIN", "EXTERNAL", "ANONYMOUS", "CRAM-MD5", "CRAM-SHA1"};
}

QByteArray Choose(const QList<QByteArray>& serverMechanisms, const QList<QByteArray>& clientMechanisms)
{
    // The first name in this order that both sides list wins, whatever order the server uses: a
    // server offering "CRAM-MD5 PLAIN" gets PLAIN.
    static const QList<QByteArray> order = {"PLAIN", "LOGIN", "EXTERNAL", "ANONYMOUS",
                                            "OTP",   "SKEY",  "CRAM-MD5", "CRAM-SHA1"};
    const auto has = [](const QList<QByteArray>& list, const QByteArray& name) {
        for (const QByteArray& entry : list) {
            if (entry.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    for (const QByteArray& name : order) {
        if (has(serverMechanisms, name) && has(clientMechanisms, name))
            return name;
    }
    // Empty when the two lists share no mechanism.
    return {};
}

std::unique_ptr<TPop3SaslMechanism> Create(const QByteArray& name, const QByteArray& login,
                                           const QByteArray& password)
{
    // Matched in upper case, so names in any case work; an unknown name gives nullptr.
    const QByteArray upper = name.toUpper();
    if (upper == "PLAIN")
        return std::make_unique<TPlain>(login, password);
    if (upper == "LOGIN")
        return std::make_unique<TLogin>(login, password);
    if (upper == "CRAM-MD5")
        return std::make_unique<TCram>(login, password, false);
    if (upper == "CRAM-SHA1")
        return std::make_unique<TCram>(login, password, true);
    if (upper == "ANONYMOUS")
        return std::make_unique<TIdentity>(login.isEmpty() ? QByteArray("anonymous") : login);
    if (upper == "EXTERNAL")
        return std::make_unique<TIdentity>(QByteArray());
    return nullptr;
}

QByteArray CramDigest(const QByteArray& key, const QByteArray& challenge, bool sha1)
{
    // HMAC keyed with the password over the challenge, as lower-case hex: 32 characters for MD5,
    // 40 for SHA-1.
    return QMessageAuthenticationCode::hash(challenge, key,
                                            sha1 ? QCryptographicHash::Sha1 : QCryptographicHash::Md5)
        .toHex();
}

} // namespace Pop3Sasl
