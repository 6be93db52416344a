// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The real window on the real core and the demo POP3 server, started the way the program starts it. The
// next dialog answers come from a queue (or a test clicks the real dialog instead); help pages are never
// opened in a browser.
#include "app/ui/DesktopSession.h"
#include "app/ui/MailPage.h"
#include "app/ui/MainWindow.h"
#include "core/PravonCore.h"
#include "demo/DemoMailbox.h"
#include "demo/DemoPop3Server.h"
#include "mailview/ui/MailGrid.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTableView>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

struct TWindowOptions
{
    bool Demo = true;
    QString DataDir;
    // Wait until the start-up check has filled the grid.
    bool WaitForRows = true;
    // Answer dialogs from the queue; false: the real dialog opens.
    bool ScriptedDialogs = true;
    // Runs once the window exists, before the start-up (after the fixture's own preparation).
    std::function<void(TfmMain&)> prepareWindow;
};

class TWindowFixture
{
public:
    explicit TWindowFixture(TWindowOptions options = {})
    {
        TDesktopOptions desktop;
        desktop.Demo = options.Demo;
        desktop.DataDir = options.DataDir;
        desktop.StartCheckDelayMs = 0;
        // The shipped defaults, demo messages and help beside the program, not beside the test.
        desktop.ProgramDir = QStringLiteral(PRAVON_BINARY_DIR "/bin/");
        const bool scripted = options.ScriptedDialogs;
        desktop.prepareWindow = [this, scripted, prepare = options.prepareWindow](TfmMain& window) {
            window.openHelpFile = [this](const QString& file) { helpFiles.push_back(file); };
            if (scripted)
                window.dialogOverride = [this](const TDialogRequest& request) {
                    dialogs.push_back(request);
                    if (answers.empty())
                        return TDialogAnswer{request.Buttons & DialogButton::OK ? TDialogResult::OK : TDialogResult::No, false};
                    const TDialogAnswer answer = answers.front();
                    answers.pop_front();
                    return answer;
                };
            if (prepare)
                prepare(window);
        };
        session = std::make_unique<TDesktopSession>(desktop);
        started = session->Start();
        if (started != TDesktopSession::kRunning) {
            ADD_FAILURE() << "the window did not start: " << started;
            return;
        }
        if (options.WaitForRows) {
            EXPECT_TRUE(WaitFor([this] { return Rows() >= 21 && !Core().FChecking; }, 60000)) << Rows();
        }
    }
    ~TWindowFixture()
    {
        if (session && started == TDesktopSession::kRunning)
            session->Quit();
        session.reset();
    }

    static bool WaitFor(const std::function<bool()>& condition, int msecs = 20000)
    {
        QDeadlineTimer deadline(msecs);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
    static void Pump(int msecs)
    {
        QDeadlineTimer deadline(msecs);
        while (!deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    TfmMain& Window() const { return session->Window(); }
    TPravonCore& Core() const { return session->Core(); }
    TMailPage& Mails() const { return *Window().MailPage(); }
    TMailGrid& Grid() const { return Mails().Grid(); }
    int Rows() const { return Grid().Model().rowCount(); }
    TDemoPop3Server& Server() const { return *session->Demo()->Server(); }
    template <typename T> T* Find(const QString& name) const { return Window().findChild<T*>(name); }
    // The plain text of a cell as a screen reader reads it.
    QString Cell(int row, int column) const
    {
        return Grid().Model().index(row, column).data(Qt::AccessibleTextRole).toString();
    }

    std::unique_ptr<TDesktopSession> session;
    int started = 0;
    std::deque<TDialogAnswer> answers;
    std::vector<TDialogRequest> dialogs;
    std::vector<QString> helpFiles;
};
