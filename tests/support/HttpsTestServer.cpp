// SPDX-License-Identifier: GPL-3.0-or-later
#include "HttpsTestServer.h"

#include "TestCertificates.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// Defaulted out of line because FDir and FProcess need no setup before Start().
THttpsTestServer::THttpsTestServer() = default;

THttpsTestServer::~THttpsTestServer()
{
    // A server that is still running is killed and given up to three seconds to exit, so the
    // python3 process does not keep running after the test.
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.kill();
        FProcess.waitForFinished(3000);
    }
}

bool THttpsTestServer::OpenSsl(const QStringList& arguments, QString* error) const
{
    return RunOpenSsl(arguments, FDir.path(), error);
}

bool THttpsTestServer::Put(const QString& path, const QByteArray& bytes) const
{
    // The path is joined as given, so "a/b.txt" lands in Root()/a/b.txt, with missing folders made
    // first; success needs the full byte count written.
    const QString full = Root() + QLatin1Char('/') + path;
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool THttpsTestServer::Start(QString* error)
{
    // The folder to serve must exist and the certificates must be on disk before the start,
    // because server.pem and server.key go to the script as arguments.
    QDir().mkpath(Root());
    if (!MakeTestCertificates(FDir.path(), error))
        return false;
    // Separate channels keep stdout for the "PORT n" line alone, while stderr is kept as the
    // failure reason.
    FProcess.setProcessChannelMode(QProcess::SeparateChannels);
    FProcess.start(QStringLiteral("python3"),
                   {QStringLiteral(PRAVON_SOURCE_DIR "/tests/support/https_server.py"), Root(),
                    FDir.filePath(QStringLiteral("server.pem")), FDir.filePath(QStringLiteral("server.key"))});
    QDeadlineTimer deadline(10000);
    QByteArray output;
    // Reads stdout until a whole line has come, for ten seconds at most; a process that ended
    // without output leaves the loop early.
    while (!deadline.hasExpired() && !output.contains('\n')) {
        if (!FProcess.waitForReadyRead(100) && FProcess.state() == QProcess::NotRunning)
            break;
        output += FProcess.readAllStandardOutput();
    }
    if (!output.startsWith("PORT ")) {
        *error = QStringLiteral("https_server.py did not start: ") + QString::fromLocal8Bit(FProcess.readAllStandardError());
        return false;
    }
    // For "PORT 43210\n", mid(5) gives "43210\n", trimmed to 43210; a value that is not a number
    // gives 0, so Start returns false.
    FPort = quint16(output.mid(5).trimmed().toUInt());
    return FPort != 0;
}
