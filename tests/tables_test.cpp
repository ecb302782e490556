/*
 * Checks the effect's two lookup tables, each built by its own call before its entries are read.
 */
#include <gtest/gtest.h>

#include "effect/effect.h"

TEST(WaveTable, TellingEntriesAndRange) {
    build_wave_table();
    const struct {
        int index, value;
    } telling[] = {{0, 255},  {32, 217},  {64, 128},  {96, 38},  {128, 1},
                   {160, 38}, {192, 127}, {224, 217}, {255, 254}};
    for (auto t : telling)
        EXPECT_EQ(wave_table[t.index], t.value) << "index " << t.index;
    for (int i = 123; i <= 133; i++)
        EXPECT_EQ(wave_table[i], 1) << "index " << i;
    for (int i = 0; i < 256; i++) {
        EXPECT_GE(wave_table[i], 1);
        // 255 shifted right by two is exactly 63, the top of the range.
        EXPECT_LE(wave_table[i] >> 2, 63);
    }
}

TEST(RowOffsets, WrapAtSixteenBits) {
    build_row_offsets();
    EXPECT_EQ(row_offsets[0], 0);
    EXPECT_EQ(row_offsets[199], 63680);
    EXPECT_EQ(row_offsets[204], 65280);
    // 205 * 320 is 65600, or 65536 + 64, so the offset wraps to 64.
    EXPECT_EQ(row_offsets[205], 64);
    EXPECT_EQ(row_offsets[261], (261 * 320) % 65536);
    EXPECT_EQ(row_offsets[319], (319 * 320) % 65536);
}
