// What our program publishes to the hook DLL: the DLL finds what the
// program wants of a box, never a half-written state, and trusts no section
// that is not the program's.
#include "platform/inclient/published_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace vulser::inclient;

constexpr std::uint32_t kProcess = 4242;
constexpr std::uint64_t kController = 0x10000000A2ULL;  // wider than 32 bits on purpose
constexpr std::uint64_t kBox = 0x20000000B4ULL;

BoxState Box(std::uint64_t box, std::uint32_t wants, std::int16_t shade) {
  BoxState b;
  b.box = box;
  b.wants = wants;
  for (auto& rgb : b.swatches) rgb = {shade, shade, shade};
  return b;
}

struct PublishedStateTest : ::testing::Test {
  std::unique_ptr<PublishedState> state = std::make_unique<PublishedState>();
  void SetUp() override { InitState(*state, kProcess, kController); }
  Lookup Find(std::uint64_t box, BoxState& out) const { return vulser::inclient::Find(*state, kProcess, kController, box, out); }
};

TEST_F(PublishedStateTest, FindsWhatWasPublishedLast) {
  BoxState found;
  EXPECT_EQ(Find(kBox, found), Lookup::kNotPublished) << "nothing published yet";
  const BoxState first[] = {Box(kBox, kReportCommands, 1)};
  Publish(*state, first);
  const BoxState second[] = {Box(kBox + 1, kReportEvery, 2), Box(kBox, kReportCommands | kFadeInPlace, 3)};
  Publish(*state, second);
  ASSERT_EQ(Find(kBox, found), Lookup::kFound);
  EXPECT_EQ(found.wants, kReportCommands | kFadeInPlace);
  EXPECT_EQ(found.swatches[4], (vulser::RgbTriple{3, 3, 3}));
  Publish(*state, std::span<const BoxState>{});
  EXPECT_EQ(Find(kBox, found), Lookup::kNotPublished) << "the hooks left the box";
}

TEST_F(PublishedStateTest, ASectionThatIsNotTheProgramsIsNotTrusted) {
  const BoxState boxes[] = {Box(kBox, kFadeInPlace, 1)};
  Publish(*state, boxes);
  BoxState found;
  EXPECT_EQ(vulser::inclient::Find(*state, kProcess + 1, kController, kBox, found), Lookup::kUntrusted) << "another process";
  EXPECT_EQ(vulser::inclient::Find(*state, kProcess, kController + 1, kBox, found), Lookup::kUntrusted) << "another controller";
  const struct {
    const char* what;
    void (*spoil)(PublishedState&);
  } spoils[] = {
      {"magic", [](PublishedState& s) { s.magic ^= 1; }},
      {"version", [](PublishedState& s) { ++s.version; }},
      {"size", [](PublishedState& s) { --s.size; }},
      {"slot index", [](PublishedState& s) { s.current.store(2); }},
      {"box count", [](PublishedState& s) { s.slots[s.current.load()].count = kMaxPublishedBoxes + 1; }},
      {"a write that never ends", [](PublishedState& s) { s.slots[s.current.load()].sequence.fetch_add(1); }},
  };
  for (const auto& spoil : spoils) {
    auto copy = std::make_unique<PublishedState>();
    InitState(*copy, kProcess, kController);
    Publish(*copy, boxes);
    spoil.spoil(*copy);
    EXPECT_EQ(vulser::inclient::Find(*copy, kProcess, kController, kBox, found), Lookup::kUntrusted) << spoil.what;
  }
}

TEST_F(PublishedStateTest, AWriterStoppedHalfwayLeavesTheLastStateWhole) {
  const BoxState boxes[] = {Box(kBox, kFadeInPlace, 7)};
  Publish(*state, boxes);
  // The writer stopped in the middle of the next state: its slot is odd and
  // half written, and readers were never pointed at it.
  StateSlot& next = state->slots[1 - state->current.load()];
  next.sequence.fetch_add(1);
  next.count = 1;
  next.boxes[0] = Box(kBox, kReportEvery, 9);
  BoxState found;
  ASSERT_EQ(Find(kBox, found), Lookup::kFound);
  EXPECT_EQ(found.wants, kFadeInPlace);
  EXPECT_EQ(found.swatches[0].red, 7);
}

// The writer comes back to the slot a reader is copying: twice between the
// reader's look at the box count and its copy of the boxes. The reader must
// notice and read again, never mixing the two states.
TEST_F(PublishedStateTest, AReaderOvertakenInTheMiddleOfItsCopyReadsAgain) {
  const BoxState before[] = {Box(kBox, kReportCommands, 1)};
  Publish(*state, before);
  const BoxState after[] = {Box(kBox + 1, kReportEvery, 2), Box(kBox, kFadeInPlace, 3)};
  int writes = 0;
  BoxState found;
  const Lookup lookup = vulser::inclient::Find(*state, kProcess, kController, kBox, found, [&] {
    if (writes++ > 0) return;
    Publish(*state, after);
    Publish(*state, after);
  });
  ASSERT_EQ(lookup, Lookup::kFound) << "the box was published all along";
  EXPECT_EQ(found.wants, kFadeInPlace);
  EXPECT_EQ(found.swatches[0].red, 3);
}

TEST_F(PublishedStateTest, AReaderRacingTheWriterSeesOnlyWholeStates) {
  // Every state the writer publishes has one shade throughout.
  const auto publish = [this](std::int16_t shade) {
    std::vector<BoxState> boxes(kMaxPublishedBoxes, Box(kBox + 1, kReportEvery, shade));
    boxes.back() = Box(kBox, static_cast<std::uint32_t>(shade), shade);
    Publish(*state, boxes);
  };
  publish(0);
  std::atomic<bool> done{false};
  std::atomic<int> writes{0};
  std::thread writer([&] {
    for (int i = 1; !done.load(); ++i, ++writes) publish(static_cast<std::int16_t>(i % 256));
  });
  int reads = 0, found = 0, torn = 0;
  for (; reads < 1000 || writes.load() < 20000; ++reads) {
    BoxState b;
    if (Find(kBox, b) != Lookup::kFound) continue;
    ++found;
    for (const auto& rgb : b.swatches) torn += rgb.red != static_cast<std::int16_t>(b.wants) || rgb.blue != rgb.red;
  }
  done = true;
  writer.join();
  EXPECT_GT(found, reads / 2) << "a reader gets through a busy writer";
  EXPECT_EQ(torn, 0);
}

}  // namespace
