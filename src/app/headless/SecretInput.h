// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Reading secrets for the headless mode: never from the command line.
namespace SecretInput {

constexpr int kMaxLineBytes = 4096;

// One line from standard input, without its line end; false at the end of the input. The bytes are
// read one by one, so later readers find the next line untouched.
bool ReadStdinLine(QString* line);
// Asks on the terminal with echo switched off; false when there is no terminal or the input ended.
bool ReadFromTerminal(const QString& prompt, QString* line);

} // namespace SecretInput
