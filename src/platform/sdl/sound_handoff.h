// The way the tone player's timeline reaches the audio callback: a ring with one
// producer (the program's thread) and one consumer (the callback). Neither side ever
// waits for the other or takes a lock, so the callback cannot miss its deadline
// because the program is busy, and the program never stalls on the audio device.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/host.h"

namespace keytoy {

struct SoundCommand {
  enum class Kind : uint8_t { Record, Silence } kind = Kind::Record;
  TimedSoundRecord record;  // for Record
  uint64_t atClocks = 0;    // for Silence
};

class SoundHandoff {
 public:
  // Far more than the tone player ever has queued; a full ring means the callback has
  // stopped running, and the producer keeps the rest until it runs again.
  static constexpr size_t kCapacity = 256;

  // Producer side only. False when the ring is full; the command is then not taken.
  bool push(const SoundCommand& command) {
    size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) == kCapacity) return false;
    slots_[tail % kCapacity] = command;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  // Consumer side only. False when the ring is empty.
  bool pop(SoundCommand& command) {
    size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return false;
    command = slots_[head % kCapacity];
    head_.store(head + 1, std::memory_order_release);
    return true;
  }

 private:
  // The indices count without wrapping (a size_t lasts for ever at these rates); each
  // sits on its own cache line so the two threads do not fight over one.
  std::array<SoundCommand, kCapacity> slots_{};
  alignas(64) std::atomic<size_t> head_{0};  // next to pop, written by the consumer
  alignas(64) std::atomic<size_t> tail_{0};  // next to push, written by the producer
};

// The way back: how far the callback has rendered and when, written by the callback
// after every buffer and read by the program, each reading a pair that belongs
// together. A sequence number that is odd while the pair is being written tells the
// reader to read again; the writer never waits. Every access is sequentially
// consistent, which orders the pair between the two writes of the sequence number
// without fences: this happens once a buffer, so it costs nothing that shows.
class ProgressReport {
 public:
  // Writer side only (the callback, or the program before the device starts).
  void write(uint64_t renderedClocks, uint64_t atSteadyNanoseconds) {
    uint64_t sequence = sequence_.load();
    sequence_.store(sequence + 1);
    renderedClocks_.store(renderedClocks);
    atSteadyNanoseconds_.store(atSteadyNanoseconds);
    sequence_.store(sequence + 2);
  }

  // Reader side only.
  void read(uint64_t& renderedClocks, uint64_t& atSteadyNanoseconds) const {
    for (;;) {
      uint64_t before = sequence_.load();
      renderedClocks = renderedClocks_.load();
      atSteadyNanoseconds = atSteadyNanoseconds_.load();
      if (before % 2 == 0 && sequence_.load() == before) return;
    }
  }

 private:
  std::atomic<uint64_t> sequence_{0};
  std::atomic<uint64_t> renderedClocks_{0};
  std::atomic<uint64_t> atSteadyNanoseconds_{0};
};

}  // namespace keytoy
