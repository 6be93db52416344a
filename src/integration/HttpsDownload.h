// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// One file fetched over HTTPS into memory: peer and host verified against the system roots (plus the
// CA file of PRAVON_CA_FILE), TLS 1.2 at least, https only, also for redirects. The wait runs in slices
// of at most 50 ms with pump() between them, so the window stays usable.
struct THttpsRequest
{
    QString Url;
    QString UserAgent = QStringLiteral("Halvenstor Pravon");
    qint64 MaxBytes = 1024 * 1024; // a longer body fails the download
    int ConnectTimeoutMs = 5000;
    int ReceiveTimeoutMs = 5000; // no byte for this long ends it
    QString CaFile;              // trusted besides the system roots (tests)
};

struct THttpsResponse
{
    bool Complete = false; // the transfer finished; the status says whether it was found
    long Status = 0;
    QByteArray Body;
    QString Error; // German, for the log book; empty when complete
};

THttpsResponse HttpsGet(const THttpsRequest& request, const std::function<void()>& pump);
