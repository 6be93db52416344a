// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// Plays sound files (any WAV that libsndfile decodes) and raw samples through an ALSA PCM, one at a time,
// on a worker thread. The file and the device are opened in the call, so a bad file or a missing device
// fails at once; the call never shows anything (platform code). Thread-safe: the speech engine's thread
// may hand over samples while the window plays files.
class TSoundOutput
{
public:
    static constexpr qint64 MaxFileSize = 64LL * 1024 * 1024;
    static constexpr int MaxChannels = 8;
    static constexpr int MinRate = 1000;
    static constexpr int MaxRate = 384000;

    // "default" is what PipeWire and PulseAudio desktops route; tests use "null".
    explicit TSoundOutput(const QString& device = QStringLiteral("default"));
    ~TSoundOutput();
    TSoundOutput(const TSoundOutput&) = delete;
    TSoundOutput& operator=(const TSoundOutput&) = delete;

    void SetDevice(const QString& device);
    QString Device() const;

    // Returns at once; a playback still running is stopped first. False (with a German reason) when the
    // file cannot be decoded, breaks a limit, or the device cannot be opened.
    bool Play(const QString& path, QString* error = nullptr);
    // Interleaved 16-bit samples, copied; same worker and limits as Play.
    bool PlaySamples(const std::vector<int16_t>& samples, int rate, int channels, QString* error = nullptr);
    // Ends the current playback within 100 ms; returns when the worker has finished.
    void Stop();
    bool IsPlaying() const;
    // Counts the playbacks started, so a caller can tell whether the one playing is still its own.
    uint64_t PlaybackNumber() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
