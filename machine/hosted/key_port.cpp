/*
 * Holds waiting keyboard bytes in a ring: first_ marks the oldest, and first_ + count_, wrapped at
 * capacity, the next free place.
 */
#include "machine/hosted/key_port.h"

namespace hosted {

void KeyPort::deliver(uint8_t byte) {
    if (count_ == capacity) {
        first_ = (first_ + 1) % capacity;
        count_--;
    }
    waiting_[(first_ + count_) % capacity] = byte;
    count_++;
}

uint8_t KeyPort::poll() {
    if (count_ > 0) {
        last_ = waiting_[first_];
        first_ = (first_ + 1) % capacity;
        count_--;
    }
    return last_;
}

} // namespace hosted
