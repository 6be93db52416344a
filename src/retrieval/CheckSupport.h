// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

class TPravonCore;
class TLocalMailStore;

// Small outputs shared by the check cycle, deletion, the viewer fetch and the connection test.
namespace CheckSupport {

constexpr uint32_t kBlue = 0xFF0000; // 0x00BBGGRR
constexpr uint32_t kRed = 0x0000FF;

// An error line of the log book (and the log file when it is on).
void LogError(TPravonCore& core, const QString& text);
// A plain line of the log book.
void LogNote(TPravonCore& core, const QString& text);
// The separator inside tray hints.
QString TraySeparator();
// The current time of the run (the local store's clock, replaceable in tests).
QString NowText(TPravonCore& core);
// The local store with the folders of this run.
TLocalMailStore& LocalStoreOf(TPravonCore& core);
void SetTrayHint(TPravonCore& core, const QString& hint);
void ShowStopButton(TPravonCore& core, bool visible);
void CircularProgress(TPravonCore& core, int position, int maximum);
void RefreshMailList(TPravonCore& core);

} // namespace CheckSupport
