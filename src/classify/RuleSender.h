#pragma once

#include <QString>

class TMailInformation;

// The sender parts the rules test and log. The message model gets its own address parser with the header
// capture; until then this plain split stands in: "Name <address>", "address (Name)" or a bare address.
QString MailFromAddress(const TMailInformation& mail);
QString MailFromName(const TMailInformation& mail);
