// SPDX-License-Identifier: GPL-3.0-or-later
// Signatures from a local HTTPS server: only a whole, signed file with signature lines replaces
// "Dangerous.def"; every other answer keeps the old file and list.
#include "integration/SignatureDownload.h"

#include "HttpsTestServer.h"
#include "PrintTo.h"
#include "RecordingUiPort.h"
#include "TempDir.h"
#include "classify/Classifier.h"
#include "core/PravonCore.h"
#include "integration/HttpsDownload.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// kOld has one signature line, so the list counts 1 before any download. kNew has two, so a
// successful replacement counts 2.
const QByteArray kOld = "altes Muster=V\r\n";
const QByteArray kNew = "Viagra=S\r\nbestellen Sie jetzt=V\r\n";

// Every test builds its own fixture, so server, key pair, directories and core all start fresh.
struct TDownloadFixture
{
    THttpsTestServer server;
    TRecordingUiPort port;
    TPravonCore core{port};
    TTempDir program;
    TTempDir data;
    QString error;

    // Order matters here. The server must be running before OpenSsl makes the key in its
    // directory. The old file must be written before it is loaded, which gives the starting count
    // of 1.
    TDownloadFixture()
    {
        EXPECT_TRUE(server.Start(&error)) << error.toStdString();
        // The tests' own key pair: the public half beside the program, the private one signs.
        EXPECT_TRUE(server.OpenSsl({QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("ed25519"),
                                    QStringLiteral("-out"), QStringLiteral("sign.key")},
                                   &error))
            << error.toStdString();
        // Only the public half is written into the program directory. The private key stays with
        // the server, where Publish uses it.
        EXPECT_TRUE(server.OpenSsl({QStringLiteral("pkey"), QStringLiteral("-in"), QStringLiteral("sign.key"), QStringLiteral("-pubout"),
                                    QStringLiteral("-out"), program.File(QStringLiteral("Dangerous.pub"))},
                                   &error))
            << error.toStdString();
        // The core is pointed at the two temporary directories, so the download reads and writes
        // only there.
        core.Dirs.ProgramDir = program.Path() + QLatin1Char('/');
        core.Dirs.DataDir = data.Path() + QLatin1Char('/');
        data.Write(QStringLiteral("Dangerous.def"), kOld);
        core.Classifier().FSignatures.LoadFromFile(core.Dirs.DataFile(QStringLiteral("Dangerous.def")));
        // The update address is the local server. Publish places the file under "pravonupd/" of
        // the server root.
        core.Options.UpdateBaseUrl = QStringLiteral("https://localhost:%1/").arg(server.Port());
    }

    // Puts the file on the server with its signature (signed = false: a signature of other bytes).
    void Publish(const QByteArray& bytes, bool signedRight = true)
    {
        // The served file is written first. The signature is then made from a separate "to-sign"
        // copy, so a wrong signature can be produced without changing the bytes that are served.
        ASSERT_TRUE(server.Put(QStringLiteral("pravonupd/Dangerous.def"), bytes));
        const QString input = server.FilePath(QStringLiteral("to-sign"));
        QFile file(input);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(signedRight ? bytes : bytes + "x");
        file.close();
        // -rawin signs the input bytes directly, as Ed25519 needs. The result lands beside the
        // served file as Dangerous.def.sig.
        ASSERT_TRUE(server.OpenSsl({QStringLiteral("pkeyutl"), QStringLiteral("-sign"), QStringLiteral("-rawin"),
                                    QStringLiteral("-inkey"), QStringLiteral("sign.key"), QStringLiteral("-in"), input,
                                    QStringLiteral("-out"), server.Root() + QStringLiteral("/pravonupd/Dangerous.def.sig")},
                                   &error))
            << error.toStdString();
    }

    // Passing the server's CA file lets the test certificate verify.
    bool Download() { return DownloadSignatures(core, true, server.CaFile()); }
    QByteArray Installed() const { return data.Read(QStringLiteral("Dangerous.def")); }
};

} // namespace

TEST(SignatureDownload, SignedFileReplacesTheListAtOnce)
{
    TDownloadFixture f;
    f.Publish(kNew);
    // On failure, every recorded message is printed, joined by "|", to show what went wrong.
    ASSERT_TRUE(f.Download()) << f.port.Matching(QString()).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f.Installed(), kNew);
    // A count of 2 matches the two lines of kNew, so the classifier already holds the new list
    // right after the download.
    EXPECT_EQ(f.core.Classifier().FSignatures.Count(), 2);
    EXPECT_FALSE(f.port.Matching(QStringLiteral("Signaturen für verdächtige Inhalte aktualisiert.")).isEmpty());
    EXPECT_FALSE(f.port.Matching(QStringLiteral("Datei mit verdächtigen Mailinhalten aktualisiert")).isEmpty());
}

TEST(SignatureDownload, EveryOtherAnswerKeepsTheOldFile)
{
    const struct
    {
        const char* what;
        const char* reason;
        std::function<void(TDownloadFixture&)> prepare;
    } cases[] = {
        {"not found", "Antwort 404", [](TDownloadFixture&) {}},
        {"wrong signature", "Signatur ist ungültig", [](TDownloadFixture& f) { f.Publish(kNew, false); }},
        {"signed HTML page", "keine Signaturen", [](TDownloadFixture& f) { f.Publish("<html><body>Wartung</body></html>"); }},
        {"over the size limit", "größer als erlaubt",
         [](TDownloadFixture& f) { f.Publish(QByteArray(TSignatureList::kMaxFileSize + 10, 'a') + "\r\nx=S\r\n"); }},
        {"redirect to http", "Nur HTTPS",
         [](TDownloadFixture& f) {
             // The file itself is published correctly, so only the changed address can make this
             // case fail.
             f.Publish(kNew);
             f.core.Options.UpdateBaseUrl = QStringLiteral("https://localhost:%1/redirect-http").arg(f.server.Port());
         }},
        {"wrong host name", "nicht vertrauenswürdig",
         [](TDownloadFixture& f) {
             f.Publish(kNew);
             f.core.Options.UpdateBaseUrl = QStringLiteral("https://127.0.0.1:%1").arg(f.server.Port());
         }},
        {"plain http address", "Nur HTTPS",
         [](TDownloadFixture& f) {
             f.Publish(kNew);
             f.core.Options.UpdateBaseUrl = QStringLiteral("http://localhost:%1").arg(f.server.Port());
         }},
    };
    // A fresh fixture for each case keeps one case's published file or changed address from
    // reaching the next case.
    for (const auto& c : cases) {
        TDownloadFixture f;
        c.prepare(f);
        // Each case must fail, keep the old bytes, keep the count at 1 and record its reason. When
        // the reason is missing, messages containing "nicht geladen" are printed instead.
        EXPECT_FALSE(f.Download()) << c.what;
        EXPECT_EQ(f.Installed(), kOld) << c.what;
        EXPECT_EQ(f.core.Classifier().FSignatures.Count(), 1) << c.what;
        EXPECT_FALSE(f.port.Matching(QString::fromUtf8(c.reason)).isEmpty())
            << c.what << ": " << f.port.Matching(QStringLiteral("nicht geladen")).join(QLatin1Char('|')).toStdString();
    }
}

TEST(SignatureDownload, UnknownCaAndAStalledServerFail)
{
    TDownloadFixture f;
    f.Publish(kNew);
    // Without the CA file, the same correctly published file is refused and the old file stays
    // installed.
    EXPECT_FALSE(DownloadSignatures(f.core, true)) << "the test CA is not trusted without its file";
    EXPECT_EQ(f.Installed(), kOld);

    THttpsRequest request;
    request.Url = QStringLiteral("https://localhost:%1/stall/Dangerous.def").arg(f.server.Port());
    request.CaFile = f.server.CaFile();
    // The stall path sends no complete answer. The 2000 ms receive timeout, checked against a 10 s
    // bound, shows that HttpsGet gives up instead of hanging.
    request.ReceiveTimeoutMs = 2000;
    int pumps = 0;
    QElapsedTimer clock;
    clock.start();
    // The callback runs while HttpsGet waits; more than 10 calls show that events keep being
    // pumped during the wait.
    const THttpsResponse response = HttpsGet(request, [&pumps] { ++pumps; });
    EXPECT_FALSE(response.Complete);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_GT(pumps, 10) << "the wait must keep the window alive";
}

TEST(SignatureDownload, WithoutAnAddressNothingIsLoaded)
{
    TRecordingUiPort port;
    TPravonCore core{port};
    // With the address cleared, DownloadSignatures fails and records its own message about the
    // missing address.
    core.Options.UpdateBaseUrl.clear();
    EXPECT_FALSE(DownloadSignatures(core, true));
    EXPECT_FALSE(port.Matching(QStringLiteral("Keine Update-Adresse eingestellt")).isEmpty());
}
