// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>

// Colour codes as the account file stores them: a name such as "clRed" or "$" followed by eight hex
// digits. Values are 0x00BBGGRR, as the original platform kept colours.
namespace ColorText {

constexpr uint32_t kStandardLime = 0x0000FF00;
constexpr uint32_t kProgramLime = 0x0000F900; // the account colour offered as lime
constexpr uint32_t kGray = 0x00808080;

QString ColorToText(uint32_t color);
// Reads a colour text; "clLime" is the standard lime. False when the text is no colour.
bool TextToColor(const QString& text, uint32_t* color);
// For the tray icon: "clLime" means the program's lime. An unreadable text gives fallback.
uint32_t TrayColor(const QString& text, uint32_t fallback);
// For the account editor: "clLime" is the standard lime. An unreadable text gives fallback.
uint32_t EditorColor(const QString& text, uint32_t fallback);

} // namespace ColorText
