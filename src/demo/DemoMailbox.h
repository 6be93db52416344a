// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "demo/DemoPop3Server.h"
#include "platform/StandardPaths.h"
#include "platform/UserProtection.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

// The built-in demo mailbox for "--demo": the shipped messages from the "demo" folder beside the
// executable served on 127.0.0.1, and a fresh temporary data folder with one account for it. The folder
// and the server live as long as this object; start the program's start-up sequence on DataDir().
class TDemoMailbox
{
public:
    TDemoMailbox();
    ~TDemoMailbox();
    TDemoMailbox(const TDemoMailbox&) = delete;
    TDemoMailbox& operator=(const TDemoMailbox&) = delete;

    // The "demo" folder in the program folder.
    static QString DefaultMessageFolder();

    // Loads the messages, starts the server and prepares the data folder; false with a German error text.
    bool Start(QString* error);
    bool Start(const QString& messageFolder, QString* error);
    // Stops the server; the data folder is removed with this object.
    void Stop();

    quint16 Port() const;
    // The prepared data folder, ending with "/"; empty before Start().
    QString DataDir() const;
    // The running server, for tests; nullptr before Start().
    TDemoPop3Server* Server() { return FServer.get(); }

    // Settings file name stem and user protection used for the account file; the defaults fit the running
    // program, tests change them before Start().
    QString ProgramName = StandardPaths::ProgramName();
    TUserProtectionContext Protection = TUserProtectionContext::Current();

private:
    std::unique_ptr<QTemporaryDir> FDataDir;
    std::unique_ptr<TDemoPop3Server> FServer;
};
