// The PC parts the hosted targets share: DOS memory blocks, the keyboard port, the DAC's
// levels and the BIOS palette of mode 13h.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "machine/hosted/blocks.h"
#include "machine/hosted/dac.h"
#include "machine/hosted/key_port.h"
#include "machine/hosted/vga_palette.h"

namespace {

// Block segments are multiples of 1000h, neither 0 nor as high as A000h, which leaves 1000h to
// 9000h: nine places. 1000h paragraphs are 64 KiB, so neighbouring blocks cannot overlap at any
// 16-bit offset.
TEST(HostedBlocks, NineZeroedBlocksBelowTheScreenThenRefusals) {
    hosted::BlockTable blocks;
    std::set<uint16_t> segments;
    for (int i = 0; i < hosted::BlockTable::slots; i++) {
        const uint16_t segment = blocks.allocate(4000);
        ASSERT_NE(segment, 0) << i;
        EXPECT_EQ(segment % 0x1000, 0) << i;
        EXPECT_LT(segment, 0xA000) << i; // never the screen's segment or above
        const uint8_t* memory = blocks.memory(segment);
        for (int offset : {0, 32767, 63999, 65535}) // every 16-bit offset stays inside
            ASSERT_EQ(memory[offset], 0) << i << " @" << offset;
        segments.insert(segment);
    }
    // A set drops duplicates, so nine entries mean that no segment was handed out twice.
    EXPECT_EQ(segments.size(), 9u);
    // With the table full, even a single paragraph is refused, and 0 reports it.
    EXPECT_EQ(blocks.allocate(1), 0);
}

// The limit is 4096 paragraphs, as 4096 * 16 = 65,536 bytes, the reach of a 16-bit offset; 4097
// would need 16 bytes more.
TEST(HostedBlocks, RequestsOfNoParagraphsOrMoreThan64KiBAreRefused) {
    const struct {
        uint16_t paragraphs;
        bool granted;
    } cases[] = {{0, false}, {1, true}, {4000, true}, {4096, true}, {4097, false}, {65535, false}};
    for (const auto& c : cases) {
        // A new table for each case keeps earlier grants from filling it and causing a refusal.
        hosted::BlockTable blocks;
        EXPECT_EQ(blocks.allocate(c.paragraphs) != 0, c.granted) << c.paragraphs;
    }
}

TEST(HostedBlocks, AFreedBlockComesBackZeroed) {
    hosted::BlockTable blocks;
    const uint16_t first = blocks.allocate(4000);
    const uint16_t second = blocks.allocate(4000);
    // Both blocks get a mark: the first must lose its mark when it is handed out again, the second
    // must keep its own through the frees of other segments.
    blocks.memory(first)[100] = 7;
    blocks.memory(second)[200] = 9;
    blocks.free(first);
    blocks.free(0x1234); // no block: left alone
    blocks.free(0xA000);
    EXPECT_EQ(blocks.memory(second)[200], 9);
    const uint16_t again = blocks.allocate(4000);
    // The freed place is reused before a fresh one, so the zero checked next lies where the 7 was
    // written.
    EXPECT_EQ(again, first);
    EXPECT_EQ(blocks.memory(again)[100], 0);
}

TEST(HostedBlocks, FreeAllGivesBackEveryBlock) {
    hosted::BlockTable blocks;
    // The loop ends at the first refusal, which comes when the table is full. Afterwards all of
    // the slots must be available again.
    while (blocks.allocate(4096) != 0) {
    }
    blocks.free_all();
    for (int i = 0; i < hosted::BlockTable::slots; i++)
        EXPECT_NE(blocks.allocate(4096), 0) << i;
}

// EXPECT_DEATH runs its statement in a child process, so the abort does not end this test and the
// table here stays as it was. The suffix DeathTest makes GoogleTest run the suite ahead of the
// others.
TEST(HostedBlocksDeathTest, ASegmentThatIsNoBlockIsNamedAndAborts) {
    hosted::BlockTable blocks;
    const uint16_t segment = blocks.allocate(4000);
    EXPECT_DEATH(blocks.memory(0x2000), "segment 2000h is not a block");
    // 1008h is no multiple of 1000h, so no block starts there; memory() takes a block's own
    // segment, not one inside it.
    EXPECT_DEATH(blocks.memory(0x1008), "segment 1008h is not a block");
    // Once freed, a segment that was valid a moment ago must be refused as well.
    blocks.free(segment);
    EXPECT_DEATH(blocks.memory(segment), "is not a block");
}

// Each case: what the keyboard delivers, as a string of "dXX" (delivered) and "p" (a poll),
// and what the polls read.
struct KeyCase {
    const char* what;
    std::vector<std::string> steps;
    // One entry for each "p" in steps, in order.
    std::vector<uint8_t> reads;
};

TEST(HostedKeyPort, PollsTakeTheDeliveredBytesInOrderThenSeeTheLastAgain) {
    // Before any delivery a poll reads 0. In the second case both bytes of a tap arrive before the
    // first poll, yet the polls read 01h, then 81h, then 81h again, so a quick tap is not lost.
    const KeyCase cases[] = {
        {"nothing delivered", {"p", "p"}, {0x00, 0x00}},
        {"a tap between two polls", {"d01", "d81", "p", "p", "p"}, {0x01, 0x81, 0x81}},
        {"a held key", {"d1E", "p", "p", "p"}, {0x1E, 0x1E, 0x1E}},
        {"a key held across polls, then let go",
         {"d1E", "p", "p", "d9E", "p", "p"},
         {0x1E, 0x1E, 0x9E, 0x9E}},
        {"two taps, one poll each",
         {"d02", "d82", "d03", "d83", "p", "p", "p", "p", "p"},
         {0x02, 0x82, 0x03, 0x83, 0x83}},
        {"deliveries between polls",
         {"d1E", "p", "d9E", "d01", "p", "d81", "p", "p"},
         {0x1E, 0x9E, 0x01, 0x81}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        hosted::KeyPort port;
        std::vector<uint8_t> reads;
        for (const std::string& step : c.steps)
            if (step == "p")
                reads.push_back(port.poll());
            else
                port.deliver(static_cast<uint8_t>(std::stoi(step.substr(1), nullptr, 16)));
        EXPECT_EQ(reads, c.reads);
    }
}

// Five bytes more than fit are delivered, so 1 to 5 are dropped and the first poll gives 6. The
// values are compared as 8-bit numbers, so capacity + 5 must not exceed 255.
TEST(HostedKeyPort, WhenFullTheOldestBytesMakeRoom) {
    hosted::KeyPort port;
    const int delivered = hosted::KeyPort::capacity + 5;
    for (int i = 1; i <= delivered; i++)
        port.deliver(static_cast<uint8_t>(i));
    for (int i = 6; i <= delivered; i++)
        ASSERT_EQ(port.poll(), i);
    EXPECT_EQ(port.poll(), delivered);
}

// The levels equal (v << 2) | (v >> 4) for the low six bits v: 16 gives 40h + 1 = 41h, and 63
// reaches the full FFh. C1h keeps only its low bits, 1, and gives 04h.
TEST(HostedDac, LevelsKeepTheLowSixBitsAndSpreadThemOverEightBits) {
    const struct {
        uint8_t value;
        uint8_t level;
    } cases[] = {{0, 0x00},  {1, 0x04},  {16, 0x41},   {32, 0x82},
                 {63, 0xFF}, {64, 0x00}, {0x7F, 0xFF}, {0xC1, 0x04}};
    for (const auto& c : cases)
        EXPECT_EQ(dac_level(c.value), c.level) << static_cast<int>(c.value);
}

TEST(HostedPalette, StandardPaletteLandmarks) {
    uint8_t p[768];
    standard_vga_palette(p);
    // Three bytes per entry, widened to int so that a failure prints numbers and not characters.
    auto entry = [&](int i) { return std::vector<int>{p[i * 3], p[i * 3 + 1], p[i * 3 + 2]}; };
    EXPECT_EQ(entry(0), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(entry(1), (std::vector<int>{0, 0, 42}));
    EXPECT_EQ(entry(6), (std::vector<int>{42, 21, 0})); // brown, not dark yellow
    EXPECT_EQ(entry(15), (std::vector<int>{63, 63, 63}));
    EXPECT_EQ(entry(16), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(entry(31), (std::vector<int>{63, 63, 63}));
    EXPECT_EQ(entry(32), (std::vector<int>{0, 0, 63}));    // first ring starts at blue
    EXPECT_EQ(entry(40), (std::vector<int>{63, 0, 0}));    // red eight steps on
    EXPECT_EQ(entry(44), (std::vector<int>{63, 63, 0}));   // yellow
    EXPECT_EQ(entry(48), (std::vector<int>{0, 63, 0}));    // green
    EXPECT_EQ(entry(56), (std::vector<int>{31, 31, 63}));  // second ring: paler
    EXPECT_EQ(entry(104), (std::vector<int>{0, 0, 28}));   // darker rings
    EXPECT_EQ(entry(247), (std::vector<int>{11, 12, 16})); // last hue of the last ring
    for (int i = 248; i < 256; i++)
        EXPECT_EQ(entry(i), (std::vector<int>{0, 0, 0})) << i;
    // A DAC channel has six bits, so 63 is its highest value.
    for (int i = 0; i < 768; i++)
        ASSERT_LE(p[i], 63) << i;
}

} // namespace
