// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/headless/JsonOutput.h"

#include <QString>

class TAccount;
class TMailInformation;
struct TOptions;

// One waiting message as the mail list shows it, for the headless commands.
namespace MailOutput {

// The keys scripts rely on: account, uid, file (only when given), category, image, new, spam, the point
// fields, friend, foe, extern_listed, important, protected, virus, from, from_address, from_name, to,
// subject, date, msgid, size, attachments, findings.
TJsonFields ToJson(const QString& accountName, TMailInformation& mail, const TOptions& options,
                   const QString& file = {});
// A block of lines: account, category, image, points, sender, recipient, subject, date, size, findings.
QString ToText(const QString& accountName, TMailInformation& mail, const TOptions& options,
               const QString& file = {});

} // namespace MailOutput
