// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SpeechEngine.h"

#include "core/LazyLibrary.h"
#include "platform/SoundOutput.h"

#include <QRegularExpression>
#include <condition_variable>
#include <deque>
#include <espeak-ng/speak_lib.h>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#define espeak_Initialize PRAVON_LAZY(LazyEspeak, espeak_Initialize)
#define espeak_ListVoices PRAVON_LAZY(LazyEspeak, espeak_ListVoices)
#define espeak_SetSynthCallback PRAVON_LAZY(LazyEspeak, espeak_SetSynthCallback)
#define espeak_SetVoiceByName PRAVON_LAZY(LazyEspeak, espeak_SetVoiceByName)
#define espeak_Synth PRAVON_LAZY(LazyEspeak, espeak_Synth)
#define espeak_Terminate PRAVON_LAZY(LazyEspeak, espeak_Terminate)

namespace {

// Ten minutes of speech at the engine's rate; a longer result is cut.
constexpr size_t kMaxSamples = size_t(22050) * 600;

struct TVoice
{
    QString Description;
    QByteArray Identifier;
};

// Where the synthesis callback of the engine's thread puts its samples.
struct TSink
{
    std::vector<int16_t>* Samples = nullptr;
    uint64_t Generation = 0;
    const std::atomic<uint64_t>* Current = nullptr;
};
thread_local TSink tSink;

// Returning 1 makes espeak abort the synthesis, and 0 lets it continue. A null sink or a
// Generation changed by Stop aborts at once. For example, with kMaxSamples already collected, room
// is 0: nothing is appended and the count exceeds room, so it returns 1.
int CollectSamples(short* wav, int count, espeak_EVENT*)
{
    if (!tSink.Samples || tSink.Generation != tSink.Current->load())
        return 1; // stopped: the engine gives up the rest
    if (wav && count > 0) {
        const size_t room = kMaxSamples - std::min(kMaxSamples, tSink.Samples->size());
        tSink.Samples->insert(tSink.Samples->end(), wav, wav + std::min(size_t(count), room));
        if (size_t(count) > room)
            return 1;
    }
    return 0;
}

// First language of a voice: the list holds a priority byte, then the name, for each language.
QString FirstLanguage(const espeak_VOICE& voice)
{
    if (!voice.languages || !voice.languages[0])
        return {};
    // The + 1 skips the priority byte ahead of the name.
    return QString::fromUtf8(voice.languages + 1);
}

// The one thread that owns the engine; it lives until the process ends.
class TEngineThread
{
public:
    // A function-local static, so the thread starts on the first use by any TSpeechEngine.
    static TEngineThread& Instance()
    {
        static TEngineThread engine;
        return engine;
    }

    // Raised by Stop and by the destructor. A task or callback that captured an older value gives
    // up.
    std::atomic<uint64_t> Generation{0};
    // The number of Speak tasks that are queued or running. IsSpeaking reports true while it is
    // above 0, and Stop waits for it to reach 0. It is shared by every TSpeechEngine.
    std::atomic<int> Pending{0};
    std::mutex PlayMutex; // a stop and the start of a playback never cross

    // Both block on the shared future until Initialize has finished on the engine thread.
    bool Available() { return Ready() > 0; }
    int Rate() { return Ready(); }
    const std::vector<TVoice>& Voices()
    {
        Ready();
        return FVoices;
    }

    // Tasks run one at a time in the order they were posted.
    void Post(std::function<void()> task)
    {
        {
            std::lock_guard lock(FMutex);
            FTasks.push_back(std::move(task));
        }
        FWake.notify_one();
    }

    // Runs on the engine's thread; false when stopped or failed.
    bool SynthesizeHere(const QString& ssml, const QByteArray& voice, uint64_t generation,
                        std::vector<int16_t>* samples)
    {
        // The length passed includes the terminating null. The result is false when Generation
        // moved during synthesis, even if espeak returned EE_OK, so a stopped text is never
        // played.
        if (espeak_SetVoiceByName(voice.constData()) != EE_OK)
            return false;
        const QByteArray text = ssml.toUtf8();
        tSink = TSink{samples, generation, &Generation};
        const espeak_ERROR result = espeak_Synth(text.constData(), size_t(text.size()) + 1, 0, POS_CHARACTER, 0,
                                                 espeakCHARS_UTF8 | espeakSSML, nullptr, nullptr);
        // The sink is cleared so that a callback outside a synthesis aborts instead of writing to
        // a vector that no longer exists.
        tSink = TSink{};
        return result == EE_OK && generation == Generation.load();
    }

private:
    TEngineThread()
        : FThread([this] { Run(); })
    {
    }

    // FQuit ends the loop after the current task. Raising Generation makes CollectSamples abort a
    // synthesis that is still running. Tasks still queued never run.
    ~TEngineThread()
    {
        {
            std::lock_guard lock(FMutex);
            FQuit = true;
        }
        ++Generation;
        FWake.notify_one();
        FThread.join();
    }

    // The sample rate, or 0 without an engine.
    int Ready() { return FReady.get(); }

    // Every path sets the promise exactly once, so Ready never blocks forever. An engine without
    // voices counts as unavailable (rate 0).
    void Initialize()
    {
        if (!LazyEspeak().Available()) {
            FInitialized.set_value(0);
            return;
        }
        const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (rate <= 0) {
            FInitialized.set_value(0);
            return;
        }
        espeak_SetSynthCallback(CollectSamples);
        std::vector<TVoice> german;
        std::vector<TVoice> others;
        const espeak_VOICE** voices = espeak_ListVoices(nullptr);
        // The list espeak returns ends with a null entry.
        for (int i = 0; voices && voices[i]; ++i) {
            const espeak_VOICE& voice = *voices[i];
            if (!voice.name || !voice.identifier)
                continue;
            const QString language = FirstLanguage(voice);
            TVoice entry{QString::fromUtf8(voice.name) + QStringLiteral(" (") + language + QLatin1Char(')'),
                         QByteArray(voice.identifier)};
            (language == QLatin1String("de") || language.startsWith(QLatin1String("de-")) ? german : others)
                .push_back(std::move(entry));
        }
        FVoices = std::move(german);
        FVoices.insert(FVoices.end(), others.begin(), others.end());
        FInitialized.set_value(FVoices.empty() ? 0 : rate);
    }

    void Run()
    {
        // Initialize runs before any task, so a task posted early waits in the queue until the
        // engine is ready.
        Initialize();
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(FMutex);
                FWake.wait(lock, [this] { return FQuit || !FTasks.empty(); });
                if (FQuit)
                    break;
                task = std::move(FTasks.front());
                FTasks.pop_front();
            }
            task();
        }
        // espeak_Terminate is called only when Initialize succeeded.
        if (FReady.get() > 0)
            espeak_Terminate();
    }

    std::promise<int> FInitialized;
    std::shared_future<int> FReady = FInitialized.get_future().share();
    std::vector<TVoice> FVoices; // written once before FReady
    std::mutex FMutex;
    std::condition_variable FWake;
    std::deque<std::function<void()>> FTasks;
    bool FQuit = false;
    std::thread FThread; // last: starts when the members above exist
};

} // namespace

TSpeechEngine::TSpeechEngine(TSoundOutput* output)
    : FOutput(output)
{
}

TSpeechEngine::~TSpeechEngine()
{
    Stop();
}

bool TSpeechEngine::Available() const
{
    return TEngineThread::Instance().Available();
}

QStringList TSpeechEngine::Voices() const
{
    QStringList list;
    for (const TVoice& voice : TEngineThread::Instance().Voices())
        list.append(voice.Description);
    return list;
}

QString TSpeechEngine::ToSsml(const QString& text)
{
    // Only 1 to 9 digits are accepted, so toLongLong cannot overflow. For example, "A\pau=7000\B"
    // becomes <speak>A<break time="5000ms"/>B</speak>.
    static const QRegularExpression pause(QStringLiteral(R"re(<silence msec="([0-9]{1,9})"/>|\\pau=([0-9]{1,9})\\)re"));
    QString body;
    qsizetype from = 0;
    // The text is cut before matching, so a mark that straddles the cut is escaped and read as
    // plain text.
    const QString cut = text.left(MaxTextChars);
    for (auto it = pause.globalMatch(cut); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        body += cut.mid(from, match.capturedStart() - from).toHtmlEscaped();
        const QString digits = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
        const int ms = int(std::min<qint64>(digits.toLongLong(), MaxPauseMs));
        body += QStringLiteral(R"(<break time="%1ms"/>)").arg(ms);
        from = match.capturedEnd();
    }
    body += cut.mid(from).toHtmlEscaped();
    return QStringLiteral("<speak>") + body + QStringLiteral("</speak>");
}

bool TSpeechEngine::Synthesize(const QString& text, int voiceIndex, std::vector<int16_t>* samples, int* rate) const
{
    TEngineThread& engine = TEngineThread::Instance();
    const std::vector<TVoice>& voices = engine.Voices();
    if (!engine.Available() || voiceIndex < 0 || size_t(voiceIndex) >= voices.size())
        return false;
    std::promise<bool> done;
    std::future<bool> result = done.get_future();
    const QByteArray voice = voices[size_t(voiceIndex)].Identifier;
    const QString ssml = ToSsml(text);
    const uint64_t generation = engine.Generation.load();
    // done is captured by reference. This holds up because result.get() keeps this frame alive
    // until the task has set it. The task runs only after any Speak tasks queued before it, and a
    // Stop in the meantime makes it return false.
    engine.Post([&engine, &done, ssml, voice, generation, samples] {
        done.set_value(engine.SynthesizeHere(ssml, voice, generation, samples));
    });
    *rate = engine.Rate();
    return result.get();
}

bool TSpeechEngine::Speak(const QString& text, int voiceIndex)
{
    TEngineThread& engine = TEngineThread::Instance();
    if (!engine.Available() || voiceIndex < 0 || size_t(voiceIndex) >= engine.Voices().size() || !FOutput)
        return false;
    // The earlier announcement is stopped first. FUsed lets Stop and IsSpeaking consult the shared
    // engine from now on.
    Stop();
    FUsed = true;
    const QByteArray voice = engine.Voices()[size_t(voiceIndex)].Identifier;
    const uint64_t generation = engine.Generation.load();
    TSoundOutput* output = FOutput;
    std::atomic<uint64_t>* playback = &FPlayback;
    // Raised before posting, so IsSpeaking is true as soon as Speak returns.
    ++engine.Pending;
    engine.Post([&engine, ssml = ToSsml(text), voice, generation, output, playback] {
        std::vector<int16_t> samples;
        if (generation == engine.Generation.load() && engine.SynthesizeHere(ssml, voice, generation, &samples) &&
            !samples.empty()) {
            // Stop raises Generation under this same mutex. So either the check below sees the
            // raise and plays nothing, or PlaySamples finishes first and Stop then finds this
            // playback's number.
            std::lock_guard lock(engine.PlayMutex);
            if (generation == engine.Generation.load() && output->PlaySamples(samples, engine.Rate(), 1))
                *playback = output->PlaybackNumber();
        }
        --engine.Pending;
    });
    return true;
}

bool TSpeechEngine::IsSpeaking() const
{
    if (!FUsed)
        return false;
    if (TEngineThread::Instance().Pending.load() > 0)
        return true;
    // A playback started later by someone else on the same output does not count as speaking.
    return FOutput && FOutput->IsPlaying() && FOutput->PlaybackNumber() == FPlayback.load();
}

void TSpeechEngine::Stop()
{
    if (!FUsed)
        return; // never start the engine just to stop it
    TEngineThread& engine = TEngineThread::Instance();
    {
        std::lock_guard lock(engine.PlayMutex);
        // Aborts any synthesis in progress and stops queued Speak tasks from playing.
        ++engine.Generation;
    }
    if (FOutput && FOutput->IsPlaying() && FOutput->PlaybackNumber() == FPlayback.load())
        FOutput->Stop();
    // A task already past its playback start must not reach an output that is about to go away.
    while (engine.Pending.load() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
