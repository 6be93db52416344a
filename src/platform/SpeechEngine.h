// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <vector>

class TSoundOutput;

// Speech through libespeak-ng. The library keeps process-wide state, so one worker thread owns the
// engine for the whole run and every TSpeechEngine hands its texts to it; the samples play on the
// caller's TSoundOutput. Texts are plain text with the pause marks `<silence msec="N"/>` and `\pau=N\`;
// everything else is read as it stands (see ToSsml).
class TSpeechEngine
{
public:
    static constexpr int MaxPauseMs = 5000;
    static constexpr int MaxTextChars = 20000;

    // output may be null: the engine then only synthesises.
    explicit TSpeechEngine(TSoundOutput* output);
    ~TSpeechEngine();
    TSpeechEngine(const TSpeechEngine&) = delete;
    TSpeechEngine& operator=(const TSpeechEngine&) = delete;

    // False when the engine or its data is missing; then every call does nothing.
    bool Available() const;
    // "German (de)": German voices first, then the others in the engine's order.
    QStringList Voices() const;
    // Returns at once; a voice index outside Voices() speaks nothing. A running announcement is stopped.
    bool Speak(const QString& text, int voiceIndex);
    // From Speak until the last sample has been played (or Stop).
    bool IsSpeaking() const;
    // Ends the current announcement at once.
    void Stop();
    // Synthesises text with the voice into mono 16-bit samples, waiting for the result.
    bool Synthesize(const QString& text, int voiceIndex, std::vector<int16_t>* samples, int* rate) const;

    // The SSML document read aloud: the pause marks become <break/> (N at most MaxPauseMs), every
    // other '<', '>' and '&' is escaped, so a subject cannot change what the engine does.
    static QString ToSsml(const QString& text);

private:
    TSoundOutput* FOutput;
    bool FUsed = false;
    std::atomic<uint64_t> FPlayback{0}; // the output's playback that speaks for this engine
};
