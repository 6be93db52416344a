// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailview/Bounce.h"

#include "core/LogBook.h"
#include "core/PravonCore.h"
#include "core/UiPort.h"
#include "platform/DnsResolver.h"
#include "platform/StandardPaths.h"

namespace {
// The busy flag for the duration of one attempt, also when it ends early.
class TBusyGuard
{
public:
    // Sets the flag on construction and clears it on destruction, so every return path of
    // SendBounce ends the busy state. It always clears to false and does not restore an earlier
    // value.
    explicit TBusyGuard(bool& flag) : FFlag(flag) { FFlag = true; }
    ~TBusyGuard() { FFlag = false; }
    TBusyGuard(const TBusyGuard&) = delete;
    TBusyGuard& operator=(const TBusyGuard&) = delete;

private:
    bool& FFlag;
};

// accountPosition is 0-based and messagePosition 1-based. Account 0, message 1 looks up
// AccountByNumber(1) and Items(0). The function fails when the account or mail is missing, or when
// a given uid no longer matches, for example after the list changed. On success it copies the
// sender, To and full header.
bool SourceOf(TPravonCore& core, int accountPosition, int messagePosition, const QString& uid,
              TBounceSource* source)
{
    const TAccount* account = core.AccountByNumber(accountPosition + 1);
    const TMailInformation* mail = account ? account->Mails.Items(messagePosition - 1) : nullptr;
    if (!mail || (!uid.isEmpty() && mail->UID != uid))
        return false;
    *source = {mail->FromAddress(), mail->MailTo, mail->FullHeader};
    return true;
}

// Uses the configured bounce DNS server with a single try and the given timeout. While it waits,
// the port pumps UI events. The callback holds core by reference, so the resolver must not outlive
// core.
TDnsResolver ResolverOf(TPravonCore& core, int timeoutMs)
{
    TDnsResolverOptions options;
    options.Servers = core.Options.BounceDnsServer.trimmed();
    options.TimeoutMs = timeoutMs;
    options.Tries = 1;
    return TDnsResolver(options, [&core] { core.Port().PumpMessages(); });
}
} // namespace

TBouncer::TBouncer(TPravonCore& core) : FCore(core)
{
    Smtp.Port = SmtpPortFromEnvironment(25);
}

bool TBouncer::SendBounce(int accountPosition, int messagePosition, const QString& uid)
{
    // Returns false without any change while the form is busy. The guard then holds FBusy for the
    // rest of this attempt.
    if (FCore.FBusy)
        return false;
    const TBusyGuard busy(FCore.FBusy);
    TUiPort& port = FCore.Port();
    port.SetStatusText(QStringLiteral("Erstelle Fehlermeldung..."));
    TBounceSource source;
    // The message is read again here, because it may have disappeared while earlier questions were
    // open.
    if (!SourceOf(FCore, accountPosition, messagePosition, uid, &source))
        return false;
    const QString address = BounceReport::SenderAddress(source);
    // A failed lookup is repeated once, unless the program is quitting.
    bool found = LookupMailExchangers(address);
    if (!found && !FCore.FEnding)
        found = LookupMailExchangers(address);
    bool delivered = false;
    if (found) {
        // Without a configured HELO name, the computer name introduces this host.
        const QString host = Smtp.HeloName.isEmpty() ? StandardPaths::ComputerName() : Smtp.HeloName;
        // The report is built once per attempt and kept in FReport. DeliverTo reuses it for every
        // exchanger, and Report() returns it.
        FReport = BounceReport::Build(source, FCore.Now(), host);
        FRecipient = address;
        // A copy: the list is emptied by the next lookup, which a pumped event could start.
        const QStringList exchangers = FMailExchangers;
        // Exchangers are tried in lookup order. The first that accepts ends the loop, and quitting
        // stops it before the next try.
        for (const QString& exchanger : exchangers) {
            if (FCore.FEnding)
                break;
            port.SetStatusText(QStringLiteral("Versuche Fehlermeldung zu senden"));
            if (DeliverTo(exchanger)) {
                port.SetStatusText(QStringLiteral("Fehlermeldung erfolgreich DIREKT zugestellt !"));
                delivered = true;
                break;
            }
        }
    }
    // The list is emptied in every case, delivered or not.
    FMailExchangers.clear();
    return delivered;
}

bool TBouncer::LookupMailExchangers(const QString& address)
{
    TUiPort& port = FCore.Port();
    // Cleared first, so any failed lookup leaves an empty list.
    FMailExchangers.clear();
    port.SetStatusText(QStringLiteral("DNS Anfrage"));
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    const QString domain = at < 0 ? QString() : address.mid(at + 1);
    port.SetStatusText(QStringLiteral("Sende DNS Anfrage"));
    QList<TMxRecord> records;
    // Found appends the hosts in the order the records came back. NoAnswer and Failed each set
    // their own status text.
    switch (ResolverOf(FCore, DnsTimeoutMs).ResolveMX(domain, &records)) {
    case TMxLookup::Found:
        for (const TMxRecord& record : std::as_const(records))
            FMailExchangers.append(record.Host);
        return true;
    case TMxLookup::NoAnswer:
        port.SetStatusText(QStringLiteral("Keine Antwort durch DNS Server"));
        return false;
    case TMxLookup::Failed:
        break;
    }
    port.SetStatusText(QStringLiteral("Fehler bei der Namensauflösung"));
    return false;
}

bool TBouncer::DeliverTo(const QString& host)
{
    TUiPort& port = FCore.Port();
    port.SetStatusText(QStringLiteral("Versuche Nachricht über ") + host + QStringLiteral(" zuzustellen"));
    port.SetStatusText(QStringLiteral("Verbinde mich mit ") + host + QStringLiteral(" ..."));
    // The exchanger's address comes from the same DNS server as the MX answer.
    QList<quint32> addresses;
    // Only a plain host name is resolved. The first IPv4 address found is the one used for the
    // connection.
    bool sent = IsPlainHostName(host) && ResolverOf(FCore, DnsTimeoutMs).ResolveIPv4(host, &addresses);
    if (sent) {
        TSmtpMessage message{host, addresses.first(), FRecipient, FReport};
        message.onSending = [&port] {
            port.SetStatusText(QStringLiteral("Verbindung hergestellt ... sende Nachricht"));
        };
        // Events are pumped during the transfer. Quitting aborts it through the FEnding check.
        sent = DeliverSmtp(
            message, Smtp, [&port] { port.PumpMessages(); }, [this] { return FCore.FEnding; }, nullptr);
    }
    if (!sent) {
        port.SetStatusText(QStringLiteral("Fehler beim Senden der Nachricht"));
        return false;
    }
    // QUIT has been answered: libcurl closes the connection after every transfer.
    port.SetStatusText(QStringLiteral("Kappe Verbindung"));
    port.SetStatusText(QStringLiteral("Verbindung erfolgreich gekappt"));
    return true;
}

namespace Bounce {

// Refuses when the sender is not one plain address, or when the message already carries the marks
// of a delivery report.
bool Refused(const TBounceSource& source)
{
    return !BounceReport::IsBounceAddress(BounceReport::SenderAddress(source)) ||
           BounceReport::IsDeliveryReport(source.FullHeader);
}

bool ConfirmBounce(TPravonCore& core)
{
    // A false switch means an earlier "Ja" already answered this question.
    bool& ask = core.Options.ShowMessage[kBounceWarningSwitch];
    if (!ask)
        return true;
    TDialogRequest request;
    request.Title = QStringLiteral("Halvenstor Pravon - Warnung");
    request.Message = QStringLiteral("<b>Die Absenderadresse von Spam ist fast immer gefälscht.</b> Die "
                                     "Fehlermeldung erreicht dann einen Unbeteiligten. Trotzdem senden?");
    request.Buttons = DialogButton::Yes | DialogButton::No;
    request.Icon = TDialogIcon::Warning;
    request.DefaultResult = TDialogResult::No;
    if (core.Port().ShowDialog(request).Result != TDialogResult::Yes)
        return false;
    // The options may have been reloaded while the question was open.
    core.Options.ShowMessage[kBounceWarningSwitch] = false;
    return true;
}

// The second status text replaces the first. Both go into the log book, the first as a warning and
// the second as an error.
void ReportFailure(TPravonCore& core)
{
    TUiPort& port = core.Port();
    const QString direct = QStringLiteral("Fehlermeldung kann nicht DIREKT zugestellt werden");
    port.SetStatusText(direct);
    LogBook::WriteLog(port, core.LogFile(), direct, LogBook::kImageWarning, LogBook::Warning);
    port.SetStatusText(
        QStringLiteral("Fehlermeldung kann nicht zugestellt werden, Absender evtl. gefälscht!!!"));
    LogBook::WriteLog(port, core.LogFile(), QStringLiteral("Fehlermeldung kann nicht gestellt werden"),
                      LogBook::kImageError, LogBook::Error);
}

// Runs the steps in this order: read the source, check for refusal, ask, then up to two SendBounce
// calls. The second call happens only after the first failed and the program is not quitting. A
// caller-supplied bouncer is used instead of a local one, so its settings and Report() stay
// readable afterwards.
bool BounceMessage(TPravonCore& core, int accountPosition, int messagePosition, const QString& uid,
                   TBouncer* bouncer)
{
    TBounceSource source;
    if (!SourceOf(core, accountPosition, messagePosition, uid, &source))
        return false;
    // A refused message gets the same failure texts, without any question.
    if (Refused(source)) {
        ReportFailure(core);
        return false;
    }
    if (!ConfirmBounce(core))
        return false;
    TBouncer own(core);
    TBouncer& run = bouncer ? *bouncer : own;
    if (run.SendBounce(accountPosition, messagePosition, uid) ||
        (!core.FEnding && run.SendBounce(accountPosition, messagePosition, uid)))
        return true;
    // Quitting cut the attempt short: nothing failed that the user should read about.
    if (!core.FEnding)
        ReportFailure(core);
    return false;
}

} // namespace Bounce
