// The conversions of palette indices to texture pixels of every level against the desktop's
// plain one, pixel for pixel.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

#include "accel/accel.h"
#include "machine/desktop/rgb.h"

namespace {

using rgb_kernel = void (*)(const uint8_t*, const uint32_t*, uint32_t*, size_t);

TEST(RgbIdentity, EveryIndexEveryLengthAndAlignment) {
    struct version {
        const char* name;
        rgb_kernel convert;
    };
    // Every level this CPU runs, as RIPPLE_CPU selects it, and the one the library chose.
    std::vector<version> versions;
    for (cpu_level level : cpu_levels) {
        const cpu_choice choice = choose_cpu_level(cpu_level_name(level));
        if (choice.level == level)
            versions.push_back({cpu_level_name(level), loops_of(level).rgb});
        else
            std::printf("skipping %s: %s\n", cpu_level_name(level), choice.complaint.c_str());
    }
    versions.push_back({"chosen", fast_indices_to_rgb});
    std::mt19937 random(3);
    std::vector<uint32_t> palette(256);
    for (uint32_t& entry : palette)
        entry = static_cast<uint32_t>(random());
    // A whole screen of every index in turn and then at random, read from every byte alignment
    // and for lengths that leave every possible tail.
    std::vector<uint8_t> indices(64000 + 16);
    for (size_t i = 0; i < indices.size(); i++)
        indices[i] = static_cast<uint8_t>(i < 4096 ? i : random());
    std::vector<uint32_t> expected(indices.size() + 8), actual(indices.size() + 8);
    for (const version& v : versions) {
        for (size_t offset = 0; offset < 8; offset++)
            for (size_t count : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{15},
                                 size_t{17}, size_t{320}, size_t{64000}}) {
                std::fill(expected.begin(), expected.end(), 0xDEADBEEF);
                std::fill(actual.begin(), actual.end(), 0xDEADBEEF);
                indices_to_rgb(indices.data() + offset, palette.data(), expected.data() + offset,
                               count);
                v.convert(indices.data() + offset, palette.data(), actual.data() + offset, count);
                ASSERT_EQ(expected, actual) << v.name << " offset " << offset << " count " << count;
            }
    }
}

} // namespace
