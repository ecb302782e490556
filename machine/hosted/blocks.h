// DOS memory on a machine that runs the program as a process of its own: the blocks the
// program allocates by paragraphs and reaches by segment.
#pragma once
#include <cstdint>

namespace hosted {

// Up to nine blocks, at segments 1000h to 9000h, where conventional memory below the screen
// would hold them. Each is a whole 64 KiB, zeroed when allocated, so that no 16-bit offset
// reaches outside it.
class BlockTable {
  public:
    static constexpr int slots = 9;

    BlockTable() = default;
    BlockTable(const BlockTable&) = delete;
    BlockTable& operator=(const BlockTable&) = delete;
    ~BlockTable() { free_all(); }

    // DOS allocate (int 21h/48h): the new block's segment, or 0 when refused: no paragraphs,
    // more than 64 KiB, every slot taken, or no memory left for it.
    uint16_t allocate(uint16_t paragraphs);
    // DOS free (int 21h/49h). A segment that is no block is left alone, as DOS refuses it.
    void free(uint16_t segment);
    // Gives back every block, as DOS does when the process ends.
    void free_all();
    // The memory of an allocated block. Any other segment is a fault of the program: it is
    // named on stderr and the process aborts.
    uint8_t* memory(uint16_t segment) const;

  private:
    uint8_t* blocks_[slots] = {};
};

} // namespace hosted
