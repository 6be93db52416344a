// SPDX-License-Identifier: GPL-3.0-or-later
#include "Dovecot.h"

#include "TestCertificates.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Process-wide state for Shared(): the start is tried once, and the instance or the first
// failure's reason is kept for every later call.
TDovecot* gShared = nullptr;
QString gReason;
bool gTried = false;

// Registered with atexit only after a successful start; deleting runs the destructor, which stops
// the process.
void StopShared()
{
    delete gShared;
    gShared = nullptr;
}

// Listens on port 0 to learn a free port, then closes it again. The port may be taken before
// dovecot binds it, which Start's retries and WaitReady's token check handle. It returns 0 if
// listen fails.
quint16 FreePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Changes the owner of path first and then of every entry below it, hidden ones included. It stops
// with false at the first failure, and a plain file ends the recursion.
bool ChownTree(const QString& path)
{
    if (::chown(QFile::encodeName(path).constData(), 65534, 65534) != 0)
        return false;
    const QDir dir(path);
    if (!QFileInfo(path).isDir())
        return true;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (!ChownTree(entry.filePath()))
            return false;
    }
    return true;
}

} // namespace

// Only the first call tries to start. The reason is written only when nullptr is returned and a
// reason pointer is given.
TDovecot* TDovecot::Shared(QString* reason)
{
    if (!gTried) {
        gTried = true;
        std::unique_ptr<TDovecot> instance(new TDovecot);
        if (instance->Start(&gReason)) {
            gShared = instance.release();
            std::atexit(StopShared);
        }
    }
    if (!gShared && reason)
        *reason = gReason;
    return gShared;
}

TDovecot::~TDovecot()
{
    Stop();
}

// A no-op without a child. Otherwise it sends SIGTERM and polls up to 200 times, 10 ms apart, for
// about 2 s. If the child is still there, SIGKILL is sent and the child reaped.
void TDovecot::Stop()
{
    if (FPid <= 0)
        return;
    ::kill(FPid, SIGTERM);
    // The master takes its login and mail processes with it; wait so that no port stays bound.
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(FPid, nullptr, WNOHANG) == FPid) {
            FPid = -1;
            return;
        }
        ::usleep(10000);
    }
    ::kill(FPid, SIGKILL);
    ::waitpid(FPid, nullptr, 0);
    FPid = -1;
}

bool TDovecot::MakeCertificates(QString* error)
{
    return MakeTestCertificates(FDir.path(), error);
}

bool TDovecot::Start(QString* error)
{
    const QString binary = QStandardPaths::findExecutable(
        QStringLiteral("dovecot"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    if (binary.isEmpty()) {
        *error = QStringLiteral("dovecot is not installed (apt: dovecot-core dovecot-pop3d)");
        return false;
    }
    if (::geteuid() != 0) {
        *error =
            QStringLiteral("the dovecot fixture needs root (its master starts login processes as dovenull)");
        return false;
    }
    if (!FDir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString dir = FDir.path();
    // Login, auth and mail processes run as other users; they must reach the files below.
    ::chmod(QFile::encodeName(dir).constData(), 0755);
    QDir().mkpath(dir + QStringLiteral("/home"));
    if (!MakeCertificates(error))
        return false;

    QFile templateFile(QStringLiteral(PRAVON_SOURCE_DIR "/tests/support/dovecot/dovecot.conf.in"));
    if (!templateFile.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("dovecot.conf.in not found");
        return false;
    }
    const QString configTemplate = QString::fromUtf8(templateFile.readAll());
    const QString configPath = FDir.filePath(QStringLiteral("dovecot.conf"));

    // Each of up to five attempts uses a fresh random token and two fresh ports. An attempt that
    // gets port 0 or the same port twice is skipped without starting anything.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const QByteArray token = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        FPlainPort = FreePort();
        FTlsPort = FreePort();
        if (FPlainPort == 0 || FTlsPort == 0 || FPlainPort == FTlsPort)
            continue;
        QString config = configTemplate;
        config.replace(QStringLiteral("@DIR@"), dir)
            .replace(QStringLiteral("@TOKEN@"), QString::fromLatin1(token))
            .replace(QStringLiteral("@PASSWORD@"), Password())
            .replace(QStringLiteral("@PLAIN_PORT@"), QString::number(FPlainPort))
            .replace(QStringLiteral("@TLS_PORT@"), QString::number(FTlsPort));
        QFile configFile(configPath);
        if (!configFile.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            configFile.write(config.toUtf8()) < 0) {
            *error = QStringLiteral("cannot write dovecot.conf");
            return false;
        }
        configFile.close();

        const QByteArray binaryPath = QFile::encodeName(binary);
        const QByteArray configArg = QFile::encodeName(configPath);
        const pid_t parent = ::getpid();
        FPid = ::fork();
        if (FPid == 0) {
            // Take dovecot down with the test process, even when the test crashes.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            // A parent that died before prctl ran would never send the death signal, so the child
            // exits instead.
            if (::getppid() != parent)
                ::_exit(1);
            ::execl(binaryPath.constData(), binaryPath.constData(), "-F", "-c", configArg.constData(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (FPid < 0) {
            *error = QStringLiteral("fork failed");
            return false;
        }
        if (WaitReady(token, error))
            return true;
        // Reaps the failed child before the next attempt.
        Stop();
    }
    // After the last attempt fails, dovecot's log is appended to the last error.
    QFile log(LogFile());
    if (log.open(QIODevice::ReadOnly))
        *error += QStringLiteral("\n") + QString::fromLocal8Bit(log.readAll());
    return false;
}

bool TDovecot::WaitReady(const QByteArray& token, QString* error)
{
    QElapsedTimer timer;
    timer.start();
    // Polls for up to 20 s and fails at once if the child exits. Once the plain port answers, its
    // first line must carry the token and the TLS port must accept. Otherwise it fails without
    // polling further, leaving the retry to Start.
    while (timer.elapsed() < 20000) {
        if (::waitpid(FPid, nullptr, WNOHANG) == FPid) {
            FPid = -1;
            *error = QStringLiteral("dovecot ended at start (port taken?)");
            return false;
        }
        QTcpSocket plain;
        plain.connectToHost(QHostAddress::LocalHost, FPlainPort);
        if (plain.waitForConnected(500) && plain.waitForReadyRead(2000)) {
            const QByteArray greeting = plain.readLine();
            QTcpSocket tls;
            tls.connectToHost(QHostAddress::LocalHost, FTlsPort);
            // The greeting carries this instance's token: a foreign server on a reused port does not count.
            if (greeting.contains(token) && tls.waitForConnected(2000))
                return true;
            *error = QStringLiteral("another server answers on port %1").arg(FPlainPort);
            return false;
        }
        QThread::msleep(20);
    }
    *error = QStringLiteral("dovecot did not answer within 20 s");
    return false;
}

// Deletes the user's home and builds a fresh Maildir. Message i goes into cur as MessageUidl(i +
// 1) with ":2,S", and the home is then handed over with ChownTree. An empty list leaves an empty
// mailbox, and a short write fails.
bool TDovecot::FillMailbox(const QString& user, const QList<QByteArray>& messages, QString* error) const
{
    const QString home = FDir.filePath(QStringLiteral("home/") + user);
    QDir(home).removeRecursively();
    const QString maildir = home + QStringLiteral("/Maildir");
    for (const char* sub : {"cur", "new", "tmp"}) {
        if (!QDir().mkpath(maildir + QLatin1Char('/') + QLatin1String(sub))) {
            *error = QStringLiteral("cannot create %1").arg(maildir);
            return false;
        }
    }
    for (int i = 0; i < messages.size(); ++i) {
        QFile file(maildir + QStringLiteral("/cur/") + MessageUidl(i + 1) + QStringLiteral(":2,S"));
        if (!file.open(QIODevice::WriteOnly) || file.write(messages.at(i)) != messages.at(i).size()) {
            *error = QStringLiteral("cannot write %1").arg(file.fileName());
            return false;
        }
    }
    if (!ChownTree(home)) {
        *error = QStringLiteral("cannot hand %1 to nobody").arg(home);
        return false;
    }
    return true;
}
