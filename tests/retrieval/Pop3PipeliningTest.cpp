// SPDX-License-Identifier: GPL-3.0-or-later
// Captures and deletions with commands sent ahead (PIPELINING) against the scripted server: each run is
// compared field for field with the same run on a server without PIPELINING.
#include "CheckFixture.h"
#include "FakePop3Server.h"
#include "retrieval/Deletion.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

const QByteArray kPipelining = "USER\r\nTOP\r\nUIDL\r\nPIPELINING\r\n";

class Pop3Pipelining : public ::testing::Test
{
protected:
    // A fixture with one account on a scripted server; pipelining: the server lists PIPELINING.
    struct TRun
    {
        TRun(TFakePop3Script script, bool pipelining)
        {
            if (pipelining)
                script.Capabilities = kPipelining;
            server = std::make_unique<TFakePop3Server>(script);
            const quint16 port = server->Start();
            EXPECT_NE(port, 0);
            F.AddAccount(port, QStringLiteral("bob"), QStringLiteral("secret"));
        }
        TOutcome Check() { return CheckOutcome(F); }
        QStringList Received(const QString& word) const
        {
            return server->Received().filter(QRegularExpression(QStringLiteral("^") + word + QStringLiteral("\\b")));
        }

        std::unique_ptr<TFakePop3Server> server;
        TCheckFixture F;
    };
};

QStringList Numbered(const char* format, int from, int to, int step = 1)
{
    QStringList lines;
    for (int i = from; step > 0 ? i <= to : i >= to; i += step)
        lines.append(QString::fromLatin1(format).arg(i));
    return lines;
}

} // namespace

TEST_F(Pop3Pipelining, CaptureKeepsItsWindowAndEndsAsWithoutPipelining)
{
    struct Case
    {
        const char* name;
        QList<int> refused; // TOP answered "-ERR"
        int dropAtTop;      // the connection is cut in the reply to this TOP; 0: never
    };
    const Case cases[] = {
        {"all messages", {}, 0},
        {"refusals in the middle of a window", {5, 40}, 0},
        {"connection cut in the middle of a window", {}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFakePop3Script script;
        script.Messages = MakeMessages(70);
        script.RefusedMessages = c.refused;
        if (c.dropAtTop) {
            script.DropCommand = "TOP";
            script.DropOccurrence = c.dropAtTop;
            script.DropAfterBytes = 30;
        }
        TRun plain(script, false);
        const TOutcome expected = plain.Check();
        EXPECT_EQ(plain.Received(QStringLiteral("TOP")).size(), c.dropAtTop ? c.dropAtTop : 70);

        // Replies held until the client waits: what it has on its way shows at the server.
        if (!c.dropAtTop)
            script.HoldMs = 30;
        TRun pipelined(script, true);
        const TOutcome outcome = pipelined.Check();
        if (c.dropAtTop) {
            // Replies that were on their way when the server cut may be lost with the connection: the check
            // ends with the same error and keeps a part of what the plain run kept, each message once.
            EXPECT_EQ(outcome.result, -1);
            // Closed or reset, as the commands still on their way meet the closed socket.
            for (const QString& status : {outcome.status, expected.status})
                EXPECT_TRUE(status == QStringLiteral("Fehler: : Die Verbindung wurde vom Server geschlossen.") ||
                            status == QStringLiteral("Fehler: : Die Verbindung wurde vom Server getrennt."))
                    << status.toStdString();
            EXPECT_EQ(outcome.errorMark, 1);
            EXPECT_FALSE(outcome.mails.isEmpty());
            EXPECT_EQ(outcome.mails, expected.mails.mid(0, outcome.mails.size()));
            EXPECT_EQ(outcome.known, expected.known.mid(0, outcome.mails.size()));
        } else {
            EXPECT_EQ(outcome, expected);
            EXPECT_EQ(pipelined.Received(QStringLiteral("TOP")), Numbered("TOP %1 100", 1, 70));
            EXPECT_EQ(pipelined.server->MaxHeld(), TPop3Client::kPipelineWindow);
        }
        pipelined.F.ExpectIdle();
    }
}

TEST_F(Pop3Pipelining, StopEndsAfterTheMessageBeingReadAndDropsTheRest)
{
    TFakePop3Script script;
    script.Messages = MakeMessages(40);
    script.Capabilities = kPipelining;
    TRun run(script, true);
    bool pressed = false;
    run.F.port.onPump = [&] {
        if (!pressed && run.F.port.log.contains(QStringLiteral("status: Wende Regeln an auf Nachricht 5 ..."))) {
            pressed = true;
            PressStop(run.F.core);
        }
    };
    const TOutcome stopped = run.Check();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(stopped.result, -1);
    EXPECT_EQ(stopped.status, QStringLiteral("Abbruch durch Nutzer."));
    EXPECT_EQ(stopped.known, Numbered("%1 uid-%1", 1, 5));
    EXPECT_EQ(run.F.Subjects(), Numbered("Nachricht %1", 1, 5));
    // The replies on their way were read to the end: the session closed cleanly.
    EXPECT_EQ(run.server->Received().last(), QStringLiteral("QUIT"));
    run.F.ExpectIdle();

    run.F.port.onPump = nullptr;
    run.F.ClearTrace();
    EXPECT_EQ(run.Check().result, 40);
    EXPECT_EQ(run.F.SentStartingWith(QStringLiteral("TOP")), Numbered("TOP %1 100", 6, 40));
    EXPECT_EQ(run.F.Subjects(), Numbered("Nachricht %1", 1, 40));
}

TEST_F(Pop3Pipelining, DeletionSendsItsDeleAheadAndRemovesWhatWasAnswered)
{
    struct Case
    {
        const char* name;
        QByteArray deleReply; // empty: "+OK"
    };
    for (const Case& c : {Case{"accepted", {}}, Case{"refused", "-ERR locked\r\n"}}) {
        SCOPED_TRACE(c.name);
        TFakePop3Script script;
        script.Messages = MakeMessages(40);
        script.HoldMs = 30;
        if (!c.deleReply.isEmpty())
            script.Replies["DELE"] = c.deleReply;
        TRun run(script, true);
        ASSERT_EQ(run.Check().result, 40);
        run.F.port.log.clear();

        TIntArray all;
        for (int i = 1; i <= 40; ++i)
            all.push_back(i);
        const TDeleteResult result = DeleteMessages(run.F.core, 1, all, false);

        EXPECT_LE(run.server->MaxHeld(), TPop3Client::kPipelineWindow);
        if (c.deleReply.isEmpty()) {
            EXPECT_TRUE(result.Ok);
            EXPECT_EQ(result.Deleted, 40);
            EXPECT_EQ(run.Received(QStringLiteral("DELE")), Numbered("DELE %1", 40, 1, -1));
            EXPECT_EQ(run.server->MaxHeld(), TPop3Client::kPipelineWindow);
            EXPECT_EQ(run.F.Subjects(), QStringList());
        } else {
            EXPECT_FALSE(result.Ok);
            EXPECT_EQ(result.Error, QStringLiteral("Kann Nachricht nicht löschen"));
            EXPECT_EQ(run.F.Subjects(), Numbered("Nachricht %1", 1, 40));
            EXPECT_TRUE(run.F.port.Saw(QStringLiteral("logbook: 12 Kann Nachricht nicht löschen (Konto)")));
        }
        EXPECT_EQ(run.server->Received().last(), QStringLiteral("QUIT"));
        run.F.ExpectIdle();
    }
}
