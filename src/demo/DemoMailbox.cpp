// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo/DemoMailbox.h"

#include "crypto/LazyOpenssl.h"
#include "demo/DemoMessage.h"
#include "demo/DemoSetup.h"
#include "platform/StandardPaths.h"

#include <QDir>
#include <QRandomGenerator>

namespace {

// A fresh password for every run: the demo account needs one, and none is built into the program.
QByteArray RandomPassword()
{
    // This alphabet of 57 characters leaves out l, I, O, 0 and 1.
    static const char kAlphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QByteArray password;
    for (int i = 0; i < 20; ++i)
        password += kAlphabet[QRandomGenerator::system()->bounded(static_cast<int>(sizeof kAlphabet - 1))];
    return password;
}

} // namespace

TDemoMailbox::TDemoMailbox() = default;

TDemoMailbox::~TDemoMailbox()
{
    // The server is stopped first. The members are then destroyed, the server before the folder,
    // and QTemporaryDir removes the folder by default.
    Stop();
}

QString TDemoMailbox::DefaultMessageFolder()
{
    return QDir(StandardPaths::ProgramFolder()).filePath(QStringLiteral("demo"));
}

bool TDemoMailbox::Start(QString* error)
{
    return Start(DefaultMessageFolder(), error);
}

bool TDemoMailbox::Start(const QString& messageFolder, QString* error)
{
    Stop();
    FDataDir.reset();
    QList<TDemoMessage> messages;
    if (!DemoMessages::LoadFolder(messageFolder, &messages, error))
        return false;

    // QTemporaryDir replaces the XXXXXX with a unique suffix.
    auto dataDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pravon-demo-XXXXXX"));
    if (!dataDir->isValid()) {
        *error =
            QStringLiteral("Beenden Sie bitte die Anwendung. Sie benötigen Schreibrechte im Verzeichnis: ") +
            QDir::tempPath();
        return false;
    }
    QByteArray password = RandomPassword();
    auto server = std::make_unique<TDemoPop3Server>(DemoAccount::Login().toUtf8(), password, messages);
    QString passwordText = QString::fromLatin1(password);
    // The password is needed only by the server and the account setup; the byte copy is cleansed
    // right after the server has its own.
    OPENSSL_cleanse(password.data(), static_cast<size_t>(password.size()));
    const bool ready =
        server->Start(error) && PrepareDemoDataDirectory(dataDir->path(), server->Port(), passwordText, error,
                                                         ProgramName, Protection);
    // The text copy is overwritten whether or not the setup succeeded.
    passwordText.fill(u'\0');
    if (!ready)
        return false;
    // The members are replaced only on success. On failure, the new server and folder are
    // destroyed here, and the folder goes with them.
    FDataDir = std::move(dataDir);
    FServer = std::move(server);
    return true;
}

void TDemoMailbox::Stop()
{
    if (FServer)
        FServer->Stop();
}

quint16 TDemoMailbox::Port() const
{
    return FServer ? FServer->Port() : 0;
}

QString TDemoMailbox::DataDir() const
{
    return FDataDir ? FDataDir->path() + u'/' : QString();
}
