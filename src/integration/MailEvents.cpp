// SPDX-License-Identifier: GPL-3.0-or-later
#include "integration/MailEvents.h"

#include "core/PravonCore.h"
#include "core/UiPort.h"
#include "platform/PortablePath.h"

#include <QFileInfo>
#include <QThread>

namespace {

// The delay between event pumps while a sound or announcement is still running.
constexpr int kWaitSliceMs = 20;

void ShowStopButton(TPravonCore& core, bool visible)
{
    // The hook is optional; an empty function means the interface has no stop button to show.
    if (const auto& show = core.Port().Hooks.Check.showStopButton)
        show(visible);
}

// One output after the other: the next event waits until this one has ended or "STOP" cut it.
template <typename TBusy>
void WaitWhile(TPravonCore& core, TBusy busy)
{
    // Ends as soon as the output stops, or when StopMailEvents, reached through a pumped event,
    // sets the stop flag.
    while (busy() && !core.FStopEvents) {
        core.Port().PumpMessages();
        QThread::msleep(kWaitSliceMs);
    }
}

void Play(TPravonCore& core, const TMailEvent& event)
{
    TUiPort& port = core.Port();
    switch (event.EventKind) {
    case TMailEvent::PlaySound: {
        // In a portable installation the stored path goes through AdjustPortablePath with the
        // program folder. A file that does not exist is skipped silently.
        const QString path = core.Dirs.IsPortable ? AdjustPortablePath(event.EventText, core.Dirs.ProgramDir)
                                                  : event.EventText;
        if (!QFileInfo::exists(path))
            break;
        port.PlaySoundFile(path);
        WaitWhile(core, [&port] { return port.IsPlaying(); });
        break;
    }
    case TMailEvent::ShowPopup:
        port.ShowPopup(event.PopupTitle, event.PopupBody, TPopupPreset::Event);
        break;
    case TMailEvent::SpeakText:
        // With SpeakSubject off, the event is used up without any output.
        if (core.Options.SpeakSubject) {
            port.Speak(event.EventText);
            WaitWhile(core, [&port] { return port.IsSpeaking(); });
        }
        break;
    default:
        break;
    }
}

} // namespace

void ProcessMailEvents(TPravonCore& core)
{
    // A pumped message can call this again. The busy flag makes that nested call return at once,
    // and its events stay queued for the next round.
    if (core.FBusy)
        return;
    core.FBusy = true;
    core.FStopEvents = false;
    core.FPlayingEvents = true;
    ShowStopButton(core, true);
    // The queue is read afresh each round: a pumped wait may add to it or clear it.
    while (!core.FMailEvents.empty() && !core.FStopEvents) {
        // The event is copied before pop_front, because pop_front destroys the front element.
        const TMailEvent event = core.FMailEvents.front();
        core.FMailEvents.pop_front();
        Play(core, event);
        core.Port().PumpMessages();
    }
    core.FPlayingEvents = false;
    ShowStopButton(core, false);
    // Whatever a stop left in the queue is discarded here.
    core.FMailEvents.clear();
    core.FBusy = false;
}

void StopMailEvents(TPravonCore& core)
{
    // The current output is cut first. Then the flag ends both the wait loop and the queue loop.
    core.Port().StopSound();
    core.Port().StopSpeaking();
    core.FStopEvents = true;
}
