// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Runs openssl in a folder; false with its output as the reason.
bool RunOpenSsl(const QStringList& arguments, const QString& directory, QString* error);
// A test CA ("ca.pem", "ca.key") and a server certificate for "localhost" signed by it ("server.pem",
// "server.key") in the folder, valid for two days.
bool MakeTestCertificates(const QString& directory, QString* error);
