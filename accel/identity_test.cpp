// The fast loops against the plain ones, byte for byte, on every fast level this CPU runs,
// each taken as RIPPLE_CPU selects it. The one place that proves them equal.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "accel/accel.h"
#include "accel/identity_cases.h"
#include "effect/effect.h"
#include "machine/machine.h"
#include "tests/mouse_sweep.h"

namespace {

using namespace identity_cases;

struct level {
    const char* name;
    cpu_loops loops;
};

// The levels besides the plain one (the reference) that this CPU runs.
std::vector<level> fast_levels_here() {
    std::vector<level> out;
    for (cpu_level wanted : {cpu_level::sse2, cpu_level::avx2}) {
        const cpu_choice choice = choose_cpu_level(cpu_level_name(wanted));
        if (choice.level == wanted)
            out.push_back({cpu_level_name(wanted), loops_of(choice.level)});
        else
            std::printf("skipping %s: %s\n", cpu_level_name(wanted), choice.complaint.c_str());
    }
    return out;
}

using frame = std::vector<uint8_t>;

class Identity : public ::testing::Test {
  protected:
    void SetUp() override {
        build_wave_table();
        build_row_offsets();
    }
    const std::vector<level> levels = fast_levels_here();

    // The field each level fills, against the plain one already in expected.
    void compare_fields(const frame& expected, const uint8_t* wave, uint16_t x, uint16_t y,
                        uint16_t phase) {
        frame actual(frame_bytes);
        for (const level& l : levels) {
            std::fill(actual.begin(), actual.end(), 0xEE);
            l.loops.fill(actual.data(), wave, x, y, phase);
            ASSERT_EQ(expected, actual)
                << l.name << " mouse " << x << "," << y << " phase " << phase;
        }
    }

    // The frame each level renders, against the plain one; the border must stay unwritten.
    void compare_frames(const uint8_t* field, const uint8_t* picture, const uint16_t* rows,
                        const std::string& what) {
        frame expected(frame_bytes, 0xEE), actual(frame_bytes);
        render_frame(expected.data(), field, picture, rows);
        for (const level& l : levels) {
            std::fill(actual.begin(), actual.end(), 0xEE);
            l.loops.render(actual.data(), field, picture, rows);
            ASSERT_EQ(expected, actual) << l.name << ": " << what;
        }
    }

    // Field and frame at each position of a sweep, on a picture that never holds 0.
    void compare_sweep(const std::vector<mouse_sweep::Position>& positions) {
        const frame picture = picture_without_zeros(77);
        frame field(frame_bytes);
        for (const mouse_sweep::Position& at : positions) {
            fill_height_field(field.data(), wave_table, at.x, at.y, at.phase);
            compare_fields(field, wave_table, at.x, at.y, at.phase);
            compare_frames(field.data(), picture.data(), row_offsets,
                           "mouse " + std::to_string(at.x) + "," + std::to_string(at.y) +
                               " phase " + std::to_string(at.phase));
            if (HasFatalFailure())
                return;
        }
    }
};

TEST_F(Identity, RingFieldForEveryPhaseAndManyCentres) {
    frame expected(frame_bytes);
    for (auto [x, y] : mouse_positions())
        for (int phase = 0; phase < 256; phase++) {
            // The high byte of the phase changes nothing; vary it all the same.
            const uint16_t full_phase = static_cast<uint16_t>(phase + 256 * (x % 7));
            fill_height_field(expected.data(), wave_table, x, y, full_phase);
            compare_fields(expected, wave_table, x, y, full_phase);
            if (HasFatalFailure())
                return;
        }
    // Every ring centre column across the screen and a little beyond, on one row each.
    for (uint16_t x = 0; x < 720; x += 3) {
        fill_height_field(expected.data(), wave_table, x, 77, 1000);
        compare_fields(expected, wave_table, x, 77, 1000);
        if (HasFatalFailure())
            return;
    }
}

// Field and frame at each position of the sets tests/sweep_test.cpp checks the ranges on.
class IdentitySweep : public Identity, public ::testing::WithParamInterface<mouse_sweep::Set> {};

TEST_P(IdentitySweep, FieldAndFrame) {
    compare_sweep(GetParam().positions());
}

INSTANTIATE_TEST_SUITE_P(Positions, IdentitySweep, ::testing::ValuesIn(mouse_sweep::sets),
                         [](const auto& info) { return std::string(info.param.name); });

// The wave tables of identity_cases.h, with and without the symmetry the vector fields use.
TEST_F(Identity, RingFieldOnOtherWaveTables) {
    frame expected(frame_bytes);
    for (const wave_case& c : other_wave_tables(wave_table))
        for (auto [x, y] : {std::pair<uint16_t, uint16_t>{320, 100}, {17, 190}, {65000, 300}}) {
            SCOPED_TRACE(c.what);
            fill_height_field(expected.data(), c.wave.data(), x, y, 4321);
            compare_fields(expected, c.wave.data(), x, y, 4321);
        }
}

// The SSE2 field keeps a table made from the last wave table it was given; it must notice a
// table whose contents change between calls, even at the same address.
TEST_F(Identity, RingFieldWhenTheWaveTableChangesBetweenCalls) {
    std::vector<uint8_t> wave(wave_table, wave_table + 256);
    frame expected(frame_bytes);
    for (int change = 0; change < 4; change++) {
        SCOPED_TRACE("change " + std::to_string(change));
        if (change > 0)
            wave[(change * 71) & 255] ^= static_cast<uint8_t>(4 << change); // a height moves
        fill_height_field(expected.data(), wave.data(), 320, 100, 4321);
        compare_fields(expected, wave.data(), 320, 100, 4321);
        if (HasFatalFailure())
            return;
    }
}

// Two threads filling fields at the same time from different wave tables: the SSE2 field's
// kept table serves one caller at a time.
TEST_F(Identity, RingFieldOnTwoThreadsAtOnce) {
    std::vector<uint8_t> turned(256);
    for (int i = 0; i < 256; i++)
        turned[i] = wave_table[(i + 90) & 255];
    const uint8_t* waves[2] = {wave_table, turned.data()};
    frame expected[2] = {frame(frame_bytes), frame(frame_bytes)};
    for (int t = 0; t < 2; t++)
        fill_height_field(expected[t].data(), waves[t], 200, 60, 999);
    for (const level& l : levels) {
        int wrong[2] = {0, 0};
        auto fill_many = [&](int t) {
            frame actual(frame_bytes);
            for (int i = 0; i < 300; i++) {
                l.loops.fill(actual.data(), waves[t], 200, 60, 999);
                wrong[t] += actual != expected[t];
            }
        };
        std::thread other(fill_many, 1);
        fill_many(0);
        other.join();
        EXPECT_EQ(wrong[0], 0) << l.name;
        EXPECT_EQ(wrong[1], 0) << l.name;
    }
}

// A 64,000-byte frame whose last byte (or first) touches a page that may not be read, so that
// a loop reading outside the frame faults instead of passing.
class guarded_frame {
  public:
    explicit guarded_frame(bool guard_after) {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t data_pages = (frame_bytes + page - 1) / page;
        size_ = (data_pages + 2) * page;
        void* mapped =
            mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::runtime_error("mmap failed");
        base_ = static_cast<uint8_t*>(mapped);
        mprotect(base_, page, PROT_NONE);
        mprotect(base_ + (data_pages + 1) * page, page, PROT_NONE);
        data_ = guard_after ? base_ + (data_pages + 1) * page - frame_bytes : base_ + page;
    }
    ~guarded_frame() { munmap(base_, size_); }
    guarded_frame(const guarded_frame&) = delete;
    guarded_frame& operator=(const guarded_frame&) = delete;
    uint8_t* data() { return data_; }

  private:
    uint8_t* base_;
    uint8_t* data_;
    size_t size_;
};

TEST_F(Identity, RendererOnRingFieldsAndOnRandomFields) {
    // The picture never holds 0, so a byte from the zero tail cannot pass for a picture byte.
    std::mt19937 random(99);
    for (const bool guard_after : {true, false}) {
        guarded_frame picture(guard_after), field(guard_after);
        for (int i = 0; i < frame_bytes; i++)
            picture.data()[i] = static_cast<uint8_t>(1 + random() % 255);
        fetch_counts covered;
        auto compare = [&](const std::string& what) {
            const fetch_counts counts = count_fetches(field.data());
            covered.rows_above += counts.rows_above;
            covered.past_the_end += counts.past_the_end;
            compare_frames(field.data(), picture.data(), row_offsets, what);
        };
        for (auto [x, y] : mouse_positions())
            for (int phase = 0; phase < 256; phase += 5) {
                fill_height_field(field.data(), wave_table, x, y, static_cast<uint16_t>(phase));
                compare("ring field, mouse " + std::to_string(x) + "," + std::to_string(y) +
                        " phase " + std::to_string(phase));
            }
        // Random heights 0..63 reach the largest slopes, displaced rows from -62 to 261.
        for (int trial = 0; trial < 40; trial++) {
            for (int i = 0; i < frame_bytes; i++)
                field.data()[i] = static_cast<uint8_t>(random() % 64);
            compare("random field " + std::to_string(trial));
        }
        // Heights 0 and 63 only: every slope is 0 or +-63.
        for (int trial = 0; trial < 10; trial++) {
            for (int i = 0; i < frame_bytes; i++)
                field.data()[i] = random() % 2 ? 63 : 0;
            compare("field of extremes " + std::to_string(trial));
        }
        // Heights 0 and 128 only: every slope is 0 or -128 (128 - 0 kept to 8 bits too), the
        // least a slope can be, from which rows up to 127 read row 0.
        for (int trial = 0; trial < 10; trial++) {
            for (int i = 0; i < frame_bytes; i++)
                field.data()[i] = random() % 2 ? 128 : 0;
            compare("field of slopes -128 " + std::to_string(trial));
        }
        EXPECT_GT(covered.rows_above, 1000);
        EXPECT_GT(covered.past_the_end, 1000);
    }
}

TEST_F(Identity, RendererAtTheEndsOfThePicture) {
    const frame picture = picture_without_zeros(3);
    frame field(frame_bytes), plain(frame_bytes, 0xEE);
    for (const end_case& c : end_cases) {
        field_of(c, field);
        const int p = c.y * frame_width + c.x;
        // The case is what it says: the plain loop fetches that source for that pixel.
        render_frame(plain.data(), field.data(), picture.data(), row_offsets);
        ASSERT_EQ(plain[p], c.source < frame_bytes ? picture[c.source] : 0) << c.what;
        compare_frames(field.data(), picture.data(), row_offsets, c.what);
    }
}

// Every row table must give the plain loop's bytes.
TEST_F(Identity, RendererOnOtherRowTables) {
    std::mt19937 random(8);
    const frame picture = picture_without_zeros(18);
    frame field(frame_bytes);
    for (const row_case& c : row_cases) {
        uint16_t rows[320];
        std::copy(std::begin(row_offsets), std::end(row_offsets), rows);
        rows[c.row] = c.offset;
        // Random heights reach displaced rows up to 261.
        for (uint8_t& height : field)
            height = static_cast<uint8_t>(random() % 64);
        compare_frames(field.data(), picture.data(), rows, c.what);
        fill_height_field(field.data(), wave_table, 320, 100, 777);
        compare_frames(field.data(), picture.data(), rows, std::string(c.what) + ", ring field");
    }
}

} // namespace

// The per-frame steps on the library of fast loops, run on blocks as the program runs them.
namespace {
std::vector<uint8_t> block_memory[3] = {std::vector<uint8_t>(frame_bytes),
                                        std::vector<uint8_t>(frame_bytes),
                                        std::vector<uint8_t>(frame_bytes)};
} // namespace

uint8_t* segment_memory(uint16_t segment) {
    return block_memory[segment == video_segment ? 2 : segment - 1].data();
}

namespace {

TEST_F(Identity, FrameStepsUseTheBlocksTablesAndPhase) {
    height_field_segment = 1;
    picture_block_segment = 2;
    std::mt19937 random(5);
    for (uint8_t& byte : block_memory[1])
        byte = static_cast<uint8_t>(random());
    frame field(frame_bytes), expected(frame_bytes, 0xEE);
    mouse_x = 500;
    mouse_y = 30;
    wave_phase = 20;
    build_height_field();
    EXPECT_EQ(wave_phase, static_cast<uint16_t>(20 - 50));
    fill_height_field(field.data(), wave_table, 500, 30, wave_phase);
    EXPECT_EQ(block_memory[0], field);
    std::fill(block_memory[2].begin(), block_memory[2].end(), 0xEE);
    render_displaced(video_segment);
    render_frame(expected.data(), field.data(), block_memory[1].data(), row_offsets);
    EXPECT_EQ(block_memory[2], expected);
}

} // namespace
