// What a value of RIPPLE_CPU selects.
#include <gtest/gtest.h>

#include <string>

#include "accel/accel.h"
#include "effect/effect.h"

namespace {

TEST(CpuLevel, WhatEachValueOfRippleCpuSelects) {
    // Worked out as fastest_level in dispatch.cpp does it, so the expectations hold on machines
    // with and without AVX2; plain is never the fastest.
    const cpu_level fastest = cpu_runs(cpu_level::avx2) ? cpu_level::avx2 : cpu_level::sse2;
    const bool avx2_here = cpu_runs(cpu_level::avx2);
    struct value_case {
        const char* value;
        cpu_level level;
        bool complains;
    };
    // Names match whole and by exact case, so "AVX2", "avx" and "sse2 " with its trailing space
    // all fall back to the fastest level with a complaint. "avx2" itself complains only where the
    // CPU cannot run it.
    const value_case cases[] = {
        {nullptr, fastest, false},
        {"", fastest, false},
        {"plain", cpu_level::plain, false},
        {"sse2", cpu_level::sse2, false},
        {"avx2", avx2_here ? cpu_level::avx2 : fastest, !avx2_here},
        {"AVX2", fastest, true},
        {"avx512", fastest, true},
        {"sse2 ", fastest, true},
        {"avx", fastest, true},
    };
    for (const value_case& c : cases) {
        // Building a std::string from a null pointer is undefined, hence the separate text for the
        // null case.
        const std::string shown = c.value ? std::string("\"") + c.value + "\"" : "no value";
        const cpu_choice choice = choose_cpu_level(c.value);
        EXPECT_EQ(choice.level, c.level) << shown;
        if (!c.complains) {
            EXPECT_EQ(choice.complaint, "") << shown;
            // Also keeps the null value away from the string concatenation below.
            continue;
        }
        // One line naming the value and the level run instead.
        EXPECT_EQ(choice.complaint.rfind(std::string("RIPPLE_CPU=") + c.value + ": ", 0), 0u)
            << choice.complaint;
        EXPECT_NE(choice.complaint.find(std::string("running ") + cpu_level_name(fastest)),
                  std::string::npos)
            << choice.complaint;
        // chosen_cpu_level adds the line end itself when it prints the complaint.
        EXPECT_EQ(choice.complaint.find('\n'), std::string::npos) << choice.complaint;
    }
}

// Compares function addresses, so a wrapper with the same output would fail too. The plain rgb
// loop has internal linkage in dispatch.cpp and cannot be named here.
TEST(CpuLevel, PlainRunsTheReferenceLoops) {
    const cpu_loops plain = loops_of(choose_cpu_level("plain").level);
    EXPECT_EQ(plain.fill, &fill_height_field);
    EXPECT_EQ(plain.render, &render_frame);
}

} // namespace
