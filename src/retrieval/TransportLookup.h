// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <vector>

// One resolved socket address (a sockaddr of the family's size).
struct THostAddress
{
    int Family = 0;
    std::vector<char> Bytes;
};

// Resolves host and port on a helper thread, so that a slow resolver never blocks the event loop; waits in
// slices and calls pump between them; pump returning false cancels. Numeric addresses resolve at once.
bool LookupHost(const QString& host, quint16 port, std::chrono::steady_clock::time_point deadline,
                const std::function<bool()>& pump, std::vector<THostAddress>* addresses, QString* error);

// True for an IPv4 or IPv6 address literal.
bool IsAddressLiteral(const QString& host);
