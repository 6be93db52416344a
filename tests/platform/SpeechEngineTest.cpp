// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SpeechEngine.h"

#include "platform/SoundOutput.h"

#include "PrintTo.h"

#include <QElapsedTimer>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Holds one synthesized utterance as 16-bit samples plus its sample rate. Both durations below
// divide by Rate, and they return 0 while Rate is still 0 (for example after a failed synthesis)
// instead of dividing by zero.
struct TSpeech
{
    std::vector<int16_t> Samples;
    int Rate = 0;

    // Widens the sample count to qint64 before multiplying, so long clips do not overflow. For
    // example, 11025 samples at 22050 Hz give 11025 * 1000 / 22050 = 500 ms, and integer division
    // drops any fraction.
    qint64 Ms() const { return Rate > 0 ? qint64(Samples.size()) * 1000 / Rate : 0; }

    // The longest run of near-silence, in milliseconds.
    qint64 LongestSilenceMs() const
    {
        size_t longest = 0;
        size_t run = 0;
        for (int16_t sample : Samples) {
            // A sample counts as near-silent when its magnitude is below 200; converting to int
            // first lets -32768 become 32768. Any louder sample resets the run to 0, and longest
            // keeps the maximum seen, so only an unbroken stretch counts.
            run = std::abs(int(sample)) < 200 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        // Same sample-to-millisecond conversion as Ms(): a run of 8820 quiet samples at 22050 Hz
        // gives 400 ms.
        return Rate > 0 ? qint64(longest) * 1000 / Rate : 0;
    }
};

// Renders without playing anything, hence the null sound output, and always uses voice index 0. It
// uses EXPECT_TRUE because gtest's ASSERT macros return void and cannot appear in a function
// returning a value; on failure the empty TSpeech reports 0 ms and the caller's checks fail
// instead.
TSpeech Synthesize(const QString& text)
{
    TSpeechEngine engine(nullptr);
    TSpeech speech;
    EXPECT_TRUE(engine.Synthesize(text, 0, &speech.Samples, &speech.Rate)) << text.toStdString();
    return speech;
}

} // namespace

// Only the two pause-mark forms become SSML breaks, and a break longer than 5000 ms is cut to 5000
// ms. Everything else is XML-escaped, including marks that are malformed: a missing slash, an
// empty msec or a non-numeric pau value.
TEST(SpeechEngine, PauseMarksBecomeBreaksAndEverythingElseIsText)
{
    const struct
    {
        const char* Text;
        const char* Ssml;
    } cases[] = {
        {"Eins zwei", "<speak>Eins zwei</speak>"},
        {R"(Postfach <silence msec="500"/> Test)", R"(<speak>Postfach <break time="500ms"/> Test</speak>)"},
        {R"(von: \pau=500\ x)", R"(<speak>von: <break time="500ms"/> x</speak>)"},
        {R"(<silence msec="999999"/>)", R"(<speak><break time="5000ms"/></speak>)"},
        // A subject cannot bring its own mark-up.
        {R"(<break time="60s"/>&<prosody rate="x-slow">)",
         "<speak>&lt;break time=&quot;60s&quot;/&gt;&amp;&lt;prosody rate=&quot;x-slow&quot;&gt;</speak>"},
        {R"(<silence msec="5"> <silence msec=""/> \pau=x\)",
         R"(<speak>&lt;silence msec=&quot;5&quot;&gt; &lt;silence msec=&quot;&quot;/&gt; \pau=x\</speak>)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TSpeechEngine::ToSsml(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Ssml)) << c.Text;
}

TEST(SpeechEngine, VoicesListGermanFirst)
{
    TSpeechEngine engine(nullptr);
    // Needs a working speech engine with its voice data installed; the test stops here otherwise.
    ASSERT_TRUE(engine.Available());
    const QStringList voices = engine.Voices();
    ASSERT_GT(voices.size(), 10);
    EXPECT_EQ(voices.first(), QStringLiteral("German (de)"));
    EXPECT_TRUE(voices.contains(QStringLiteral("English (Great Britain) (en-gb)"))) << voices.join(u'|').toStdString();
}

TEST(SpeechEngine, PausesAreHeardAndASubjectIsReadAsText)
{
    const TSpeech plain = Synthesize(QStringLiteral("Eins zwei"));
    ASSERT_GT(plain.Ms(), 200);
    for (const QString& text : {QStringLiteral(R"(Eins <silence msec="500"/> zwei)"), QStringLiteral(R"(Eins \pau=500\ zwei)")}) {
        const TSpeech paused = Synthesize(text);
        // Both pause forms ask for 500 ms. The checks allow 100 ms of slack, once on the total
        // length against the plain baseline and once on a single quiet stretch, so the pause must
        // be audible in one piece.
        EXPECT_GE(paused.Ms() - plain.Ms(), 400) << text.toStdString();
        EXPECT_GE(paused.LongestSilenceMs(), 400) << text.toStdString();
    }

    QElapsedTimer timer;
    timer.start();
    // If the 60 s break or the slow prosody in this text were obeyed, the result would hold a long
    // silence or stretched speech; the time bound and the 2000 ms silence bound catch either.
    const TSpeech subject = Synthesize(QStringLiteral(R"(<break time="60s"/>&<prosody rate="x-slow">)"));
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_GT(subject.Ms(), 500); // the words are spoken
    EXPECT_LT(subject.LongestSilenceMs(), 2000);
}

TEST(SpeechEngine, SpeakReturnsAtOnceAndStopEndsIt)
{
    // Playback goes through this TSoundOutput so the test can ask it at the end whether it still
    // plays.
    TSoundOutput output(QStringLiteral("null"));
    TSpeechEngine engine(&output);
    EXPECT_FALSE(engine.IsSpeaking());
    // Voice indices outside 0 to Voices().size() - 1 are refused up front and must not leave the
    // engine marked as speaking.
    EXPECT_FALSE(engine.Speak(QStringLiteral("Test"), -1));
    EXPECT_FALSE(engine.Speak(QStringLiteral("Test"), engine.Voices().size()));
    EXPECT_FALSE(engine.IsSpeaking());

    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(engine.Speak(QStringLiteral("Dies ist ein Test der Sprachausgabe"), 0));
    // Speak must hand the work off and return within 500 ms, while the sentence itself plays for
    // over a second, as checked after the wait.
    EXPECT_LT(timer.elapsed(), 500);
    EXPECT_TRUE(engine.IsSpeaking());
    // Polls every 10 ms but gives up after 10 s, so a stuck engine fails the test instead of
    // hanging it.
    while (engine.IsSpeaking() && timer.elapsed() < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(engine.IsSpeaking());
    EXPECT_GT(timer.elapsed(), 1000); // played for the length of the sentence

    ASSERT_TRUE(engine.Speak(QStringLiteral("Eins zwei drei vier fünf sechs sieben acht neun zehn"), 0));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    timer.restart();
    // Stop is called 300 ms into a long sentence and must act synchronously: within 200 ms both
    // the engine and the sound output report that nothing plays.
    engine.Stop();
    EXPECT_FALSE(engine.IsSpeaking());
    EXPECT_LT(timer.elapsed(), 200);
    EXPECT_FALSE(output.IsPlaying());
}
