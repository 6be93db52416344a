// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PrintTo.h"
#include "RecordingUiPort.h"
#include "TempDir.h"
#include "classify/Classifier.h"
#include "core/PravonCore.h"
#include "retrieval/CheckCycle.h"
#include "retrieval/Pop3Client.h"
#include "storage/LocalMailStore.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QStringList>
#include <gtest/gtest.h>
#include <iostream>

// A core with one account on a loopback POP3 server, a recording UI port, a data folder of its own, and
// the protocol of the core's POP3 client.
class TCheckFixture
{
public:
    // The data folder lives in the test's own temp dir and ends with a slash, so file names can be
    // appended directly. The constructor turns off the online check, the AI filter, secure
    // deletion and delete confirmation, and sets a 30 s read timeout.
    TCheckFixture()
    {
        core.Dirs.DataDir = dir.Path() + QLatin1Char('/');
        core.Dirs.LocalCopyDir = core.Dirs.DataDir + QStringLiteral("MailDB/");
        core.Dirs.ProgramName = QStringLiteral("Pravon");
        core.Options.CheckOnline = false;
        core.Options.NoError = false;
        core.Options.AIFilter = false;
        core.Options.KillSecure = false;
        core.Options.DeleteComfirm = false;
        core.Check.Pop3.ReadTimeoutMs = 30000;
        // The core reads the time from the member now, so a test can move the clock by assigning
        // to it.
        core.Clock = [this] { return now; };
        TPop3Client& client = Pop3ClientOf(core);
        // Collects every protocol line of the client. Sent and DumpOnFailure read from it, while
        // status log lines are discarded.
        client.trace = [this](const QString& line) { trace.append(line); };
        client.statusLog = [](const QString&) {};
    }

    // Plain USER/PASS login without SSL, always enabled. The name defaults to Konto, which is the
    // account name in the expected log texts.
    TAccount& AddAccount(quint16 port, const QString& login, const QString& password,
                         const QString& name = QStringLiteral("Konto"))
    {
        TAccount& account = core.AddAccount();
        account.AccountName = name;
        account.Pop3Server = QStringLiteral("127.0.0.1");
        account.Pop3Port = QString::number(port);
        account.Login = login;
        account.Password = password;
        account.AuthType = TAuthType::UserPass;
        account.SSLType = TSslType::None;
        account.Enabled = true;
        return account;
    }

    // Every guard flag is down and the connection is closed.
    void ExpectIdle()
    {
        EXPECT_FALSE(core.FBusy);
        EXPECT_FALSE(core.FChecking);
        EXPECT_FALSE(core.FDeleting);
        EXPECT_FALSE(Pop3ClientOf(core).Connected());
    }

    // The commands the client sent ("TOP 4 100", "DELE 5", ...), without the login.
    QStringList Sent() const
    {
        // Client lines carry the prefix "C: ", and mid(3) strips it.
        QStringList commands;
        for (const QString& line : trace) {
            if (line.startsWith(QStringLiteral("C: ")))
                commands.append(line.mid(3));
        }
        return commands;
    }
    // The commands of one kind ("TOP", "DELE"...).
    QStringList SentStartingWith(const QString& word) const
    {
        QStringList commands;
        for (const QString& command : Sent()) {
            // Matches the word alone or followed by a space, so that "TOP" does not also match a
            // longer command beginning with those letters.
            if (command == word || command.startsWith(word + QLatin1Char(' ')))
                commands.append(command);
        }
        return commands;
    }
    void ClearTrace() { trace.clear(); }

    QStringList Subjects(int accountNumber = 1) const
    {
        QStringList subjects;
        const TAccount* account = core.AccountByNumber(accountNumber);
        for (int i = 0; i < account->Mails.Count(); ++i)
            subjects.append(account->Mails.Items(i)->Subject);
        return subjects;
    }
    // File names only, sorted by name, so the order is stable across runs.
    QStringList CopyFiles() const { return QDir(core.Dirs.LocalCopyDir).entryList(QDir::Files, QDir::Name); }
    void DumpOnFailure(bool failed) const
    {
        // The client trace, a "---" line, then the UI log.
        if (failed)
            std::cout << (trace + QStringList{QStringLiteral("---")} + port.log)
                             .join(QLatin1Char('\n'))
                             .toStdString()
                      << std::endl;
    }

    // The declaration order matters: dir and port are built before core, which takes port and is
    // set up by the constructor with dir's path.
    TTempDir dir;
    TRecordingUiPort port;
    TPravonCore core{port};
    QStringList trace;
    // A fixed clock, so that the dates the core derives from it do not depend on when the test
    // runs.
    QDateTime now{QDate(2026, 12, 14), QTime(9, 5, 3, 7)};
};

// What a check leaves behind that the user or the next check can see.
struct TOutcome
{
    int result = 0;
    QStringList mails; // subject, sender, number, size, UIDL of each captured message
    QStringList known; // the account's UIDL lines
    QString status;
    QStringList shown; // status bar, mini-log and log book lines, in order
    int errorMark = 0;

    // Compares every field, so EXPECT_EQ on two outcomes fails on any difference, and PrintTo
    // shows all of them.
    bool operator==(const TOutcome& o) const
    {
        return result == o.result && mails == o.mails && known == o.known && status == o.status &&
               shown == o.shown && errorMark == o.errorMark;
    }
};

// gtest finds this overload by argument-dependent lookup and uses it in failure messages.
inline void PrintTo(const TOutcome& o, std::ostream* os)
{
    *os << "result " << o.result << ", status " << o.status.toStdString() << ", mark " << o.errorMark
        << "\nmails: " << o.mails.join(QStringLiteral(" | ")).toStdString()
        << "\nknown: " << o.known.join(QStringLiteral(" | ")).toStdString()
        << "\nshown: " << o.shown.join(QStringLiteral("\n       ")).toStdString();
}

// Checks account 1 and returns what it left behind.
inline TOutcome CheckOutcome(TCheckFixture& F)
{
    // Cleared first so that shown holds only the lines of this check.
    F.port.log.clear();
    TOutcome o;
    o.result = CheckAccount(F.core, 1, true);
    const TAccount& account = *F.core.AccountByNumber(1);
    for (int i = 0; i < account.Mails.Count(); ++i) {
        const TMailInformation& mail = *account.Mails.Items(i);
        // The first arg fills %1 and %2, the second %3, and the last %4 and %5.
        o.mails.append(QStringLiteral("%1 %2 %3 %4 %5")
                           .arg(mail.Subject, mail.FromAddress())
                           .arg(mail.MailNumber)
                           .arg(mail.Size, mail.UID));
    }
    o.known = account.UIDLs;
    o.status = account.Status;
    // Keeps only the status, mini-log and log book lines, so balloons and dialogs do not enter the
    // comparison.
    for (const QString& line : F.port.log) {
        if (line.startsWith(QStringLiteral("status:")) || line.startsWith(QStringLiteral("minilog:")) ||
            line.startsWith(QStringLiteral("logbook:")))
            o.shown.append(line);
    }
    o.errorMark = F.core.FErrorMark;
    return o;
}

// A small message with a subject, a sender and a Message-ID; extraBody lines make it larger.
inline QByteArray MakeMessage(int number, const QString& subject,
                              const QString& from = QStringLiteral("anna@example.org"), int extraBody = 0)
{
    // CRLF line ends throughout, and a Message-ID of the form m<number>@example.org, so each
    // number gives a distinct message.
    QByteArray message =
        "From: " + from.toUtf8() + "\r\nTo: bob@example.org\r\nSubject: " + subject.toUtf8() +
        "\r\nDate: Mon, 14 Dec 2026 10:00:00 +0100\r\nMessage-ID: <m" + QByteArray::number(number) +
        "@example.org>\r\n\r\nHallo " + QByteArray::number(number) + "\r\n";
    // Each extra line adds a fixed sentence with its index, to grow the message for size-dependent
    // paths.
    for (int i = 0; i < extraBody; ++i)
        message +=
            "Zeile " + QByteArray::number(i) + " mit etwas Text, damit die Nachricht groesser wird.\r\n";
    return message;
}

// count messages, numbered from firstNumber, each with the subject "Nachricht <number>".
inline QList<QByteArray> MakeMessages(int count, int firstNumber = 1)
{
    QList<QByteArray> messages;
    for (int i = 0; i < count; ++i)
        messages.append(MakeMessage(firstNumber + i, QStringLiteral("Nachricht %1").arg(firstNumber + i)));
    return messages;
}
