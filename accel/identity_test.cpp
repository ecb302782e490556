// Every accelerated loop against the plain one, byte for byte.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "accel/accel.h"
#include "effect/effect.h"
#include "machine/machine.h"

namespace {

using fill_kernel = void (*)(uint8_t*, uint16_t, uint16_t, uint16_t);
using render_kernel = void (*)(uint8_t*, const uint8_t*, const uint8_t*);

struct fill_version {
    const char* name;
    fill_kernel fill;
    bool needs_avx2;
};
struct render_version {
    const char* name;
    render_kernel render;
    bool needs_avx2;
};

const fill_version fill_versions[] = {
    {"sse2", fill_height_field_sse2, false},
    {"avx2", fill_height_field_avx2, true},
    {"fastest", fast_fill_height_field, false},
};
const render_version render_versions[] = {
    {"sse2", render_frame_sse2, false},
    {"avx2", render_frame_avx2, true},
    {"fastest", fast_render_frame, false},
};

// Mouse positions in driver units: the corners and edges of the screen, its centre, and
// positions far off it up to the largest 16-bit values.
std::vector<std::pair<uint16_t, uint16_t>> mouse_positions() {
    std::vector<std::pair<uint16_t, uint16_t>> positions = {
        {0, 0},         {639, 0},       {0, 199},     {639, 199},   {320, 100},   {321, 100},
        {322, 101},     {3, 5},         {636, 198},   {320, 0},     {0, 100},     {639, 100},
        {320, 199},     {640, 200},     {0, 300},     {700, 50},    {65535, 0},   {0, 65535},
        {65535, 65535}, {32768, 32768}, {65000, 120}, {100, 65400}, {1024, 2048}, {4096, 64},
    };
    std::mt19937 random(1234);
    for (int i = 0; i < 16; i++)
        positions.emplace_back(static_cast<uint16_t>(random()), static_cast<uint16_t>(random()));
    return positions;
}

class Identity : public ::testing::Test {
  protected:
    void SetUp() override {
        build_wave_table();
        build_row_offsets();
    }
};

bool runs_here(bool needs_avx2) {
    return !needs_avx2 || cpu_has_avx2();
}

TEST_F(Identity, RingFieldForEveryPhaseAndManyCentres) {
    std::vector<uint8_t> expected(frame_bytes), actual(frame_bytes);
    for (const fill_version& version : fill_versions) {
        if (!runs_here(version.needs_avx2)) {
            std::printf("skipping %s: this CPU lacks AVX2\n", version.name);
            continue;
        }
        for (auto [x, y] : mouse_positions())
            for (int phase = 0; phase < 256; phase++) {
                // The high byte of the phase changes nothing; vary it all the same.
                const uint16_t full_phase = static_cast<uint16_t>(phase + 256 * (x % 7));
                fill_height_field(expected.data(), x, y, full_phase);
                std::fill(actual.begin(), actual.end(), 0xEE);
                version.fill(actual.data(), x, y, full_phase);
                ASSERT_EQ(expected, actual)
                    << version.name << " mouse " << x << "," << y << " phase " << full_phase;
            }
        // Every ring centre column across the screen and a little beyond, on one row each.
        for (uint16_t x = 0; x < 720; x += 3) {
            fill_height_field(expected.data(), x, 77, 1000);
            std::fill(actual.begin(), actual.end(), 0xEE);
            version.fill(actual.data(), x, 77, 1000);
            ASSERT_EQ(expected, actual) << version.name << " mouse " << x << ",77";
        }
    }
}

// The AVX2 field keeps its lookup tables between frames: a changed wave table must be picked
// up, whether its heights still fit the tables (a turned cosine) or not (noise, and a cosine
// with one height changed, which loses the mirrored halves the tables rely on; both take the
// plain loop), and the original must be picked up again afterwards.
TEST_F(Identity, RingFieldFollowsAChangedWaveTable) {
    if (!cpu_has_avx2())
        GTEST_SKIP() << "this CPU lacks AVX2";
    uint8_t original[256];
    std::copy(std::begin(wave_table), std::end(wave_table), original);
    uint8_t turned[256], noise[256], nudged[256];
    std::mt19937 random(99);
    for (int i = 0; i < 256; i++) {
        turned[i] = original[(i + 37) & 255];
        noise[i] = static_cast<uint8_t>(random());
        nudged[i] = original[i];
    }
    nudged[200] ^= 4; // one height one level off

    std::vector<uint8_t> expected(frame_bytes), actual(frame_bytes);
    for (const uint8_t* table : {original, turned, noise, original, nudged, original}) {
        std::copy(table, table + 256, wave_table);
        for (auto [x, y] : {std::pair<uint16_t, uint16_t>{320, 100}, {17, 190}}) {
            fill_height_field(expected.data(), x, y, 4321);
            fill_height_field_avx2(actual.data(), x, y, 4321);
            EXPECT_EQ(expected, actual) << "mouse " << x << "," << y;
        }
    }
    std::copy(original, original + 256, wave_table);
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

// How often a frame's fetches leave the picture, to show that the cases are covered.
struct fetch_counts {
    long rows_above = 0;   // displaced row below 0
    long past_the_end = 0; // source offset 64,000 or more
};

fetch_counts count_fetches(const uint8_t* field) {
    fetch_counts counts;
    for (int y = 1; y < frame_height - 1; y++)
        for (int x = 1; x < frame_width - 1; x++) {
            const int p = y * frame_width + x;
            const int dy = static_cast<int8_t>(field[p - 320] - field[p + 320]);
            const int dx = static_cast<int8_t>(field[p + 1] - field[p - 1]);
            const int row = std::max(y + dy, 0);
            counts.rows_above += y + dy < 0;
            counts.past_the_end += static_cast<uint16_t>(row * 320 + x + dx) >= frame_bytes;
        }
    return counts;
}

TEST_F(Identity, RendererOnRingFieldsAndOnRandomFields) {
    // The picture never holds 0, so a byte from the zero tail cannot pass for a picture byte.
    std::mt19937 random(99);
    for (const bool guard_after : {true, false}) {
        guarded_frame picture(guard_after), field(guard_after);
        for (int i = 0; i < frame_bytes; i++)
            picture.data()[i] = static_cast<uint8_t>(1 + random() % 255);
        std::vector<uint8_t> expected(frame_bytes), actual(frame_bytes);
        fetch_counts covered;
        auto compare = [&](const std::string& what) {
            const fetch_counts counts = count_fetches(field.data());
            covered.rows_above += counts.rows_above;
            covered.past_the_end += counts.past_the_end;
            std::fill(expected.begin(), expected.end(), 0xEE);
            render_frame(expected.data(), field.data(), picture.data());
            for (const render_version& version : render_versions) {
                if (!runs_here(version.needs_avx2))
                    continue;
                std::fill(actual.begin(), actual.end(), 0xEE);
                version.render(actual.data(), field.data(), picture.data());
                ASSERT_EQ(expected, actual) << version.name << ": " << what;
            }
        };
        for (auto [x, y] : mouse_positions())
            for (int phase = 0; phase < 256; phase += 5) {
                fill_height_field(field.data(), x, y, static_cast<uint16_t>(phase));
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
        EXPECT_GT(covered.rows_above, 1000);
        EXPECT_GT(covered.past_the_end, 1000);
    }
}

} // namespace

// The fast per-frame steps, run on blocks as the program runs them.
namespace {
std::vector<uint8_t> block_memory[3] = {std::vector<uint8_t>(frame_bytes),
                                        std::vector<uint8_t>(frame_bytes),
                                        std::vector<uint8_t>(frame_bytes)};
} // namespace

uint8_t* segment_memory(uint16_t segment) {
    return block_memory[segment == video_segment ? 2 : segment - 1].data();
}

namespace {

TEST_F(Identity, FrameStepsUseTheBlocksAndThePhase) {
    height_field_segment = 1;
    picture_block_segment = 2;
    std::mt19937 random(5);
    for (uint8_t& byte : block_memory[1])
        byte = static_cast<uint8_t>(random());
    std::vector<uint8_t> field(frame_bytes), frame(frame_bytes, 0xEE);
    mouse_x = 500;
    mouse_y = 30;
    wave_phase = 20;
    build_height_field();
    EXPECT_EQ(wave_phase, static_cast<uint16_t>(20 - 50));
    fill_height_field(field.data(), 500, 30, wave_phase);
    EXPECT_EQ(block_memory[0], field);
    std::fill(block_memory[2].begin(), block_memory[2].end(), 0xEE);
    render_displaced(video_segment);
    render_frame(frame.data(), field.data(), block_memory[1].data());
    EXPECT_EQ(block_memory[2], frame);
}

} // namespace
