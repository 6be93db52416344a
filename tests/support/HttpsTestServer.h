// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A local HTTPS server (tests/support/https_server.py) with a certificate for "localhost" signed by a test
// CA made at start; files are served from Root(). "/redirect-http/..." redirects to plain http,
// "/stall/..." sends one byte and stops.
class THttpsTestServer
{
public:
    THttpsTestServer();
    ~THttpsTestServer();

    // False with a reason when openssl or python3 fail.
    bool Start(QString* error);
    quint16 Port() const { return FPort; }
    QString Root() const { return FDir.filePath(QStringLiteral("root")); }
    QString CaFile() const { return FDir.filePath(QStringLiteral("ca.pem")); }
    // Writes a file below Root() (folders made as needed).
    bool Put(const QString& path, const QByteArray& bytes) const;
    // Runs openssl in the server's folder; for keys and signatures of the tests.
    bool OpenSsl(const QStringList& arguments, QString* error) const;
    QString FilePath(const QString& name) const { return FDir.filePath(name); }

private:
    QTemporaryDir FDir;
    QProcess FProcess;
    quint16 FPort = 0;
};
