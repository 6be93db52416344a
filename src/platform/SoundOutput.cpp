// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SoundOutput.h"

#include "core/LazyLibrary.h"

#include <QFile>
#include <algorithm>
#include <alsa/asoundlib.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sndfile.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#define sf_close PRAVON_LAZY(LazySndfile, sf_close)
#define sf_command PRAVON_LAZY(LazySndfile, sf_command)
#define sf_open_fd PRAVON_LAZY(LazySndfile, sf_open_fd)
#define sf_readf_short PRAVON_LAZY(LazySndfile, sf_readf_short)
#define sf_strerror PRAVON_LAZY(LazySndfile, sf_strerror)
#define snd_lib_error_set_handler PRAVON_LAZY(LazyAlsa, snd_lib_error_set_handler)
#define snd_pcm_close PRAVON_LAZY(LazyAlsa, snd_pcm_close)
#define snd_pcm_delay PRAVON_LAZY(LazyAlsa, snd_pcm_delay)
#define snd_pcm_drop PRAVON_LAZY(LazyAlsa, snd_pcm_drop)
#define snd_pcm_open PRAVON_LAZY(LazyAlsa, snd_pcm_open)
#define snd_pcm_recover PRAVON_LAZY(LazyAlsa, snd_pcm_recover)
#define snd_pcm_set_params PRAVON_LAZY(LazyAlsa, snd_pcm_set_params)
#define snd_pcm_start PRAVON_LAZY(LazyAlsa, snd_pcm_start)
#define snd_pcm_state PRAVON_LAZY(LazyAlsa, snd_pcm_state)
#define snd_pcm_wait PRAVON_LAZY(LazyAlsa, snd_pcm_wait)
#define snd_pcm_writei PRAVON_LAZY(LazyAlsa, snd_pcm_writei)
#define snd_strerror PRAVON_LAZY(LazyAlsa, snd_strerror)

namespace {

using TClock = std::chrono::steady_clock;

// The 100 ms here is passed as the latency to snd_pcm_set_params. kLead below is twice this value.
constexpr unsigned kLatencyUs = 100000; // device buffer; ALSA makes a period a quarter of it
// Each Read and each write covers 20 ms of frames. At 48000 Hz that is 48000 * 20 / 1000 = 960
// frames. A stop is noticed between chunks, and within Write at least every kPoll.
constexpr long kChunkMs = 20;
// How far the writer may run ahead of the wall clock: more than the device buffer, so a real device
// never runs dry, while a device that never blocks ("null") still takes the sound's length.
constexpr auto kLead = std::chrono::milliseconds(200);
// The longest that snd_pcm_wait or a drain step blocks before FStop is looked at again.
constexpr auto kPoll = std::chrono::milliseconds(20);
// Once the last sample is due by the clock, the device queue is watched for at most one more
// second.
constexpr auto kDrainLimit = std::chrono::seconds(1);
// A device that takes nothing for this long after the samples were due (a stalled sound server) ends the
// playback, so a caller waiting for the end is not held until someone presses stop.
constexpr auto kStallLimit = std::chrono::seconds(2);

// A null error pointer is allowed; the text is then dropped.
void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QString AlsaText(int code)
{
    return QString::fromLocal8Bit(snd_strerror(code));
}

// ALSA prints its own errors to stderr; failures are reported through the return value instead.
void SilentAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

// Multiplies before dividing so short chunks keep their precision. For example, 960 frames at
// 48000 Hz gives 960 * 1000000 / 48000 = 20000 µs. rate is at least MinRate here because
// CheckFormat ran first, so the division never sees zero.
TClock::duration FramesToDuration(int64_t frames, int rate)
{
    return std::chrono::duration_cast<TClock::duration>(std::chrono::microseconds(frames * 1000000 / rate));
}

// Where the worker takes its interleaved 16-bit frames from.
class TSource
{
public:
    virtual ~TSource() = default;
    // 0 at the end (or when the decoder gives up).
    virtual long Read(int16_t* buffer, long frames) = 0;
};

// Owns both the descriptor and the decoder handle. It hands out the first chunk that OpenFile
// already decoded before it decodes any further.
class TFileSource final : public TSource
{
public:
    TFileSource(int fd, SNDFILE* file, int channels) : FFd(fd), FFile(file), FChannels(channels) {}
    // The decoder is closed before the descriptor. sf_open_fd was given SF_FALSE, so libsndfile
    // leaves the descriptor to this class.
    ~TFileSource() override
    {
        sf_close(FFile);
        close(FFd);
    }
    // The first chunk is decoded in the caller's thread, so a file whose data cannot be decoded fails there.
    void SetPending(std::vector<int16_t> samples) { FPending = std::move(samples); }
    // FPending and FPendingPos count samples, not frames. With stereo, 1920 pending samples and
    // frames = 960 gives count = min(1920, 1920), which returns 960 frames. A decoder result of
    // zero or an error becomes 0, and that ends the playback in Run.
    long Read(int16_t* buffer, long frames) override
    {
        if (FPendingPos < FPending.size()) {
            const size_t count = std::min(FPending.size() - FPendingPos, size_t(frames) * size_t(FChannels));
            std::copy_n(FPending.begin() + long(FPendingPos), count, buffer);
            FPendingPos += count;
            return long(count / size_t(FChannels));
        }
        const sf_count_t read = sf_readf_short(FFile, buffer, frames);
        return read > 0 ? long(read) : 0;
    }

private:
    int FFd;
    SNDFILE* FFile;
    int FChannels;
    std::vector<int16_t> FPending;
    size_t FPendingPos = 0;
};

// Plays a private copy of the samples. Once FPos reaches the end, the min yields 0 and Run treats
// that as the end.
class TSampleSource final : public TSource
{
public:
    TSampleSource(std::vector<int16_t> samples, int channels)
        : FSamples(std::move(samples)), FChannels(channels)
    {
    }
    long Read(int16_t* buffer, long frames) override
    {
        // FPos never passes FSamples.size(), so the subtraction cannot wrap.
        const size_t count = std::min(FSamples.size() - FPos, size_t(frames) * size_t(FChannels));
        std::copy_n(FSamples.begin() + long(FPos), count, buffer);
        FPos += count;
        return long(count / size_t(FChannels));
    }

private:
    std::vector<int16_t> FSamples;
    int FChannels;
    size_t FPos = 0;
};

// Lets unique_ptr close the PCM on each early return of OpenDevice and when the worker resets it
// after Run.
struct TPcmCloser
{
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using TPcm = std::unique_ptr<snd_pcm_t, TPcmCloser>;

// The limits come from TSoundOutput. Both Play and PlaySamples use them before a device is opened.
bool CheckFormat(int rate, int channels, QString* error)
{
    if (channels < 1 || channels > TSoundOutput::MaxChannels) {
        SetError(error, QStringLiteral("Klänge mit %1 Kanälen werden nicht abgespielt (höchstens %2).")
                            .arg(channels)
                            .arg(TSoundOutput::MaxChannels));
        return false;
    }
    if (rate < TSoundOutput::MinRate || rate > TSoundOutput::MaxRate) {
        SetError(error, QStringLiteral("Die Abtastrate %1 Hz wird nicht unterstützt.").arg(rate));
        return false;
    }
    return true;
}

std::unique_ptr<TFileSource> OpenFile(const QString& path, int* rate, int* channels, QString* error)
{
    if (!LazySndfile().Available()) {
        SetError(error, LazySndfile().MissingText());
        return nullptr;
    }
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps an open of a FIFO from hanging. The S_ISREG test below then rejects
    // anything that is not a regular file.
    const int fd = open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        SetError(error, QStringLiteral("Die Klangdatei %1 kann nicht geöffnet werden.").arg(path));
        return nullptr;
    }
    // The size is taken from the descriptor that is decoded, not from the name (which may change).
    struct stat info
    {
    };
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        SetError(error, QStringLiteral("%1 ist keine Klangdatei.").arg(path));
        return nullptr;
    }
    // MaxFileSize is 64 MiB, which is the figure the message names.
    if (info.st_size > TSoundOutput::MaxFileSize) {
        close(fd);
        SetError(error, QStringLiteral("Die Klangdatei %1 ist größer als 64 MiB.").arg(path));
        return nullptr;
    }
    SF_INFO format{};
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &format, SF_FALSE);
    if (!file) {
        // With a null handle, sf_strerror gives the reason for the last failed open. It is read
        // before close so nothing in between can replace it.
        const QString reason = QString::fromUtf8(sf_strerror(nullptr));
        close(fd);
        SetError(error, QStringLiteral("Die Klangdatei %1 kann nicht gelesen werden: %2").arg(path, reason));
        return nullptr;
    }
    // The source is built before CheckFormat so that its destructor closes the decoder and the
    // descriptor on each failure return below. The max keeps the divisor in Read from being zero.
    auto source = std::make_unique<TFileSource>(fd, file, std::max(format.channels, 1));
    if (!CheckFormat(format.samplerate, format.channels, error))
        return nullptr;
    // Float data is scaled to the 16-bit range instead of being clipped to full scale.
    sf_command(file, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    // For example, 44100 Hz gives a chunk of 44100 * 20 / 1000 = 882 frames. A file that reports
    // zero frames skips the read and fails as having no data.
    const long chunk = format.samplerate * kChunkMs / 1000;
    std::vector<int16_t> first(size_t(chunk) * size_t(format.channels));
    const sf_count_t read = format.frames > 0 ? sf_readf_short(file, first.data(), chunk) : 0;
    if (read <= 0) {
        SetError(error, QStringLiteral("Die Klangdatei %1 enthält keine lesbaren Klangdaten.").arg(path));
        return nullptr;
    }
    // A file shorter than one chunk yields fewer frames, so the buffer is trimmed to what was
    // actually decoded.
    first.resize(size_t(read) * size_t(format.channels));
    source->SetPending(std::move(first));
    *rate = format.samplerate;
    *channels = format.channels;
    return source;
}

TPcm OpenDevice(const QString& device, int rate, int channels, QString* error)
{
    if (!LazyAlsa().Available()) {
        SetError(error, LazyAlsa().MissingText());
        return nullptr;
    }
    // The handler is process-wide, so it is installed only once, even when several outputs open
    // devices from different threads.
    static std::once_flag silenced;
    std::call_once(silenced, [] { snd_lib_error_set_handler(SilentAlsaErrors); });

    snd_pcm_t* raw = nullptr;
    // Non-blocking throughout: a device held by another program fails at once, and a stalled sound
    // server cannot keep Stop waiting inside a write.
    int code = snd_pcm_open(&raw, device.toUtf8().constData(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (code < 0) {
        SetError(error, QStringLiteral("Das Klanggerät \"%1\" kann nicht geöffnet werden: %2")
                            .arg(device, AlsaText(code)));
        return nullptr;
    }
    TPcm pcm(raw);
    // The 1 permits ALSA to resample when the device cannot take the file's rate itself.
    code = snd_pcm_set_params(raw, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, unsigned(channels),
                              unsigned(rate), 1, kLatencyUs);
    if (code < 0) {
        SetError(error, QStringLiteral("Das Klanggerät \"%1\" nimmt das Format nicht an: %2")
                            .arg(device, AlsaText(code)));
        return nullptr;
    }
    return pcm;
}

} // namespace

struct TSoundOutput::TImpl
{
    std::mutex FControl; // one start or stop at a time; guards FDevice and FWorker
    QString FDevice;
    std::thread FWorker;
    std::mutex FWaitMutex;
    std::condition_variable FWake;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FPlaying{false};
    // Raised once per Start and never lowered. PlaybackNumber exposes it.
    std::atomic<uint64_t> FStarted{0};

    // False when a stop was requested before the time came.
    bool WaitUntil(TClock::time_point when)
    {
        std::unique_lock lock(FWaitMutex);
        // wait_until with a predicate returns the predicate's value, so spurious wakeups are
        // absorbed. true means a stop was asked for, and that is turned into false here.
        return !FWake.wait_until(lock, when, [this] { return FStop.load(); });
    }

    // The caller must hold FControl. FStop is set under FWaitMutex so that a worker between its
    // predicate check and its wait cannot miss the notify. FStop is reset after the join so the
    // next Start runs. With no worker running, only the flags are reset.
    void StopLocked()
    {
        {
            std::lock_guard lock(FWaitMutex);
            FStop = true;
        }
        FWake.notify_all();
        if (FWorker.joinable())
            FWorker.join();
        FStop = false;
        FPlaying = false;
    }

    // Must follow StopLocked: move-assigning onto a joinable std::thread calls std::terminate.
    // FPlaying is set before the thread starts so IsPlaying is true as soon as Play returns. The
    // device and the source are released before FPlaying drops, so the device is already closed by
    // the time IsPlaying reads false.
    void Start(std::unique_ptr<TSource> source, TPcm pcm, int rate, int channels)
    {
        FPlaying = true;
        ++FStarted;
        FWorker =
            std::thread([this, source = std::move(source), pcm = std::move(pcm), rate, channels]() mutable {
                Run(*source, pcm.get(), rate, channels);
                pcm.reset();
                source.reset();
                FPlaying = false;
            });
    }

    // False on a device error, a stall past giveUp or a stop.
    bool Write(snd_pcm_t* pcm, const int16_t* data, long frames, int channels, TClock::time_point giveUp)
    {
        while (frames > 0) {
            if (FStop || TClock::now() > giveUp)
                return false;
            snd_pcm_sframes_t written = snd_pcm_writei(pcm, data, snd_pcm_uframes_t(frames));
            // A full buffer waits up to kPoll for room. A wait result of zero or more, whether
            // ready or timed out, retries the write. A negative result falls through to recovery.
            if (written == -EAGAIN || written == 0) {
                written = snd_pcm_wait(pcm, int(kPoll.count()));
                if (written >= 0)
                    continue;
            }
            if (written < 0) {
                // An underrun or a suspend is recovered; anything else ends this playback quietly.
                if (snd_pcm_recover(pcm, int(written), 1) < 0)
                    return false;
                continue;
            }
            // written counts frames, so the pointer moves by frames times channels samples.
            data += written * channels;
            frames -= written;
        }
        return true;
    }

    // Paces reads against the wall clock. Each chunk waits until start + duration written − kLead,
    // so the first 200 ms go out at once and later chunks follow real time. Each Write may run
    // until the end of its own chunk is due plus kStallLimit.
    void Run(TSource& source, snd_pcm_t* pcm, int rate, int channels)
    {
        const long chunk = std::max(1L, long(rate) * kChunkMs / 1000);
        std::vector<int16_t> buffer(size_t(chunk) * size_t(channels));
        const TClock::time_point start = TClock::now();
        int64_t written = 0;
        bool complete = false;
        for (;;) {
            // A stop leaves complete false, so the drain is skipped and the queue is dropped.
            if (!WaitUntil(start + FramesToDuration(written, rate) - kLead))
                break;
            const long frames = source.Read(buffer.data(), chunk);
            if (frames <= 0) {
                complete = true;
                break;
            }
            if (!Write(pcm, buffer.data(), frames, channels,
                       start + FramesToDuration(written + frames, rate) + kStallLimit))
                break;
            written += frames;
        }
        if (complete) {
            // A sound shorter than the device buffer never reaches the start threshold by itself.
            if (snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED)
                snd_pcm_start(pcm);
            // First waits for the sound's nominal end. It then polls the remaining device delay in
            // steps of at most 20 ms, for no more than kDrainLimit.
            if (WaitUntil(start + FramesToDuration(written, rate))) {
                const TClock::time_point limit = TClock::now() + kDrainLimit;
                snd_pcm_sframes_t delay = 0;
                while (snd_pcm_delay(pcm, &delay) == 0 && delay > 0 && TClock::now() < limit) {
                    const auto rest = std::min<TClock::duration>(FramesToDuration(delay, rate), kPoll);
                    if (!WaitUntil(TClock::now() + rest))
                        break;
                }
            }
        }
        // Throws away whatever is still queued. After a full drain, that is nothing.
        snd_pcm_drop(pcm);
    }
};

TSoundOutput::TSoundOutput(const QString& device) : FImpl(std::make_unique<TImpl>())
{
    FImpl->FDevice = device;
}

// Joins the worker, which uses TImpl, before FImpl is destroyed.
TSoundOutput::~TSoundOutput()
{
    std::lock_guard lock(FImpl->FControl);
    FImpl->StopLocked();
}

void TSoundOutput::SetDevice(const QString& device)
{
    std::lock_guard lock(FImpl->FControl);
    FImpl->FDevice = device;
}

QString TSoundOutput::Device() const
{
    std::lock_guard lock(FImpl->FControl);
    return FImpl->FDevice;
}

bool TSoundOutput::Play(const QString& path, QString* error)
{
    std::lock_guard lock(FImpl->FControl);
    // The previous playback is stopped before the new file and device are opened, so a busy device
    // is freed first. On any failure below, nothing is left playing.
    FImpl->StopLocked();
    int rate = 0;
    int channels = 0;
    std::unique_ptr<TFileSource> source = OpenFile(path, &rate, &channels, error);
    if (!source)
        return false;
    TPcm pcm = OpenDevice(FImpl->FDevice, rate, channels, error);
    if (!pcm)
        return false;
    FImpl->Start(std::move(source), std::move(pcm), rate, channels);
    return true;
}

bool TSoundOutput::PlaySamples(const std::vector<int16_t>& samples, int rate, int channels, QString* error)
{
    std::lock_guard lock(FImpl->FControl);
    FImpl->StopLocked();
    if (!CheckFormat(rate, channels, error))
        return false;
    // An odd sample count with stereo, for example, would leave a partial frame, so it is refused.
    if (samples.empty() || samples.size() % size_t(channels) != 0) {
        SetError(error, QStringLiteral("Die Klangdaten sind leer oder unvollständig."));
        return false;
    }
    TPcm pcm = OpenDevice(FImpl->FDevice, rate, channels, error);
    if (!pcm)
        return false;
    // The samples are copied into the source, so the caller's vector may change right after the
    // call.
    FImpl->Start(std::make_unique<TSampleSource>(samples, channels), std::move(pcm), rate, channels);
    return true;
}

void TSoundOutput::Stop()
{
    std::lock_guard lock(FImpl->FControl);
    FImpl->StopLocked();
}

bool TSoundOutput::IsPlaying() const
{
    // Read without FControl, so it never waits for a Play or Stop in progress.
    return FImpl->FPlaying;
}

uint64_t TSoundOutput::PlaybackNumber() const
{
    return FImpl->FStarted;
}
