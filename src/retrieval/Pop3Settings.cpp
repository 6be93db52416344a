// SPDX-License-Identifier: GPL-3.0-or-later
#include "retrieval/Pop3Settings.h"

quint16 ResolvePop3Port(const QString& portText, TSslType tlsMode)
{
    bool ok = false;
    const int port = portText.trimmed().toInt(&ok);
    // Surrounding spaces are ignored, so " 993 " gives 993; "0", "70000" and "Auto" all fall
    // through to the default below.
    if (ok && port >= 1 && port <= 65535)
        return static_cast<quint16>(port);
    return tlsMode == TSslType::ImplicitTls ? 995 : 110;
}
