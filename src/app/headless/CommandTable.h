// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/headless/HeadlessArguments.h"

#include <QString>
#include <QStringList>
#include <vector>

class TPravonCore;
class TTerminalUiPort;

// One row per headless command: a new command is one more row here and its handler.
struct THeadlessCommandRow
{
    THeadlessCommand Command;
    QString Words;       // "check", "accounts add": what the user types
    QStringList Options; // the options it takes besides the global ones
    bool NeedsAccounts;  // opens the account file (and asks for its master password)
    int (*handler)(TPravonCore& core, TTerminalUiPort& port, const THeadlessArguments& args);
    QString Help; // its lines in --help
};

namespace HeadlessCommandTable {

const std::vector<THeadlessCommandRow>& Rows();
// The row of a command; nullptr for THeadlessCommand::None.
const THeadlessCommandRow* Find(THeadlessCommand command);
// The row whose words begin with first and, for a two-word command, continue with second.
const THeadlessCommandRow* Find(const QString& first, const QString& second);
// Whether first is the first word of a command.
bool IsCommandWord(const QString& first);
// The options that take a value ("--server HOST" or "--server=HOST").
bool TakesValue(const QString& option);

} // namespace HeadlessCommandTable
