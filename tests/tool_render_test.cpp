// ripple-tool render as a program: its interface, errors and output file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/scripted/scripted.h"
#include "tests/tool_fixture.h"

namespace {

// Every test starts from a fresh picture written under the default name, so a render without
// --picture has something to read.
class ToolRender : public ToolDirectory {
  protected:
    void SetUp() override {
        ToolDirectory::SetUp();
        // 64000 pixel bytes are followed by a 768-byte palette.
        picture.resize(64768);
        // The i / 640 term shifts the pattern by one every 640 bytes, so rows do not simply
        // repeat: byte 640 is 129, where i * 31 alone would give 128.
        for (size_t i = 0; i < picture.size(); i++)
            picture[i] = static_cast<uint8_t>(i * 31 + i / 640);
        write("piccy.raw", picture);
    }
    std::vector<uint8_t> picture;
};

TEST_F(ToolRender, FramesMatchTheScriptedRun) {
    ASSERT_EQ(tool("render --mouse 10,20 --mouse 600,180 --frames 3 --raw out.raw"), 0) << err;
    const std::vector<uint8_t> out = read("out.raw");
    // This has to be an ASSERT: the slices below would run past the end of a shorter file. Frame
    // 2, for instance, takes bytes 128000 to 191999.
    ASSERT_EQ(out.size(), 3u * 64000);
    scripted::Script script;
    script.passes = 3;
    script.mouse = {{10, 20}, {600, 180}};
    script.picture = picture;
    const auto run = scripted::run(script);
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(std::vector<uint8_t>(out.begin() + k * 64000, out.begin() + (k + 1) * 64000),
                  run.frames[k])
            << "frame " << k;
}

TEST_F(ToolRender, DefaultsAndExplicitPicture) {
    ASSERT_EQ(tool("render --raw one.raw"), 0) << err;
    EXPECT_EQ(read("one.raw").size(), 64000u);
    std::filesystem::create_directory(path("sub"));
    std::filesystem::copy_file(path("piccy.raw"), path("sub/p.raw"));
    ASSERT_EQ(tool("render --picture sub/p.raw --mouse 320,100 --raw two.raw"), 0) << err;
    // Equal files show two things at once: the picture is found by either path, and a run without
    // --mouse draws the same frame as one with the pointer at 320,100.
    EXPECT_EQ(read("one.raw"), read("two.raw"));
    // Zero frames is a valid request that still creates the file, only empty.
    ASSERT_EQ(tool("render --frames 0 --raw none.raw"), 0) << err;
    EXPECT_TRUE(exists("none.raw"));
    EXPECT_EQ(read("none.raw").size(), 0u);
}

TEST_F(ToolRender, BadArgumentsExitTwo) {
    // 65536 is one more than 16 bits can hold.
    const char* bad[] = {"render",
                         "render --frames 2",
                         "render --raw",
                         "render --mouse 65536,0 --raw x.raw",
                         "render --mouse 5 --raw x.raw",
                         "render --mouse -1,3 --raw x.raw",
                         "render --frames many --raw x.raw",
                         "render --bogus --raw x.raw",
                         "explode"};
    for (const char* args : bad) {
        EXPECT_EQ(tool(args), 2) << args;
        EXPECT_NE(err.find("usage:"), std::string::npos) << args;
        EXPECT_FALSE(exists("x.raw")) << args;
    }
}

TEST_F(ToolRender, UnreadablePictureLeavesNoOutput) {
    write("keep.raw", {1, 2, 3});
    for (const char* picture_arg : {"--picture missing.raw", "--picture ."}) {
        EXPECT_EQ(tool(std::string("render ") + picture_arg + " --raw keep.raw --force"), 1);
        // Skips the 10 characters of "--picture " to get the bare path, which the message must
        // name.
        EXPECT_NE(err.find(picture_arg + 10), std::string::npos) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
        // With --force a successful run would have replaced these bytes, so finding them intact
        // shows that the failure left the old output alone.
        EXPECT_EQ(read("keep.raw"), (std::vector<uint8_t>{1, 2, 3}));
    }
    EXPECT_EQ(tool("render --picture missing.raw --raw fresh.raw"), 1);
    EXPECT_FALSE(exists("fresh.raw"));
    // No temporary file is left behind either.
    EXPECT_EQ(listing().find("tmp"), std::string::npos) << listing();
}

} // namespace
