// Mouse positions and phases over the whole 16-bit range, for the suites that run the
// per-frame loops on a great many of them: tests/sweep_test.cpp (every result in its range)
// and accel/identity_test.cpp (the fast loops give the plain loops' bytes).
#pragma once
#include <cstdint>
#include <random>
#include <vector>

namespace mouse_sweep {

struct Position {
    uint16_t x;
    uint16_t y;
    uint16_t phase;
};

// A square of side positions whose lowest corner is (x0, y0), each coordinate wrapping at
// 16 bits, with phases that differ from one position to the next.
inline std::vector<Position> square(int x0, int y0, int side) {
    std::vector<Position> out;
    for (int j = 0; j < side; j++)
        for (int i = 0; i < side; i++)
            out.push_back({static_cast<uint16_t>(x0 + i), static_cast<uint16_t>(y0 + j),
                           static_cast<uint16_t>(out.size() * 49)});
    return out;
}

inline std::vector<Position> corners_of_the_range() {
    std::vector<Position> all;
    for (int x0 : {0, 65536 - 24})
        for (int y0 : {0, 65536 - 24})
            for (const Position& at : square(x0, y0, 24))
                all.push_back(at);
    return all;
}

inline std::vector<Position> around_the_middle_of_the_range() {
    // 32768 is where a signed reading of either coordinate would change sign.
    std::vector<Position> all = square(32768 - 16, 32768 - 16, 32);
    for (const Position& at : square(32768 - 4, 0, 8)) // x mid-range, y at the screen top
        all.push_back(at);
    for (const Position& at : square(0, 32768 - 4, 8))
        all.push_back(at);
    return all;
}

inline std::vector<Position> across_the_screen_and_just_beyond() {
    std::vector<Position> all;
    for (int y = -20; y < 220; y += 6)
        for (int x = -40; x < 680; x += 12)
            all.push_back({static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                           static_cast<uint16_t>(all.size() * 7)});
    return all;
}

inline std::vector<Position> random_positions_and_phases() {
    std::mt19937 random(20261222); // fixed seed: the same positions on every run
    std::vector<Position> all;
    for (int i = 0; i < 4000; i++) {
        const uint32_t r = random();
        all.push_back({static_cast<uint16_t>(r), static_cast<uint16_t>(r >> 16),
                       static_cast<uint16_t>(random())});
    }
    return all;
}

inline std::vector<Position> every_phase_at_some_positions() {
    const Position places[] = {{0, 0, 0},     {65535, 65535, 0}, {32768, 32768, 0},
                               {320, 100, 0}, {65535, 0, 0},     {0, 65535, 0},
                               {639, 199, 0}, {32767, 300, 0}};
    std::vector<Position> all;
    for (const Position& place : places)
        for (int phase = 0; phase < 256; phase++)
            all.push_back({place.x, place.y, static_cast<uint16_t>(phase)});
    return all;
}

// The sets above, named, for suites that run one test per set.
struct Set {
    const char* name;
    std::vector<Position> (*positions)();
};
inline const Set sets[] = {
    {"CornersOfTheMouseRange", corners_of_the_range},
    {"AroundTheMiddleOfTheRange", around_the_middle_of_the_range},
    {"AcrossTheScreenAndJustBeyond", across_the_screen_and_just_beyond},
    {"RandomPositionsAndPhases", random_positions_and_phases},
    {"EveryPhaseAtSomePositions", every_phase_at_some_positions},
};

} // namespace mouse_sweep
