// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SingleInstance.h"

#include "PrintTo.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

TEST(SlotMessage, WakeUpPayloadAndParsing)
{
    // The wake-up payload is four parts separated by ### and ended by CRLF, with TF as the first
    // part.
    EXPECT_EQ(SlotMessage::WakeUpPayload(), QStringLiteral("TF###NNN###NN###NN\r\n"));
    struct Case
    {
        const char* payload;
        bool wakeUp;
    };
    // IsWakeUp checks for the TF head and exactly four parts; what the other three hold does not
    // matter, as the a/b/c case shows.
    const Case cases[] = {
        {"TF###NNN###NN###NN\r\n", true},      {"TF###a###b###c\r\n", true},
        {"TF###NNN###NN\r\n", false},          // three parts
        {"TF###NNN###NN###NN###X\r\n", false}, // five parts
        {"XX###NNN###NN###NN\r\n", false},     {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SlotMessage::IsWakeUp(QString::fromLatin1(c.payload)), c.wakeUp) << c.payload;

    const TSlotMessage sent{QStringLiteral("anna"), QStringLiteral("rechner"), SlotMessage::WakeUpPayload()};
    const QByteArray bytes = SlotMessage::Build(sent);
    // Build writes the word Message, the user name, the machine name and the payload, each on its
    // own CRLF line; the payload brings its own CRLF.
    EXPECT_EQ(bytes, QByteArray("Message\r\nanna\r\nrechner\r\nTF###NNN###NN###NN\r\n"));
    TSlotMessage received;
    ASSERT_TRUE(SlotMessage::Parse(bytes, &received));
    EXPECT_EQ(received.UserName, sent.UserName);
    EXPECT_EQ(received.Payload, sent.Payload);
    // Each prefix of up to 21 of the 44 bytes ends before the CRLF after rechner, which sits at
    // bytes 22 and 23, so none holds a complete header and each is refused.
    for (qsizetype cut = 0; cut < 22; ++cut)
        EXPECT_FALSE(SlotMessage::Parse(bytes.left(cut), &received)) << cut;
    // A header word other than Message is refused.
    EXPECT_FALSE(SlotMessage::Parse("Nachricht\r\na\r\nb\r\nTF", &received));
}

TEST(SingleInstance, SecondLockFailsAndTheMessageArrives)
{
    TTempDir dir;
    TSingleInstance first(dir.Path());
    // The first instance holds the lock in the folder and listens for messages.
    ASSERT_TRUE(first.Acquire());
    ASSERT_TRUE(first.StartReceiver());
    // The spies are attached before anything is sent, so no emission is missed.
    QSignalSpy wakeUps(&first, &TSingleInstance::WakeUpRequested);
    QSignalSpy messages(&first, &TSingleInstance::MessageReceived);

    TSingleInstance second(dir.Path());
    // The lock is already held, so the second instance can only send to the first.
    EXPECT_FALSE(second.Acquire());
    EXPECT_TRUE(second.SendWakeUp());
    EXPECT_TRUE(second.Send({QStringLiteral("u"), QStringLiteral("c"), QStringLiteral("TF###x###y\r\n")}));
    QElapsedTimer clock;
    clock.start();
    // Messages arrive through this thread's event loop, so it is pumped in 20 ms slices for up to
    // 3 s.
    while (messages.count() < 2 && clock.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // MessageReceived fires for each message, whatever its payload.
    EXPECT_EQ(messages.count(), 2);
    EXPECT_EQ(wakeUps.count(), 1); // the three-part payload does nothing
}

// What a killed instance leaves behind is replaced by a socket only its user can reach; making it leaves
// nothing else in the folder, and the socket goes with the instance.
TEST(SingleInstance, StaleSocketIsReplacedByAPrivateOne)
{
    TTempDir dir;
    // Held in a unique_ptr so it can be destroyed in the middle of the test.
    auto first = std::make_unique<TSingleInstance>(dir.Path());
    ASSERT_TRUE(first->Acquire());
    // The receiver's socket path in the file name encoding, for the raw socket calls below.
    const QByteArray path = QFile::encodeName(first->ServerName());
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // No terminator is copied; the rest of sun_path stays zero from the {} initialization.
        std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd); // bound, never listening, never removed
    }
    TSingleInstance second(dir.Path());
    // A bound socket nobody listens on refuses the connection, so sending fails within the 200 ms
    // given.
    EXPECT_FALSE(second.SendWakeUp(200));

    // StartReceiver has to cope with the leftover socket file at its path.
    ASSERT_TRUE(first->StartReceiver());
    struct stat info
    {
    };
    ASSERT_EQ(::lstat(path.constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // Only the owner may read and write it: the mode bits are exactly 0600.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // Hidden and system entries included, exactly the socket and the lock file remain.
    EXPECT_EQ(
        QDir(dir.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList(
            {QFileInfo(first->ServerName()).fileName(), QFileInfo(first->LockFileName()).fileName()}));

    QSignalSpy wakeUps(first.get(), &TSingleInstance::WakeUpRequested);
    EXPECT_TRUE(second.SendWakeUp());
    // wait runs the event loop for up to 3 s until the signal arrives.
    EXPECT_TRUE(wakeUps.wait(3000));

    first.reset();
    // Destroying the instance removes the socket file, so lstat fails.
    EXPECT_NE(::lstat(path.constData(), &info), 0);
    EXPECT_FALSE(second.SendWakeUp(200));
}

// The receiver takes a message up to the size bound; a peer that sends more is cut off before it ends its
// stream, and what it sent is dropped unheard.
TEST(SingleInstance, PeerSendingMoreThanTheBoundIsCutOff)
{
    TTempDir dir;
    TSingleInstance first(dir.Path());
    ASSERT_TRUE(first.Acquire());
    ASSERT_TRUE(first.StartReceiver());
    QSignalSpy messages(&first, &TSingleInstance::MessageReceived);
    const QByteArray path = QFile::encodeName(first.ServerName());
    // A complete header with an empty payload, padded below with x bytes to the size wanted.
    const QByteArray head = SlotMessage::Build({QStringLiteral("u"), QStringLiteral("c"), QString()});
    // Runs this thread's event loop, where the receiver does its work, until done returns true or
    // ms milliseconds pass.
    const auto pump = [](int ms, const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };

    struct Case
    {
        const char* name;
        qsizetype size;
        bool cutOff;
    };
    const Case cases[] = {
        {"at the bound", SlotMessage::kMaxMessageSize, false},
        {"one byte over it", SlotMessage::kMaxMessageSize + 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        // The padding fills whatever the head leaves, so the total is exactly c.size bytes.
        const QByteArray bytes = head + QByteArray(c.size - head.size(), 'x');
        // MSG_NOSIGNAL keeps a receiver that already hung up from raising SIGPIPE, and the whole
        // message must go out in one send.
        ASSERT_EQ(::send(fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL),
                  bytes.size());

        // The stream stays open on our side: only the receiver can end it.
        bool closed = false;
        pump(500, [fd, &closed] {
            char byte = 0;
            // The read never blocks: 0 means the receiver closed its end, an error other than
            // EAGAIN or EWOULDBLOCK means the connection broke, and EAGAIN means it is still open.
            const ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT);
            closed = got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
            return closed;
        });
        // At the bound the connection stays open for the whole 500 ms; one byte over it, the
        // receiver closes it.
        EXPECT_EQ(closed, c.cutOff);
        ::close(fd);
        // A message at the bound gets up to 3 s after our close to arrive; for a peer that was cut
        // off, 200 ms confirm that nothing comes.
        pump(c.cutOff ? 200 : 3000, [&messages] { return messages.count() > 0; });
        EXPECT_EQ(messages.count(), c.cutOff ? 0 : 1);
    }
}

// The real program: a second start exits at once, writes nothing, and the first logs the wake-up.
TEST(SingleInstance, SecondProgramStartWakesTheFirst)
{
    // The built program itself, taken from the build tree.
    const QString program = QStringLiteral(PRAVON_BINARY_DIR "/bin/Pravon");
    ASSERT_TRUE(QFile::exists(program));
    TTempDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The data, runtime and config folders all point into the temporary folder, so this run shares
    // no folder with the user's own.
    env.insert(QStringLiteral("PRAVON_APPDATA"), dir.File(QStringLiteral("appdata")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.File(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.File(QStringLiteral("config")));
    // offscreen lets the GUI program start without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // appdata and run are created beforehand; config is not created here.
    QDir().mkpath(dir.File(QStringLiteral("appdata")));
    QDir().mkpath(dir.File(QStringLiteral("run")));

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted());
    const QString settings = dir.File(QStringLiteral("appdata/HVPravon3/Pravon.ini"));
    // Lists every file below appdata with its size and modification time, so any write shows up as
    // a difference.
    auto snapshot = [&dir] {
        QStringList files;
        QDirIterator it(dir.File(QStringLiteral("appdata")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            files.append(info.filePath() + QLatin1Char(' ') + QString::number(info.size()) +
                         QLatin1Char(' ') + info.lastModified().toString(Qt::ISODateWithMs));
        }
        return files;
    };
    // The first start writes its settings, then the shipped defaults: wait until the folder stays the same.
    QElapsedTimer clock;
    clock.start();
    QStringList settled;
    // Every 500 ms a snapshot is taken and compared with the one before; the loop ends once the
    // settings file exists and two snapshots in a row agree, or after 60 s.
    for (QStringList previous; clock.elapsed() < 60000; previous = settled) {
        QThread::msleep(500);
        settled = snapshot();
        if (QFile::exists(settings) && settled == previous)
            break;
    }
    ASSERT_TRUE(QFile::exists(settings));
    const QStringList before = snapshot();

    QProcess second;
    second.setProcessEnvironment(env);
    clock.restart();
    second.start(program, {});
    // The second start has to exit on its own within 15 s.
    ASSERT_TRUE(second.waitForFinished(15000));
    // About 0.3 s on an idle machine; sanitizers and a loaded CI machine need a wide margin.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(second.exitCode(), 0);
    // No file under appdata was created, grown or touched by the second start.
    EXPECT_EQ(snapshot(), before);

    clock.restart();
    QByteArray firstOutput;
    // The first instance's stderr is read in 100 ms waits until the line with Weckruf appears, for
    // up to 15 s.
    while (!firstOutput.contains("Weckruf") && clock.elapsed() < 15000) {
        first.waitForReadyRead(100);
        firstOutput += first.readAllStandardError();
    }
    EXPECT_TRUE(firstOutput.contains("Weckruf")) << firstOutput.toStdString();

    // terminate sends SIGTERM; NormalExit below means the program exited by itself instead of
    // being killed by the signal.
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    // A clean exit leaves the crash marker cleared.
    EXPECT_TRUE(QFile(settings).open(QIODevice::ReadOnly));
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The settings file holds Crash=0 after this exit.
    EXPECT_TRUE(file.readAll().contains("Crash=0"));
}
