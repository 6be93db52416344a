// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SmtpDelivery.h"

#include "platform/DnsResolver.h"
#include "platform/LazyCurl.h"
#include "platform/StandardPaths.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {
// curl_global_init must run once per process before handles are made. call_once keeps first
// deliveries on several threads from calling it twice.
void InitCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A read cursor over message.Data for the libcurl read callback. started makes onSending fire only
// once.
struct TUpload
{
    const TSmtpMessage* message;
    qsizetype offset = 0;
    bool started = false;
};

// Copies at most size*count bytes from offset and returns 0 at the end, which libcurl takes as the
// end of the body. Example: 100000 bytes with requests of 65536 give 65536, then 34464, then 0.
// onSending fires on the first request for body bytes.
size_t ReadUpload(char* buffer, size_t size, size_t count, void* user)
{
    auto* upload = static_cast<TUpload*>(user);
    if (!upload->started) {
        upload->started = true;
        if (upload->message->onSending)
            upload->message->onSending();
    }
    const QByteArray& data = upload->message->Data;
    const qsizetype left = data.size() - upload->offset;
    const size_t n = std::min(size * count, static_cast<size_t>(left));
    memcpy(buffer, data.constData() + upload->offset, n);
    upload->offset += static_cast<qsizetype>(n);
    return n;
}

// The address is sent inside angle brackets. So brackets, spaces, control characters and anything
// outside printable ASCII are refused, as is an address over 254 characters.
bool IsPlainRecipient(const QString& address)
{
    if (address.isEmpty() || address.size() > 254)
        return false;
    for (const QChar c : address) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F || c == QLatin1Char('<') || c == QLatin1Char('>'))
            return false;
    }
    return true;
}

// Frees the easy handle, the multi handle and the lists on every way out.
struct TCurlTransfer
{
    // Both handles are made at construction. Either can be null, which DeliverSmtp checks before
    // use.
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    curl_slist* recipients = nullptr;
    curl_slist* resolve = nullptr;
    bool added = false;

    ~TCurlTransfer()
    {
        // The easy handle leaves the multi handle before either one is cleaned up.
        if (added)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        curl_slist_free_all(recipients);
        curl_slist_free_all(resolve);
    }
};
} // namespace

// Allows only letters, digits, '-', '_' and '.'. It refuses a leading '.' or '-' and the empty
// label of "..". So no ':' or '/' can reach the URL or the resolve entry.
bool IsPlainHostName(const QString& host)
{
    if (host.isEmpty() || host.size() > 253 || host.startsWith(QLatin1Char('.')) ||
        host.startsWith(QLatin1Char('-')))
        return false;
    for (const QChar c : host) {
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                        (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
                        c == QLatin1Char('_') || c == QLatin1Char('.');
        if (!ok)
            return false;
    }
    return !host.contains(QStringLiteral(".."));
}

int SmtpPortFromEnvironment(int port)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("PRAVON_SMTP_PORT", &ok);
    // A value that is not a number or lies outside 1..65535 keeps the given port.
    return ok && value > 0 && value < 65536 ? value : port;
}

bool DeliverSmtp(const TSmtpMessage& message, const TSmtpOptions& options, const std::function<void()>& pump,
                 const std::function<bool()>& cancelled, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    // Both go into the URL, the resolve entry and the envelope as they are.
    if (!IsPlainHostName(message.Host))
        return fail(QStringLiteral("Ungültiger Servername"));
    if (!IsPlainRecipient(message.Recipient))
        return fail(QStringLiteral("Ungültiger Empfänger"));
    // An empty option uses the computer name. A name with other characters becomes "localhost"
    // instead of failing the delivery.
    QString helo = options.HeloName.isEmpty() ? StandardPaths::ComputerName() : options.HeloName;
    if (!IsPlainHostName(helo))
        helo = QStringLiteral("localhost");

    // libcurl is opened here, on the first delivery. When it is missing, its own text becomes the
    // error.
    if (!LazyCurl().Available())
        return fail(LazyCurl().MissingText());
    InitCurl();
    TCurlTransfer transfer;
    if (!transfer.easy || !transfer.multi)
        return fail(QStringLiteral("SMTP nicht verfügbar"));
    CURL* easy = transfer.easy;
    const QByteArray host = message.Host.toLatin1();
    const QByteArray port = QByteArray::number(options.Port);
    // The path of an smtp URL is the name sent with EHLO.
    const QByteArray url = "smtp://" + host + ":" + port + "/" + helo.toLatin1();
    // The CURLOPT_RESOLVE entry host:port:address makes libcurl connect to the address already
    // resolved, instead of looking the host up again.
    const QByteArray pin = host + ":" + port + ":" + TDnsResolver::AddressText(message.Address).toLatin1();
    transfer.resolve = curl_slist_append(nullptr, pin.constData());
    transfer.recipients = curl_slist_append(nullptr, ("<" + message.Recipient.toLatin1() + ">").constData());
    TUpload upload{&message};
    char reason[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(easy, CURLOPT_RESOLVE, transfer.resolve);
    // An empty proxy turns off any proxy taken from the environment.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // The report goes straight to the exchanger; nothing is said after QUIT on a reused connection.
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.ConnectTimeoutMs));
    // The reply timeout set next is in whole seconds, rounded up: 1500 ms gives 2 and 1000 ms
    // gives 1.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options.TimeoutMs));
    // libcurl waits for the answer to the final "." without returning (the window does not pump then):
    // this bounds that wait.
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     static_cast<long>((options.ReplyTimeoutMs + 999) / 1000));
    // No MAIL_FROM: libcurl then sends the null reverse path "MAIL FROM:<>".
    curl_easy_setopt(easy, CURLOPT_MAIL_RCPT, transfer.recipients);
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
    // The exact size tells libcurl where the body ends; ReadUpload delivers that same number of
    // bytes.
    curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.Data.size()));
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, ReadUpload);
    curl_easy_setopt(easy, CURLOPT_READDATA, &upload);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, reason);

    if (curl_multi_add_handle(transfer.multi, easy) != CURLM_OK)
        return fail(QStringLiteral("SMTP nicht verfügbar"));
    transfer.added = true;
    // Starts at 1 so the loop runs at least once; perform then sets it to the number of transfers
    // still active.
    int running = 1;
    while (running > 0) {
        if (curl_multi_perform(transfer.multi, &running) != CURLM_OK)
            return fail(QStringLiteral("SMTP-Fehler"));
        if (running == 0)
            break;
        // Waits up to 50 ms for socket activity. Then it pumps the caller's events and checks for
        // cancellation between perform calls.
        curl_multi_poll(transfer.multi, nullptr, 0, 50, nullptr);
        if (pump)
            pump();
        // Returning here abandons the transfer; the destructor removes and frees the handles.
        if (cancelled && cancelled())
            return fail(QStringLiteral("Abgebrochen"));
    }
    // The result stays an error if no completion message for this handle is found.
    CURLcode result = CURLE_SEND_ERROR;
    int queued = 0;
    while (CURLMsg* done = curl_multi_info_read(transfer.multi, &queued)) {
        if (done->msg == CURLMSG_DONE && done->easy_handle == easy)
            result = done->data.result;
    }
    if (result != CURLE_OK)
        return fail(reason[0] ? QString::fromUtf8(reason) : QString::fromLatin1(curl_easy_strerror(result)));
    return true;
}
