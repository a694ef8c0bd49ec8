// What our program publishes to the hook DLL in a section of shared memory
// that only our program writes: for each box its hooks watch, which Enters
// it wants reported and whether the DLL fades lines there itself, with the
// swatches to fade with. The DLL maps it read-only and checks it before
// every use; a section it cannot trust makes it report every Enter, as if
// nothing were published.
//
// Two slots: the program writes the one readers are not told to take, then
// points them at it, so a program stopped in the middle of a write leaves
// the slot readers take whole. Each slot's sequence is odd while it is
// written, so a reader that raced a write notices and reads again.
//
// Plain C++ with no Windows types, the same layout on both targets, so the
// bookkeeping is tested natively.
#pragma once

#include "fade/auto_fade.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace vulser::inclient {

enum Wants : std::uint32_t {
  kReportEvery = 1,     // every Enter, whatever the line
  kReportCommands = 2,  // the Enter of a line whose first character is "/"
  kFadeInPlace = 4,     // the auto-fade, by the DLL, before any report
};

struct BoxState {
  std::uint64_t box = 0;  // the window handle's value
  std::uint32_t wants = 0;
  std::uint32_t reserved = 0;
  autofade::Swatches swatches{};  // for kFadeInPlace
};

inline constexpr std::size_t kMaxPublishedBoxes = 8;

struct StateSlot {
  std::atomic<std::uint32_t> sequence;
  std::uint32_t count;
  BoxState boxes[kMaxPublishedBoxes];
};

struct PublishedState {
  static constexpr std::uint32_t kMagic = 0x76537674;  // "tvSv"
  static constexpr std::uint32_t kVersion = 1;
  // Written once, before the section's name is given to anyone.
  std::uint32_t magic, version, size;
  std::uint32_t process;    // our program's process id
  std::uint64_t controller;  // its controller window
  std::atomic<std::uint32_t> current;  // the slot readers take
  std::uint32_t reserved;
  StateSlot slots[2];
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

// The header of a fresh section of ours.
inline void InitState(PublishedState& s, std::uint32_t process, std::uint64_t controller) {
  s.magic = PublishedState::kMagic;
  s.version = PublishedState::kVersion;
  s.size = sizeof(PublishedState);
  s.process = process;
  s.controller = controller;
  s.current.store(0, std::memory_order_release);
}

// Our program's one writer. More boxes than a slot holds are not published
// (their Enters go unreported: no hook of ours can be on that many).
inline void Publish(PublishedState& s, std::span<const BoxState> boxes) {
  const std::uint32_t next = 1 - (s.current.load(std::memory_order_relaxed) & 1);
  StateSlot& slot = s.slots[next];
  const std::uint32_t sequence = slot.sequence.load(std::memory_order_relaxed);
  slot.sequence.store(sequence + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  slot.count = static_cast<std::uint32_t>(boxes.size() < kMaxPublishedBoxes ? boxes.size() : kMaxPublishedBoxes);
  if (slot.count != 0) std::memcpy(static_cast<void*>(slot.boxes), boxes.data(), slot.count * sizeof(BoxState));
  slot.sequence.store(sequence + 2, std::memory_order_release);
  s.current.store(next, std::memory_order_release);
}

enum class Lookup { kFound, kNotPublished, kUntrusted };

// Runs nothing: what a reader does between its copy of a slot and its
// check that the slot did not change meanwhile.
struct NoInterleave {
  void operator()() const {}
};

// What the program that owns `process` and `controller` publishes for the
// box. kUntrusted: a section that is not such a program's, or that changed
// under every attempt to read it. `between` runs after each read of a
// slot's count, before its boxes are copied: tests put a writer there.
template <class Between = NoInterleave>
Lookup Find(const PublishedState& s, std::uint32_t process, std::uint64_t controller, std::uint64_t box,
            BoxState& out, Between between = {}) {
  if (s.magic != PublishedState::kMagic || s.version != PublishedState::kVersion ||
      s.size != sizeof(PublishedState) || s.process != process || s.controller != controller) {
    return Lookup::kUntrusted;
  }
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::uint32_t current = s.current.load(std::memory_order_acquire);
    if (current > 1) return Lookup::kUntrusted;
    const StateSlot& slot = s.slots[current];
    const std::uint32_t before = slot.sequence.load(std::memory_order_acquire);
    if (before % 2 != 0) continue;
    const std::uint32_t count = slot.count;
    between();
    bool found = false;
    for (std::uint32_t i = 0; i < count && i < kMaxPublishedBoxes && !found; ++i) {
      std::memcpy(&out, &slot.boxes[i], sizeof out);
      found = out.box == box;
    }
    std::atomic_thread_fence(std::memory_order_acquire);
    if (slot.sequence.load(std::memory_order_relaxed) != before) continue;
    if (count > kMaxPublishedBoxes) return Lookup::kUntrusted;
    return found ? Lookup::kFound : Lookup::kNotPublished;
  }
  return Lookup::kUntrusted;
}

}  // namespace vulser::inclient
