// The keyboard controller's data port (60h) as a program that polls it sees it.
#pragma once
#include <cstdint>

namespace hosted {

// The bytes the keyboard delivered wait in order, and each poll takes the next one; with none
// waiting, a poll sees the last byte again, as the port holds it. So a key pressed and
// released between two polls is seen going down and then up, and a held key reads its make
// code for as long as it is held.
class KeyPort {
  public:
    // More bytes than a keyboard sends between two polls unless the program stalls.
    static constexpr int capacity = 16;

    // A byte from the keyboard. When capacity bytes are already waiting, the oldest of them
    // is dropped: the newest ones say what is held now.
    void deliver(uint8_t byte);
    // A read of the port: the next waiting byte, else the last one again (00h before any).
    uint8_t poll();

  private:
    uint8_t waiting_[capacity] = {};
    int first_ = 0;
    int count_ = 0;
    uint8_t last_ = 0;
};

} // namespace hosted
