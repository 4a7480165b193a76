// The worklet as the program's sound clock (sound_clock.h) sees it on the page: a
// device whose rendering stands a fixed lead behind the page's monotonic clock.
//
// The worklet plays the page's clock a margin late, and never less than its least
// margin (worklet_speaker.h), so a record that the program queues at most a lead behind
// the page's clock still reaches the worklet before it sounds. With the worklet so, the
// program's now moves only in its waits, as on the desktop: a wait for a deadline ends
// with the program exactly there, however late the page's timer woke it, and a program
// that fell further behind (a timer far too late, a long drawing) is let on to a lead
// behind the page's clock, where its next record starts late but whole.
//
// Plain C++, with nothing of the browser in it, so that it builds and runs natively too.
#pragma once

#include <cstdint>

#include "platform/host.h"
#include "platform/sound_clock.h"

namespace keytoy {

// The sound clock makes its lead from a buffer and a few milliseconds of its own
// (SoundClock::leadFor): 20 ms in all, so that a timer that wakes the program late, or a
// page busy with the first key's full screen and sound, still leaves it exactly at its
// deadlines on a busy machine.
constexpr uint64_t kWorkletBufferClocks = kTimerHz * 15 / 1000;
uint64_t workletLeadClocks();

// A lead behind the page's clock, also in the run's first lead, where it stands at 0 and
// counts as seen a lead later. Always fresh, so it never looks stalled: a page whose
// timers stop stops the program with them, and the worklet's own offset takes care of
// an audio thread that stops.
DeviceProgress workletProgress(uint64_t pageClocks);

// The sound clock of a run that starts at page clock 0.
SoundClock workletSoundClock();

}  // namespace keytoy
