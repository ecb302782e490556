/*
 * Stands in for DOS memory with heap blocks: slot n answers to segment (n + 1) * 1000h, so a
 * segment alone leads back to its pointer. A null pointer marks a free slot, and allocate takes
 * the lowest one. The pointer that memory returns is valid until that block is freed.
 */
#include "machine/hosted/blocks.h"

#include <cstdio>
#include <cstdlib>

namespace hosted {

namespace {

constexpr size_t block_bytes = 65536;
constexpr uint16_t largest_request = 4096; // paragraphs in 64 KiB

uint16_t segment_of_slot(int slot) {
    return static_cast<uint16_t>((slot + 1) * 0x1000);
}

// The slot of a block's segment; -1 for any other segment.
int slot_of_segment(uint16_t segment) {
    if (segment % 0x1000 != 0 || segment == 0)
        return -1;
    // 9000h gives slot 8, the last; A000h would give 9 and is turned away.
    const int slot = segment / 0x1000 - 1;
    return slot < BlockTable::slots ? slot : -1;
}

} // namespace

uint16_t BlockTable::allocate(uint16_t paragraphs) {
    if (paragraphs == 0 || paragraphs > largest_request)
        return 0;
    for (int slot = 0; slot < slots; slot++) {
        if (blocks_[slot])
            continue;
        blocks_[slot] = static_cast<uint8_t*>(std::calloc(1, block_bytes));
        return blocks_[slot] ? segment_of_slot(slot) : 0;
    }
    return 0;
}

void BlockTable::free(uint16_t segment) {
    const int slot = slot_of_segment(segment);
    if (slot < 0)
        return;
    // An empty slot holds null, which std::free ignores.
    std::free(blocks_[slot]);
    blocks_[slot] = nullptr;
}

void BlockTable::free_all() {
    for (uint8_t*& block : blocks_) {
        std::free(block);
        block = nullptr;
    }
}

uint8_t* BlockTable::memory(uint16_t segment) const {
    const int slot = slot_of_segment(segment);
    if (slot >= 0 && blocks_[slot])
        return blocks_[slot];
    std::fprintf(stderr, "ripple: segment %04Xh is not a block\n", segment);
    std::abort();
}

} // namespace hosted
