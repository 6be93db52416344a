// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/TAccount.h"
#include "retrieval/Pop3ReplyReader.h"
#include "retrieval/Pop3Sasl.h"

#include <QList>
#include <QString>

// What the POP3 client needs for one connection; applied before each connect.
struct TPop3ClientSettings
{
    QString Host;
    quint16 Port = 110;
    TSslType TlsMode = TSslType::None;
    TAuthType AuthType = TAuthType::UserPass;
    QString Login;
    QString Password;
    int ConnectTimeoutMs = 60000; // TCP connect and TLS handshake
    int ReadTimeoutMs = 60000;    // longest silence of the server during a command
    QString CaFile;               // extra trusted certificates (PEM); empty: system roots only
    // The SASL mechanisms the client is willing to use (a subset of Pop3Sasl::ClientMechanisms()).
    QList<QByteArray> SaslMechanisms = Pop3Sasl::ClientMechanisms();
    TPop3Limits Limits;
    // Send commands ahead when the server offers PIPELINING (off: one command at a time, for comparison).
    bool Pipelining = true;
};

// The port for a port text: a number in 1..65535 is taken as it is; "Auto" or any other text becomes 995
// for implicit TLS and 110 otherwise.
quint16 ResolvePop3Port(const QString& portText, TSslType tlsMode);
