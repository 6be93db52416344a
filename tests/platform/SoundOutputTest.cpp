// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SoundOutput.h"

#include "PrintTo.h"
#include "TempDir.h"

#include <QElapsedTimer>
#include <cmath>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <thread>

namespace {

// No machine running the tests has a sound card; ALSA's "null" PCM discards the samples.
const QString kNullDevice = QStringLiteral("null");

// A sine fixture written by libsndfile in the given container and encoding; its samples as 16 bits.
bool WriteSound(const QString& path, int format, int channels, int rate, double seconds,
                std::vector<short>* written = nullptr)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    // Frames per channel: 0.3 s at 8000 Hz gives 2400 frames, stored as 2400 × channels
    // interleaved samples.
    const long frames = long(seconds * rate);
    std::vector<short> samples(size_t(frames) * size_t(channels));
    for (long i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[size_t(i * channels + c)] =
                short((c + 1) * 4000 * std::sin(2 * M_PI * 440 * double(i) / rate));
    // ok is kept aside so the file is still closed when writing fell short.
    const bool ok = sf_writef_short(file, samples.data(), frames) == frames;
    // The caller gets the 16-bit samples as generated, before the container's encoding is applied.
    if (written)
        *written = samples;
    return sf_close(file) == 0 && ok;
}

// ALSA's "file" plugin (on top of "null") records what reaches the device as raw samples.
QString RecordingDevice(const QString& rawPath)
{
    // The device string for the file plugin that writes raw samples to rawPath.
    return QStringLiteral("file:FILE=%1,FORMAT=raw").arg(rawPath);
}

// Milliseconds until the playback ends; -1 when it is still running after the limit.
qint64 WaitUntilSilent(const TSoundOutput& sound, qint64 limitMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    // Polls every 5 ms, so the returned time is at most about that much late.
    while (sound.IsPlaying()) {
        if (timer.elapsed() > limitMs)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return timer.elapsed();
}

} // namespace

TEST(SoundOutput, FilesDecodeAndPlayForTheirLengthOrFailAtOnce)
{
    TTempDir dir;
    const QString good = dir.File(QStringLiteral("good.wav"));
    // A valid 0.3 s 16-bit mono file whose bytes are cut up below into broken variants.
    ASSERT_TRUE(WriteSound(good, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 0.3));
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray goodBytes = goodFile.readAll();

    struct Case
    {
        const char* name;
        QString path;
        bool plays;
        qint64 lengthMs;
        qsizetype rawBytes;       // what reaches the device
        std::vector<short> exact; // the samples themselves, where the encoding is lossless 16 bits
    };
    std::vector<Case> cases;
    auto made = [&](const char* name, int format, int channels, int rate, double seconds) {
        const QString path = dir.File(QString::fromLatin1(name) + QStringLiteral(".wav"));
        std::vector<short> samples;
        EXPECT_TRUE(WriteSound(path, format, channels, rate, seconds, &samples)) << name;
        // What reaches the device is counted as 16-bit samples: 0.4 s of stereo at 44100 Hz is
        // 17640 frames × 2 channels × 2 bytes = 70560 bytes.
        const qsizetype bytes = qsizetype(samples.size() * sizeof(short));
        // Only 16-bit PCM files are compared byte for byte; for the other encodings just the
        // recorded size is checked.
        if ((format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16)
            samples.clear();
        cases.push_back({name, path, true, qint64(seconds * 1000), bytes, samples});
    };
    made("8-bit mono", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 11025, 0.3);
    made("16-bit stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 0.4);
    made("IMA ADPCM", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 22050, 0.3);
    made("MS ADPCM stereo", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 2, 22050, 0.3);
    made("float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, 0.3);
    // 0.03 s at 8000 Hz is 240 frames.
    made("shorter than the device buffer", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 0.03);
    // Too many channels, an absurd rate and no frames at all are refused although libsndfile reads them.
    const QString manyChannels = dir.File(QStringLiteral("nine.wav"));
    EXPECT_TRUE(WriteSound(manyChannels, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 9, 8000, 0.1));
    const QString slowRate = dir.File(QStringLiteral("slow.wav"));
    // One second at 10 Hz holds ten frames.
    EXPECT_TRUE(WriteSound(slowRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 10, 1.0));
    const QString noFrames = dir.File(QStringLiteral("silent.wav"));
    // Zero seconds, so the file has a header and no frames.
    EXPECT_TRUE(WriteSound(noFrames, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 0.0));
    // A valid header in front of a sparse file beyond the size limit.
    const QString huge = dir.Write(QStringLiteral("huge.wav"), goodBytes);
    // QFile::resize pads the file with zeros to one byte beyond the limit.
    ASSERT_TRUE(QFile::resize(huge, TSoundOutput::MaxFileSize + 1));
    // Each of these must make Play fail at once with an error: unreadable, not a sound, or read by
    // libsndfile but out of range.
    const std::pair<const char*, QString> refused[] = {
        {"cut header", dir.Write(QStringLiteral("cut.wav"), goodBytes.left(30))},
        {"header without its data", dir.Write(QStringLiteral("nodata.wav"), goodBytes.left(44))},
        {"text named .wav", dir.Write(QStringLiteral("text.wav"), "Dies ist kein Klang.\n")},
        {"empty file", dir.Write(QStringLiteral("empty.wav"), QByteArray())},
        {"missing file", dir.File(QStringLiteral("missing.wav"))},
        {"folder", dir.Path()},
        {"nine channels", manyChannels},
        {"10 Hz", slowRate},
        {"no frames", noFrames},
        {"over 64 MiB", huge},
    };
    for (const auto& [name, path] : refused)
        cases.push_back({name, path, false, 0, 0, {}});

    TSoundOutput sound(kNullDevice);
    for (const Case& c : cases) {
        // One raw recording per case, named after the case with blanks turned into underscores.
        const QString raw = dir.File(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')) +
                                     QStringLiteral(".raw"));
        sound.SetDevice(RecordingDevice(raw));
        QString error;
        QElapsedTimer timer;
        timer.start();
        const bool started = sound.Play(c.path, &error);
        // Play returns within a second whether or not it starts, and the sound plays on after it
        // returns.
        EXPECT_LT(timer.elapsed(), 1000) << c.name;
        EXPECT_EQ(started, c.plays) << c.name << ": " << error.toStdString();
        // A refused file leaves an error text and nothing playing.
        if (!c.plays) {
            EXPECT_FALSE(error.isEmpty()) << c.name;
            EXPECT_FALSE(sound.IsPlaying()) << c.name;
            continue;
        }
        // Paced like a real device: neither cut short nor hanging on.
        const qint64 elapsed = WaitUntilSilent(sound);
        // The playing time must match the sound's length, at most 40 ms shorter and at most 600 ms
        // longer.
        EXPECT_GE(elapsed, c.lengthMs - 40) << c.name;
        EXPECT_LE(elapsed, c.lengthMs + 600) << c.name;
        // Every frame arrives once, the first chunk (decoded before the worker starts) included.
        const QByteArray recorded = dir.Read(QFileInfo(raw).fileName());
        // ADPCM pads its last block with silence.
        EXPECT_GE(recorded.size(), c.rawBytes) << c.name;
        // At most 2048 × 2 × 2 = 8192 bytes beyond the expected size are allowed for that padding.
        EXPECT_LE(recorded.size(), c.rawBytes + 2048 * 2 * 2) << c.name;
        if (!c.exact.empty()) {
            // The recording must equal the generated samples byte for byte.
            EXPECT_TRUE(recorded == QByteArray(reinterpret_cast<const char*>(c.exact.data()), c.rawBytes))
                << c.name;
        }
    }
}

TEST(SoundOutput, StopEndsALongSoundAtOnceAndANewSoundReplacesTheOld)
{
    TTempDir dir;
    const QString longSound = dir.File(QStringLiteral("long.wav"));
    const QString shortSound = dir.File(QStringLiteral("short.wav"));
    ASSERT_TRUE(WriteSound(longSound, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 22050, 10.0));
    ASSERT_TRUE(WriteSound(shortSound, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 0.2));
    TSoundOutput sound(kNullDevice);

    // A 10 s stereo sound is still playing 300 ms after it starts.
    ASSERT_TRUE(sound.Play(longSound));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(sound.IsPlaying());
    QElapsedTimer timer;
    timer.start();
    sound.Stop();
    // Stop returns within 100 ms instead of waiting for the sound to finish.
    EXPECT_LT(timer.elapsed(), 100);
    EXPECT_FALSE(sound.IsPlaying());
    sound.Stop(); // a second stop with nothing playing is harmless

    // The second sound cuts the first off: playing ends after the short one's length.
    ASSERT_TRUE(sound.Play(longSound));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Started 100 ms into the long sound; the 0.2 s short one sets the end, so the wait lands
    // between 150 and 800 ms.
    ASSERT_TRUE(sound.Play(shortSound));
    const qint64 elapsed = WaitUntilSilent(sound);
    EXPECT_GE(elapsed, 150);
    EXPECT_LE(elapsed, 800);

    // A failing play also ends the one before it.
    ASSERT_TRUE(sound.Play(longSound));
    // missing.wav is never created, so this Play fails.
    EXPECT_FALSE(sound.Play(dir.File(QStringLiteral("missing.wav"))));
    EXPECT_FALSE(sound.IsPlaying());

    // The destructor stops and joins the worker instead of waiting for the end.
    timer.restart();
    {
        TSoundOutput scoped(kNullDevice);
        ASSERT_TRUE(scoped.Play(longSound));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The scope slept 100 ms, and the destructor may add up to another 100 ms.
    EXPECT_LT(timer.elapsed(), 100 + 100);
}

TEST(SoundOutput, AMissingDeviceFailsWithinASecond)
{
    TTempDir dir;
    const QString path = dir.File(QStringLiteral("good.wav"));
    ASSERT_TRUE(WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 0.2));
    // A name ALSA does not know, a card that is not there, and no name at all.
    for (const QString& device :
         {QStringLiteral("pravon_no_such_device"), QStringLiteral("hw:99,0"), QString()}) {
        TSoundOutput sound(device);
        QString error;
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(sound.Play(path, &error)) << device.toStdString();
        // PlaySamples fails on the same device, here with 800 zero samples at 8000 Hz mono.
        EXPECT_FALSE(sound.PlaySamples(std::vector<int16_t>(800), 8000, 1)) << device.toStdString();
        EXPECT_LT(timer.elapsed(), 1000) << device.toStdString();
        EXPECT_FALSE(sound.IsPlaying());
        // The error text names the device that was asked for.
        EXPECT_TRUE(error.contains(device)) << error.toStdString();
    }
    // After a failed start, a device set with SetDevice plays normally.
    TSoundOutput sound(QStringLiteral("pravon_no_such_device"));
    sound.SetDevice(kNullDevice);
    EXPECT_TRUE(sound.Play(path));
}

TEST(SoundOutput, SamplesPlayForTheirLengthAndBadShapesAreRefused)
{
    TSoundOutput sound(kNullDevice);
    // 2 × 16000 / 4 = 8000 samples, which is 4000 stereo frames or 250 ms at 16 kHz.
    ASSERT_TRUE(sound.PlaySamples(std::vector<int16_t>(2 * 16000 / 4, 1000), 16000, 2)); // 250 ms stereo
    const qint64 elapsed = WaitUntilSilent(sound);
    // The bounds allow 40 ms less and 600 ms more than the 250 ms.
    EXPECT_GE(elapsed, 210);
    EXPECT_LE(elapsed, 850);

    struct Case
    {
        const char* name;
        size_t count;
        int rate;
        int channels;
    };
    // Each shape must be refused with an error: no samples, an odd count for two channels, zero or
    // nine channels, and rates of 0, 1 MHz or below zero.
    const Case cases[] = {
        {"empty", 0, 16000, 1},
        {"half a stereo frame", 801, 16000, 2},
        {"no channels", 800, 16000, 0},
        {"nine channels", 900, 16000, 9},
        {"rate 0", 800, 0, 1},
        {"rate 1 MHz", 800, 1000000, 1},
        {"negative rate", 800, -8000, 1},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(sound.PlaySamples(std::vector<int16_t>(c.count), c.rate, c.channels, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

TEST(SoundOutput, CallsFromTwoThreadsNeitherCrashNorDeadlock)
{
    TSoundOutput sound(kNullDevice);
    const std::vector<int16_t> samples(8000, 500);
    // The other thread plays mono 8 kHz 30 times; this one stops on every third round and plays
    // stereo 16 kHz otherwise, and both ask IsPlaying in between.
    auto hammer = [&](bool first) {
        for (int i = 0; i < 30; ++i) {
            if (first)
                sound.PlaySamples(samples, 8000, 1);
            else if (i % 3 == 0)
                sound.Stop();
            else
                sound.PlaySamples(samples, 16000, 2);
            (void)sound.IsPlaying();
        }
    };
    std::thread other(hammer, true);
    hammer(false);
    other.join();
    // A final Stop must leave nothing playing, whatever order the threads ran in.
    sound.Stop();
    EXPECT_FALSE(sound.IsPlaying());
}

TEST(SoundOutput, TheShippedChimeIsShortAndPlays)
{
    const QString chime = QStringLiteral(PRAVON_SOURCE_DIR "/data/Sound/nmG.wav");
    // The shipped file has to stay under 50 KiB.
    ASSERT_TRUE(QFileInfo(chime).size() < 50 * 1024);
    TTempDir dir;
    // Played through the file plugin, so the recording can be compared with the file.
    TSoundOutput sound(RecordingDevice(dir.File(QStringLiteral("chime.raw"))));
    QString error;
    ASSERT_TRUE(sound.Play(chime, &error)) << error.toStdString();
    const qint64 elapsed = WaitUntilSilent(sound);
    EXPECT_GE(elapsed, 200);
    // At least 200 ms of playing, and at most 1 s plus the usual 600 ms margin.
    EXPECT_LE(elapsed, 1000 + 600);
    // 16-bit mono 22050 Hz, heard in full: the recorded samples are the file's data chunk.
    QFile file(chime);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.mid(22, 2), QByteArray("\x01\x00", 2));
    EXPECT_EQ(bytes.mid(24, 4), QByteArray("\x22\x56\x00\x00", 4));
    EXPECT_EQ(bytes.mid(34, 2), QByteArray("\x10\x00", 2));
    const QByteArray recorded = dir.Read(QStringLiteral("chime.raw"));
    // 22050 Hz × 2 bytes is 44100 bytes a second, so more than 11025 bytes means over a quarter
    // second reached the device.
    EXPECT_GT(recorded.size(), 22050 * 2 / 4);
    // endsWith compares with the file's tail, so no sample may be lost or altered and nothing may
    // follow the samples in the file.
    EXPECT_TRUE(bytes.endsWith(recorded));
}
