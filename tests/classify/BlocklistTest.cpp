// SPDX-License-Identifier: GPL-3.0-or-later
#include "DnsStub.h"
#include "PrintTo.h"
#include "RecordingUiPort.h"
#include "classify/Blocklists.h"
#include "platform/DnsResolver.h"
#include "storage/Options.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {
TDnsResolver StubResolver(const TDnsStub& stub, int timeoutMs = 2000)
{
    // Points the resolver at the stub with the given timeout; the callback runs while a lookup
    // waits, and here it pumps the Qt event loop.
    return TDnsResolver({stub.ServerText(), timeoutMs, 1}, [] { QCoreApplication::processEvents(); });
}

QVector<TBlocklistServer> Zones(std::initializer_list<std::pair<const char*, bool>> zones)
{
    // The option defaults are cleared first, so the list holds just the given zones, in order,
    // with their ticks.
    TOptions options;
    options.BlocklistServers.clear();
    for (const auto& [zone, ticked] : zones)
        options.AddBlocklistServer(QString::fromLatin1(zone), ticked);
    return options.BlocklistServers;
}
} // namespace

TEST(Blocklists, ExtractAndReverse)
{
    const QString header = QStringLiteral("Received: from x (1.2.3.4) by y\r\nX-Mailer: Tool 5.6.7.8.9\r\n"
                                          "X-Enc: 10%2E0%2e0.1 and 1.2.3.4 again 999.1.1.1234");
    EXPECT_EQ(
        ExtractIPAddresses(header),
        (QStringList{QStringLiteral("1.2.3.4"), QStringLiteral("5.6.7.8"), QStringLiteral("10%2E0%2e0.1"),
                     QStringLiteral("1.2.3.4"), QStringLiteral("999.1.1.123")}));
    // Surrounding spaces are trimmed and the groups reversed; only literal dots split, so
    // "10%2E0%2e0.1" has two groups and becomes "1.10%2E0%2e0", and a dotless name just gains a
    // trailing dot.
    EXPECT_EQ(ReverseIPAddress(QStringLiteral(" 1.2.3.4 ")), QStringLiteral("4.3.2.1"));
    EXPECT_EQ(ReverseIPAddress(QStringLiteral("10%2E0%2e0.1")), QStringLiteral("1.10%2E0%2e0"));
    EXPECT_EQ(ReverseIPAddress(QStringLiteral("localhost")), QStringLiteral("localhost."));
}

TEST(Blocklists, ShippedZoneFileLoads)
{
    TOptions options;
    QString error;
    ASSERT_TRUE(
        LoadBlocklistServers(QStringLiteral(PRAVON_SOURCE_DIR "/data/BaseServ.bls"), options, &error));
    // The shipped file must give at least three zones with at least one ticked.
    ASSERT_GE(options.BlocklistServers.size(), 3);
    EXPECT_EQ(options.BlocklistServers.first().Name, QStringLiteral("zen.spamhaus.org"));
    EXPECT_TRUE(AnyZoneTicked(options.BlocklistServers));
}

TEST(Blocklists, WarningLabelWhenNothingIsTicked)
{
    TRecordingUiPort port;
    UpdateBlocklistWarning(Zones({{"a.example", false}}), port);
    UpdateBlocklistWarning(Zones({{"a.example", false}, {"b.example", true}}), port);
    // The last number of the logged hint is 1 while no zone is ticked and 0 once one is.
    EXPECT_EQ(port.Matching(QStringLiteral("hint: 1")),
              (QStringList{QStringLiteral("hint: 1 1"), QStringLiteral("hint: 1 0")}));
}

TEST(Blocklists, AnswersThatCountAsListings)
{
    TDnsStub stub;
    const TDnsResolver resolver = StubResolver(stub);
    struct Case
    {
        const char* name;
        // An empty answer leaves the stub untold, so that name gets NXDOMAIN.
        QStringList answer; // empty: NXDOMAIN
        bool listed;
        bool refused;
    };
    const Case cases[] = {
        {"listed.example", {QStringLiteral("127.0.0.2")}, true, false},
        {"listed-late.example", {QStringLiteral("10.0.0.1"), QStringLiteral("127.0.0.4")}, true, false},
        {"refused.example", {QStringLiteral("127.255.255.254")}, false, true},
        {"foreign.example", {QStringLiteral("93.184.216.34")}, false, true},
        {"unknown.example", {}, false, false},
    };
    for (const Case& c : cases) {
        if (!c.answer.isEmpty())
            stub.Answer(QString::fromLatin1(c.name), c.answer);
        const TBlocklistAnswer answer = QueryBlocklist(QString::fromLatin1(c.name), resolver);
        EXPECT_EQ(answer.Listed, c.listed) << c.name;
        EXPECT_EQ(answer.Refused, c.refused) << c.name;
    }
}

TEST(Blocklists, QueryOrderStopsAtTheFirstListing)
{
    TDnsStub stub;
    stub.Answer(QStringLiteral("8.7.6.5.second.example"), {QStringLiteral("127.0.0.2")});
    const TDnsResolver resolver = StubResolver(stub);
    QStringList warnings;
    TBlocklistChecker checker(resolver, [&warnings](const QString& text) { warnings.append(text); });
    // off.example is unticked and so never queried.
    const QVector<TBlocklistServer> servers =
        Zones({{"first.example", true}, {"off.example", false}, {"second.example", true}});
    const QString header =
        QStringLiteral("Received: [1.2.3.4]\r\nReceived: [1.2.3.4]\r\nX: 5.6.7.8\r\nY: 9.9.9.9");
    EXPECT_EQ(checker.CheckHeader(header, servers), QStringLiteral("second.example"));
    EXPECT_EQ(
        stub.queries,
        (QStringList{QStringLiteral("4.3.2.1.first.example"), QStringLiteral("4.3.2.1.second.example"),
                     QStringLiteral("4.3.2.1.first.example"), QStringLiteral("4.3.2.1.second.example"),
                     QStringLiteral("8.7.6.5.first.example"), QStringLiteral("8.7.6.5.second.example")}));
    EXPECT_TRUE(warnings.isEmpty());
}

TEST(Blocklists, RefusingZoneIsWarnedOnceAndNeverLists)
{
    TDnsStub stub;
    stub.Answer(QStringLiteral("4.3.2.1.refusing.example"), {QStringLiteral("127.255.255.254")});
    stub.Answer(QStringLiteral("8.7.6.5.refusing.example"), {QStringLiteral("127.255.255.254")});
    const TDnsResolver resolver = StubResolver(stub);
    QStringList warnings;
    TBlocklistChecker checker(resolver, [&warnings](const QString& text) { warnings.append(text); });
    const QVector<TBlocklistServer> servers = Zones({{"refusing.example", true}});
    // A refusing zone never lists, and its warning appears once across both calls and all three
    // lookups, so the checker keeps that memory between headers.
    EXPECT_TRUE(checker.CheckHeader(QStringLiteral("1.2.3.4 5.6.7.8"), servers).isEmpty());
    EXPECT_TRUE(checker.CheckHeader(QStringLiteral("1.2.3.4"), servers).isEmpty());
    EXPECT_EQ(warnings,
              (QStringList{QStringLiteral(
                  "Blacklist-Server refusing.example verweigert die Abfrage (Antwort 127.255.255.254)")}));
}

TEST(Blocklists, SilentServerCostsOnlyTheTimeoutAndIsNotAListing)
{
    TDnsStub stub;
    stub.Silence(QStringLiteral("4.3.2.1.silent.example"));
    // The silent name gets no reply at all, so the lookup ends only by the 300 ms timeout.
    const TDnsResolver resolver = StubResolver(stub, 300);
    TBlocklistChecker checker(resolver, {});
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(checker.CheckHeader(QStringLiteral("1.2.3.4"), Zones({{"silent.example", true}})).isEmpty());
    EXPECT_LT(clock.elapsed(), 3000);
    // One query only: the silent zone is not asked again.
    EXPECT_EQ(stub.queries.size(), 1);
}

TEST(Blocklists, AWaitForAnAnswerSleepsInsteadOfSpinning)
{
    TDnsStub stub;
    stub.Silence(QStringLiteral("4.3.2.1.silent.example"));
    const TDnsResolver resolver = StubResolver(stub, 600);
    TBlocklistChecker checker(resolver, {});
    // Sums user and system CPU time of this process in milliseconds.
    const auto cpuMs = [] {
        rusage usage = {};
        getrusage(RUSAGE_SELF, &usage);
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    };
    QElapsedTimer clock;
    clock.start();
    const long cpuBefore = cpuMs();
    EXPECT_TRUE(checker.CheckHeader(QStringLiteral("1.2.3.4"), Zones({{"silent.example", true}})).isEmpty());
    const long cpu = cpuMs() - cpuBefore;
    // The wall time covers most of the 600 ms timeout while the CPU time must stay under 200 ms.
    EXPECT_GE(clock.elapsed(), 500);
    // Polling the socket without a pause took the whole wait in CPU.
    EXPECT_LT(cpu, 200) << "CPU ms during a wait of " << clock.elapsed() << " ms";
}

TEST(Blocklists, ZoneListChangedDuringALookupIsNotWalkedAnyMore)
{
    // The window pumps events while a lookup waits; removing every zone then must not pull the list
    // from under the running check: it goes on with the zones it started with.
    TDnsStub stub;
    stub.Answer(QStringLiteral("4.3.2.1.second.example"), {QStringLiteral("127.0.0.2")});
    QVector<TBlocklistServer> servers = Zones({{"first.example", true}, {"second.example", true}});
    // On its first call the wait callback empties the caller's list and frees its storage with
    // squeeze.
    const TDnsResolver resolver({stub.ServerText(), 2000, 1}, [&servers] {
        if (!servers.isEmpty()) {
            servers.clear();
            servers.squeeze();
        }
        QCoreApplication::processEvents();
    });
    TBlocklistChecker checker(resolver, [](const QString&) {});
    // The listing at second.example is still found, so the checker walked the zones it began with
    // rather than the emptied list.
    EXPECT_EQ(checker.CheckHeader(QStringLiteral("Received: [1.2.3.4]"), servers),
              QStringLiteral("second.example"));
    EXPECT_TRUE(servers.isEmpty());
}
