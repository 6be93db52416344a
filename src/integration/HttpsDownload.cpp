// SPDX-License-Identifier: GPL-3.0-or-later
#include "integration/HttpsDownload.h"

#include "platform/LazyCurl.h"
#include "retrieval/TransportTls.h"

#include <algorithm>
#include <mutex>

namespace {

// Shared by the write callback, the TLS context callback and ErrorText. Body points straight into
// the response, so collected bytes land in the result. TooLarge and CaError record why a transfer
// was cut short, and ErrorText prefers them over curl's more general code.
struct TTransfer
{
    QByteArray* Body;
    qint64 MaxBytes;
    bool TooLarge = false;
    QString ExtraCa;
    QString CaError;
};

// This is the curl write callback. It refuses a chunk that would push the body past MaxBytes. For
// example, with MaxBytes 1024, a body of 1000 bytes and a chunk of 100, 1100 > 1024, so it returns
// 0. Returning fewer bytes than size * count makes curl abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<TTransfer*>(user);
    const size_t bytes = size * count;
    if (transfer->Body->size() + qint64(bytes) > transfer->MaxBytes) {
        transfer->TooLarge = true;
        return 0; // ends the transfer with a write error
    }
    transfer->Body->append(data, qsizetype(bytes));
    return bytes;
}

// CURLOPT_CAINFO would replace the system roots: the extra CA files are added to the context instead.
CURLcode AddCaFiles(CURL*, void* sslContext, void* user)
{
    auto* transfer = static_cast<TTransfer*>(user);
    auto* context = static_cast<SSL_CTX*>(sslContext);
    if (!TransportTls::AddCaFile(context, transfer->ExtraCa, &transfer->CaError) ||
        !TransportTls::AddCaFile(context, qEnvironmentVariable("PRAVON_CA_FILE"), &transfer->CaError))
        return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

// TooLarge is checked first because an oversized body can end as a write error or as
// CURLE_FILESIZE_EXCEEDED. CaError comes next because a failing CA file reaches curl only as
// CURLE_SSL_CACERT_BADFILE.
QString ErrorText(CURLcode code, const TTransfer& transfer)
{
    if (transfer.TooLarge)
        return QStringLiteral("Die Datei ist größer als erlaubt.");
    if (!transfer.CaError.isEmpty())
        return transfer.CaError;
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("Der Server antwortet nicht (Zeitüberschreitung).");
    case CURLE_UNSUPPORTED_PROTOCOL:
        return QStringLiteral("Nur HTTPS-Adressen werden geladen.");
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("Das Zertifikat des Servers ist nicht vertrauenswürdig.");
    default:
        return QString::fromUtf8(curl_easy_strerror(code));
    }
}

} // namespace

THttpsResponse HttpsGet(const THttpsRequest& request, const std::function<void()>& pump)
{
    THttpsResponse response;
    // The library can be missing at run time, so no curl function is called before this check.
    if (!LazyCurl().Available()) {
        response.Error = LazyCurl().MissingText();
        return response;
    }
    // curl_global_init must run before the first handle and is not thread-safe. call_once runs it
    // a single time across all callers.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    // A non-https address is rejected before any handle exists. The protocol options below also
    // keep redirects on https.
    if (!request.Url.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive)) {
        response.Error = QStringLiteral("Nur HTTPS-Adressen werden geladen.");
        return response;
    }
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    // curl's cleanup calls accept a null handle, so both are called whichever init failed.
    if (!easy || !multi) {
        curl_easy_cleanup(easy);
        curl_multi_cleanup(multi);
        response.Error = QStringLiteral("Die Download-Bibliothek ist nicht verfügbar.");
        return response;
    }
    // Both callbacks receive the address of transfer, so it must live until the multi loop below
    // has finished.
    TTransfer transfer{&response.Body, request.MaxBytes, false, request.CaFile, {}};
    const QByteArray url = request.Url.toUtf8();
    const QByteArray agent = request.UserAgent.toUtf8();
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, AddCaFiles);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(request.ConnectTimeoutMs));
    // Less than one byte per second for the receive time counts as a stalled server.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // The stall window is in whole seconds: 5000 ms gives 5 s. Anything under 1000 ms divides to
    // 0, and max raises it to 1 s.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(std::max(1, request.ReceiveTimeoutMs / 1000)));
    // This rejects a body early when the server announces a length above the limit. Collect covers
    // bodies whose length is not announced.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.MaxBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    // Keeps curl from using signals for its timeouts, which matters when other threads run in the
    // process.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_multi_add_handle(multi, easy);

    // Each round runs curl, waits at most 50 ms for socket activity, then lets the caller pump
    // events. A multi error leaves the loop at once.
    int running = 1;
    while (running) {
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            break;
        if (!running)
            break;
        curl_multi_poll(multi, nullptr, 0, 50, nullptr);
        if (pump)
            pump();
    }
    // This stays the result when no DONE message arrives for this handle, for example after a
    // multi error.
    CURLcode result = CURLE_FAILED_INIT;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
            result = message->data.result;
    }
    if (result == CURLE_OK) {
        response.Complete = true;
        // Complete only means the transfer ended. A 404 is complete too, so callers must check
        // Status.
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.Status);
    } else {
        // An announced oversize is marked TooLarge so it gets the same message as Collect's abort.
        if (result == CURLE_FILESIZE_EXCEEDED)
            transfer.TooLarge = true;
        response.Error = ErrorText(result, transfer);
        // A partial body is dropped, so callers never see truncated data.
        response.Body.clear();
    }
    // The easy handle is taken out of the multi handle before either is cleaned up.
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    return response;
}
