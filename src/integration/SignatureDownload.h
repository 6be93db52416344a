// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

class TPravonCore;
struct THttpsRequest;

// The suspicious-content signatures from the update address ("Update"/"BaseUrl" + "/pravonupd/
// Dangerous.def"). The file replaces "Dangerous.def" only when it came whole with status 200, is signed
// (the raw 64-byte Ed25519 signature of its bytes in "Dangerous.def.sig" beside it) with the key of
// "Dangerous.pub" in the program folder, and holds at least one valid "=S" or "=V" line. Anything else
// keeps the old file and list.
namespace SignatureDownload {

QString KeyFileName(); // "Dangerous.pub"
// Whether signature is a valid Ed25519 signature of data under the PEM public key.
bool Verify(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKeyPem);
// Whether the text has a line "pattern=S" or "pattern=V".
bool HasSignatureLine(const QByteArray& text);

} // namespace SignatureDownload

// Loads, checks and installs the file; true when the list was replaced. Without an update address, or
// while a check or other work runs, it does nothing (manual: the status bar names a missing address). The
// wait pumps events under the busy flag.
bool DownloadSignatures(TPravonCore& core, bool manual, const QString& caFile = QString());
