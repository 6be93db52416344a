// SPDX-License-Identifier: GPL-3.0-or-later
#include "integration/SignatureDownload.h"

#include "classify/Classifier.h"
#include "classify/Signatures.h"
#include "core/PravonCore.h"
#include "crypto/LazyOpenssl.h"
#include "integration/HttpsDownload.h"
#include "integration/UpdateCheck.h"

#include <QFile>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QStringList>

namespace SignatureDownload {

QString KeyFileName()
{
    return QStringLiteral("Dangerous.pub");
}

bool Verify(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKeyPem)
{
    // An Ed25519 signature is exactly 64 bytes, so any other length is refused before the key is
    // parsed.
    if (signature.size() != 64)
        return false;
    BIO* bio = BIO_new_mem_buf(publicKeyPem.constData(), int(publicKeyPem.size()));
    // The memory BIO is freed right after the key is read. A null BIO leaves the key null.
    EVP_PKEY* key = bio ? PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    if (!key)
        return false;
    bool valid = false;
    // Only Ed25519 keys are accepted. Ed25519 needs the one-shot EVP_DigestVerify with a null
    // digest, not the update and final calls.
    if (EVP_PKEY_get_id(key) == EVP_PKEY_ED25519) {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        valid = context && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1 &&
                EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.constData()), 64,
                                 reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size())) == 1;
        EVP_MD_CTX_free(context);
    }
    EVP_PKEY_free(key);
    return valid;
}

bool HasSignatureLine(const QByteArray& text)
{
    TSignatureList list;
    // Latin-1 maps each byte to one character, so no byte is lost. Carriage returns are removed so
    // CRLF files split cleanly, and TSignatureList decides which lines count.
    list.LoadFromLines(QString::fromLatin1(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n')));
    return list.Count() > 0;
}

} // namespace SignatureDownload

namespace {

QByteArray ReadKey(const QString& path)
{
    QFile file(path);
    // The read is capped at 64 KiB. An unreadable file gives an empty array, which the caller
    // treats as a missing key.
    return file.open(QIODevice::ReadOnly) ? file.read(64 * 1024) : QByteArray();
}

void Fail(TPravonCore& core, bool manual, const QString& why)
{
    core.Port().AddLogBookEntry(QStringLiteral("Signaturen für verdächtige Inhalte nicht geladen: ") + why, 12);
    if (manual)
        core.Port().SetStatusText(QStringLiteral("Signaturen nicht geladen: ") + why);
}

} // namespace

bool DownloadSignatures(TPravonCore& core, bool manual, const QString& caFile)
{
    // The downloads pump events, so nothing starts while a check or other work holds these flags.
    if (core.FBusy || core.FChecking)
        return false;
    const QString base = UpdateCheck::BaseUrl(core);
    if (base.isEmpty()) {
        // No address is built in: a name the project does not control could feed files that delete mail.
        if (manual)
            core.Port().SetStatusText(QStringLiteral("Keine Update-Adresse eingestellt"));
        return false;
    }
    const QByteArray key = ReadKey(core.Dirs.ProgramFile(SignatureDownload::KeyFileName()));
    if (key.isEmpty()) {
        Fail(core, manual, QStringLiteral("der Schlüssel %1 fehlt.").arg(SignatureDownload::KeyFileName()));
        return false;
    }
    // The downloads pump events: no check or other work starts meanwhile.
    const QScopedValueRollback busy(core.FBusy, true);
    const auto pump = [&core] { core.Port().PumpMessages(); };
    THttpsRequest request;
    request.Url = base + QStringLiteral("/pravonupd/Dangerous.def");
    // The request is reused: the second download appends ".sig" to the address and allows at most
    // 1024 bytes.
    request.UserAgent = QStringLiteral("WebCopy");
    request.MaxBytes = TSignatureList::kMaxFileSize;
    request.CaFile = caFile;
    const THttpsResponse file = HttpsGet(request, pump);
    // A complete transfer with another status, such as 404, is reported with that status;
    // otherwise the transfer error is reported.
    if (!file.Complete || file.Status != 200) {
        Fail(core, manual, file.Complete ? QStringLiteral("Antwort %1 des Servers.").arg(file.Status) : file.Error);
        return false;
    }
    request.Url += QStringLiteral(".sig");
    request.MaxBytes = 1024;
    const THttpsResponse signature = HttpsGet(request, pump);
    if (!signature.Complete || signature.Status != 200) {
        Fail(core, manual, QStringLiteral("keine Signatur."));
        return false;
    }
    // The exact downloaded bytes are verified before anything is parsed or written.
    if (!SignatureDownload::Verify(file.Body, signature.Body, key)) {
        Fail(core, manual, QStringLiteral("die Signatur ist ungültig."));
        return false;
    }
    if (!SignatureDownload::HasSignatureLine(file.Body)) {
        Fail(core, manual, QStringLiteral("die Datei enthält keine Signaturen."));
        return false;
    }
    // Written whole or not at all: a full disk keeps the old file.
    QSaveFile target(core.Dirs.DataFile(QStringLiteral("Dangerous.def")));
    // QSaveFile writes to a temporary file and replaces the target only on commit. A short write
    // or a failed commit leaves the old file in place.
    if (!target.open(QIODevice::WriteOnly) || target.write(file.Body) != file.Body.size() || !target.commit()) {
        Fail(core, manual, target.errorString());
        return false;
    }
    // The list in memory is reloaded only after the new file has been committed.
    core.Classifier().FSignatures.LoadFromFile(core.Dirs.DataFile(QStringLiteral("Dangerous.def")));
    core.Port().AddMiniLog(QStringLiteral("Info:"), QStringLiteral("Signaturen für verdächtige Inhalte aktualisiert."),
                           QString(), 0x00FF0000);
    core.Port().SetStatusText(QStringLiteral("Datei mit verdächtigen Mailinhalten aktualisiert"));
    return true;
}
