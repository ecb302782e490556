// The program flow end to end on the scripted machine.
#include <gtest/gtest.h>

#include <vector>

#include "machine/scripted/scripted.h"

using scripted::Call;

namespace {

// Byte i is (i * 13 + 5) modulo 256. As 13 is odd, 256 bytes in a row hold each value once, and a
// shorter file is the start of a longer one. 64,000 is a multiple of 256, so the palette part
// begins with 5, 18, 31 again.
std::vector<uint8_t> picture_file(size_t size) {
    std::vector<uint8_t> file(size);
    for (size_t i = 0; i < size; i++)
        file[i] = static_cast<uint8_t>(i * 13 + 5);
    return file;
}

// Keeps only the kind of each event, so a test can compare the order with one list and check the
// arguments separately.
std::vector<Call> calls(const scripted::Run& run) {
    std::vector<Call> out;
    for (const auto& e : run.events)
        out.push_back(e.call);
    return out;
}

// The pointers lead into run.events and hold only while that Run lives with its events unchanged,
// so do not keep the result of a call on a temporary.
std::vector<const scripted::Event*> of_kind(const scripted::Run& run, Call call) {
    std::vector<const scripted::Event*> out;
    for (const auto& e : run.events)
        if (e.call == call)
            out.push_back(&e);
    return out;
}

// Each pass polls the keyboard, reads the mouse and waits for the retrace. Two passes therefore
// show three key polls: the third ends the loop before another mouse read, and the mode change,
// the frees and the exit follow.
TEST(Flow, CallsInOrderForTwoPasses) {
    scripted::Script script;
    script.passes = 2;
    script.picture = picture_file(64768);
    const scripted::Run run = scripted::run(script);
    const std::vector<Call> expected = {Call::allocate,
                                        Call::allocate,
                                        Call::open,
                                        Call::read,
                                        Call::read,
                                        Call::close,
                                        Call::set_video_mode,
                                        Call::upload_palette,
                                        Call::read_key_port,
                                        Call::read_mouse,
                                        Call::wait_retrace,
                                        Call::read_key_port,
                                        Call::read_mouse,
                                        Call::wait_retrace,
                                        Call::read_key_port,
                                        Call::set_video_mode,
                                        Call::free,
                                        Call::free,
                                        Call::exit};
    EXPECT_EQ(calls(run), expected);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.frames.size(), 2u);
    auto allocs = of_kind(run, Call::allocate);
    auto frees = of_kind(run, Call::free);
    // The lines below index these vectors, so a wrong count has to stop the test here.
    ASSERT_EQ(allocs.size(), 2u);
    ASSERT_EQ(frees.size(), 2u);
    // The request counts 16-byte paragraphs: 4000 * 16 = 64,000 bytes, one frame of 320 by 200.
    EXPECT_EQ(allocs[0]->value, 4000u);
    // Segment 0 stands for a refused request, so a real block must have another value.
    EXPECT_NE(allocs[0]->segment, 0u);
    EXPECT_NE(allocs[0]->segment, allocs[1]->segment);
    EXPECT_EQ(frees[0]->segment, allocs[0]->segment); // height field first
    EXPECT_EQ(frees[1]->segment, allocs[1]->segment);
    auto modes = of_kind(run, Call::set_video_mode);
    // Mode 13h is the 320 by 200 screen with 256 colours; mode 03h is the text screen, set again
    // before the exit.
    EXPECT_EQ(modes[0]->value, 0x13u);
    EXPECT_EQ(modes[1]->value, 0x03u);
    auto reads = of_kind(run, Call::read);
    // The picture comes first, then 256 * 3 = 768 palette bytes.
    EXPECT_EQ(reads[0]->value, 64000u);
    EXPECT_EQ(reads[1]->value, 768u);
    EXPECT_EQ(of_kind(run, Call::open)[0]->text, "piccy.raw");
}

// The key is polled at the top of a pass, so Esc there ends the run before any mouse read or
// frame. The graphics mode is already set by then, so the way out must still set text mode and
// free both blocks.
TEST(Flow, EscAtTheFirstPollDrawsNothing) {
    scripted::Script script;
    script.key_polls = {0x01};
    script.picture = picture_file(64768);
    const scripted::Run run = scripted::run(script);
    const std::vector<Call> expected = {
        Call::allocate,      Call::allocate,       Call::open,           Call::read,
        Call::read,          Call::close,          Call::set_video_mode, Call::upload_palette,
        Call::read_key_port, Call::set_video_mode, Call::free,           Call::free,
        Call::exit};
    EXPECT_EQ(calls(run), expected);
    EXPECT_TRUE(run.frames.empty());
    EXPECT_EQ(run.exit_status, 0);
}

// Esc is the last of six polls, so five passes draw a frame. A release code is the make code plus
// 80h; a program that ignored that bit would stop at 81h, after only two frames.
TEST(Flow, OnlyTheEscMakeCodeEndsTheRun) {
    scripted::Script script;
    // A key down, its release, the Esc release alone and another key: none of them stop it.
    script.key_polls = {0x1E, 0x9E, 0x81, 0x02, 0x82, 0x01};
    script.picture = picture_file(64768);
    EXPECT_EQ(scripted::run(script).frames.size(), 5u);
}

struct FailureCase {
    const char* what;
    // Number of the allocation to refuse, counted from 1; 0 refuses none.
    int refuse_allocation;
    // When false, script.picture stays as constructed and the open fails. An empty file is a
    // different case: it opens and the program runs, as PictureFileLengths checks.
    bool picture_present;
    const char* message;
    size_t blocks_given_back;
};

TEST(Flow, StartFailures) {
    // In the third row both the memory and the file are lacking, and the memory message must win,
    // so the blocks have to be requested before the file is opened. In the last row both blocks
    // are already held and both must come back.
    const FailureCase cases[] = {
        {"first block refused", 1, true, "Not enough conventional memory.\n", 0},
        {"second block refused", 2, true, "Not enough conventional memory.\n", 1},
        {"memory before the file", 1, false, "Not enough conventional memory.\n", 0},
        {"picture cannot be opened", 0, false, "pic-file not found.\n", 2},
    };
    for (const FailureCase& c : cases) {
        scripted::Script script;
        script.refuse_allocation = c.refuse_allocation;
        if (c.picture_present)
            script.picture = picture_file(64768);
        const scripted::Run run = scripted::run(script);
        EXPECT_EQ(run.exit_status, 10) << c.what;
        auto messages = of_kind(run, Call::message);
        ASSERT_EQ(messages.size(), 1u) << c.what;
        EXPECT_EQ(messages[0]->text, c.message) << c.what;
        // The graphics mode may be set only once the memory and the file are there, so a failed
        // start leaves the screen mode alone.
        EXPECT_TRUE(of_kind(run, Call::set_video_mode).empty()) << c.what;
        EXPECT_TRUE(run.frames.empty()) << c.what;
        // Blocks are given back in the order they were obtained, and only those obtained.
        std::vector<uint32_t> obtained, freed;
        // A refused request is an event too, with segment 0, and is skipped. With the second block
        // refused, obtained holds one segment, and exactly that one must be freed.
        for (auto* e : of_kind(run, Call::allocate))
            if (e->segment != 0)
                obtained.push_back(e->segment);
        for (auto* e : of_kind(run, Call::free))
            freed.push_back(e->segment);
        EXPECT_EQ(freed, obtained) << c.what;
        // Two empty lists would also be equal, so the count is checked against the case as well.
        EXPECT_EQ(freed.size(), c.blocks_given_back) << c.what;
        // The message comes before anything is given back, and the exit is last.
        EXPECT_EQ(run.events.back().call, Call::exit) << c.what;
    }
}

TEST(Flow, PictureFileLengths) {
    // The program reads the first 64,000 bytes into the picture block and the next 768 into the
    // palette; what a short file lacks stays as it was (zero on this machine), and what a long
    // one has beyond them is not read. So every run must show what the file cut or padded with
    // zeros to 64,768 bytes shows.
    struct length_case {
        const char* what;
        size_t length;
        bool black; // nothing in the picture block: every frame byte 0
    };
    const length_case cases[] = {
        {"empty", 0, true},
        {"part of a picture", 1000, false},
        {"a picture and no palette", 64000, false},
        {"a picture and one palette byte", 64001, false},
        {"longer than a picture and its palette", 70000, false},
    };
    const std::vector<uint8_t> whole = picture_file(64768);
    bool above_63 = false; // DAC values above 63 must pass to the palette unchanged too
    for (size_t i = 64000; i < whole.size(); i++)
        above_63 |= whole[i] > 63;
    // Without a value above 63 the palette check below could not tell an unchanged copy from one
    // cut to six bits. The first one here is 70, at offset 64,005.
    ASSERT_TRUE(above_63);
    for (const length_case& c : cases) {
        const std::vector<uint8_t> file = picture_file(c.length);
        std::vector<uint8_t> as_read = file;
        // This pads or cuts: 1,000 bytes gain 63,768 zeros, while 70,000 lose their last 5,232.
        as_read.resize(64768, 0);
        scripted::Script script;
        // 0 is not the Esc code, so the first poll lets one pass run and the second ends the
        // program after one frame.
        script.key_polls = {0x00, 0x01};
        script.picture = file;
        const scripted::Run run = scripted::run(script);
        EXPECT_EQ(run.exit_status, 0) << c.what;
        ASSERT_EQ(run.frames.size(), 1u) << c.what;
        const auto uploads = of_kind(run, Call::upload_palette);
        ASSERT_EQ(uploads.size(), 1u) << c.what;
        // The file of 64,001 bytes must give a 5 and then 767 zeros; those of 64,000 bytes or
        // fewer give 768 zeros.
        EXPECT_EQ(uploads[0]->data, std::vector<uint8_t>(as_read.begin() + 64000, as_read.end()))
            << c.what;
        // Only the file differs between the two runs, so the frames must not depend on where it
        // ended.
        script.picture = as_read;
        EXPECT_EQ(scripted::run(script).frames, run.frames) << c.what;
        if (c.black) {
            EXPECT_EQ(run.frames[0], std::vector<uint8_t>(64000, 0)) << c.what;
        }
    }
}

} // namespace
