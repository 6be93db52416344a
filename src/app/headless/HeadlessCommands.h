// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/headless/HeadlessArguments.h"

class TPravonCore;
class TTerminalUiPort;

// The headless commands after a successful start-up; each returns its exit code.
namespace HeadlessCommands {

int Check(TPravonCore& core, TTerminalUiPort& port, const THeadlessArguments& args);
int Classify(TPravonCore& core, TTerminalUiPort& port, const THeadlessArguments& args);
int Learn(TPravonCore& core, TTerminalUiPort& port, const THeadlessArguments& args);
int ListAccounts(TPravonCore& core, TTerminalUiPort& port, const THeadlessArguments& args);
int AddAccount(TPravonCore& core, TTerminalUiPort& port, const THeadlessArguments& args);
int RemoveAccount(TPravonCore& core, TTerminalUiPort& port, const THeadlessArguments& args);
int ExportBackup(TPravonCore& core, TTerminalUiPort& port, const THeadlessArguments& args);
int RestoreBackup(TPravonCore& core, TTerminalUiPort& port, const THeadlessArguments& args);

// The account of that name (exactly, else without regard to case), 1-based; 0 when none.
int FindAccountByName(const TPravonCore& core, const QString& name);

// Prints text on standard output as UTF-8.
void PrintOut(const QString& text);

} // namespace HeadlessCommands

// Parses nothing: runs the start-up sequence for the command, the command, and the exit-time saving.
int RunHeadless(const THeadlessArguments& args);
