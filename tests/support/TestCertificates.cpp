// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestCertificates.h"

#include <QFile>
#include <QProcess>

bool RunOpenSsl(const QStringList& arguments, const QString& directory, QString* error)
{
    QProcess process;
    process.setWorkingDirectory(directory);
    // Merged channels let readAll return stdout and stderr together as the error reason.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    // A timeout after 60 seconds, a crash or a nonzero exit code all count as failure; an openssl
    // that cannot be started also fails the wait.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("openssl %1 failed: %2")
                         .arg(arguments.value(0), QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

bool MakeTestCertificates(const QString& directory, QString* error)
{
    // This extension file makes the server certificate valid for localhost, not a CA, and for
    // server use; it must exist before the signing step, which reads it.
    QFile ext(directory + QStringLiteral("/server.ext"));
    if (!ext.open(QIODevice::WriteOnly) ||
        ext.write("subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n") < 0) {
        if (error)
            *error = QStringLiteral("cannot write server.ext");
        return false;
    }
    // Closing flushes the file before openssl reads it.
    ext.close();
    // The shared options make a new P-256 EC key that is written unencrypted (-nodes), so openssl
    // never asks for a passphrase.
    const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes")};
    // The steps run in order with &&: a self-signed CA, then a server key and CSR, then the CA
    // signs the CSR with server.ext; the first failure stops the chain and keeps its reason.
    // -CAcreateserial writes a serial file into the folder.
    return RunOpenSsl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                          QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                      QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                                      QStringLiteral("-subj"), QStringLiteral("/CN=Pravon Test CA")},
                      directory, error) &&
           RunOpenSsl(QStringList{QStringLiteral("req")} + ec +
                          QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                                      QStringLiteral("server.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost")},
                      directory, error) &&
           RunOpenSsl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                       QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                       QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("server.pem"),
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("server.ext")},
                      directory, error);
}
