// Stills and loops written by ripple-tool's own PNG and GIF writers, in the shapes of
// `ripple-tool export --scale 5 --aspect` and `ripple-tool render --gif --aspect`, each file
// through a temporary beside it that is renamed into place when whole.
#include "machine/desktop/capture.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "effect/effect.h"
#include "tool/gif_writer.h"
#include "tool/indexed_image.h"
#include "tool/output_file.h"

namespace {

constexpr int loop_frames = 256; // one period of the wave phase
const OutputShape still_shape{5, true};
const OutputShape loop_shape{1, true};

enum class Kind { still, loop_frame };

struct Job {
    Kind kind;
    std::time_t when;                 // the key press, for the file's name
    bool first = false, last = false; // of a loop
    std::vector<uint8_t> shown;       // the frame's indices, then its DAC values
};

std::mutex lock;
std::condition_variable wake;
std::deque<Job> jobs;
bool ending = false;
std::thread worker;

// The frame loop's own state.
bool still_wanted = false;
std::time_t still_when = 0;
int loop_left = 0;
std::time_t loop_when = 0;

// The user's pictures folder as xdg-user-dir names it, else the current one.
std::filesystem::path pictures_folder() {
    std::string folder;
    if (std::FILE* answer = popen("xdg-user-dir PICTURES 2>/dev/null", "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, answer))
            folder += buffer;
        pclose(answer);
    }
    while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r'))
        folder.pop_back();
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        return ".";
    return folder;
}

// ripple-YYYYMMDD-HHMMSS.EXT in the pictures folder, with -2, -3 ... after it when that
// name is taken; false with why set when none can be had.
bool plan_output(std::time_t when, const char* extension, OutputTarget& target, std::string& why) {
    static const std::filesystem::path folder = pictures_folder();
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "ripple-%Y%m%d-%H%M%S", &local);
    for (int n = 1; n < 100; n++) {
        const std::string name =
            std::string(stamp) + (n > 1 ? "-" + std::to_string(n) : "") + extension;
        const std::string path = (folder / name).string();
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(path, error)))
            continue;
        return plan_file_output(path, false, target, why);
    }
    why = "every name for this second is taken";
    return false;
}

void report(const OutputTarget& target, bool ok, const std::string& why) {
    if (ok)
        std::fprintf(stderr, "ripple: saved %s\n", target.path.c_str());
    else
        std::fprintf(stderr, "ripple: %s: %s\n",
                     target.path.empty() ? "cannot save" : target.path.c_str(), why.c_str());
}

void write_still(const Job& job) {
    OutputTarget target;
    std::string why;
    bool ok = plan_output(job.when, ".png", target, why);
    if (ok) {
        const IndexedImage image =
            shape_frame(job.shown.data(), job.shown.data() + frame_bytes, still_shape);
        ok = write_png(target, image, why);
    }
    report(target, ok, why);
}

// A loop in the writing. Its frames share the palette of the first: one shown with another
// (a picture dropped meanwhile) ends it unsaved.
struct Loop {
    std::unique_ptr<GifWriter> gif;
    OutputTarget target;
    std::vector<uint8_t> palette;
    bool failed = false;
};

void write_loop_frame(const Job& job, Loop& loop) {
    std::string why;
    if (job.first) {
        loop = Loop{};
        loop.palette.assign(job.shown.begin() + frame_bytes, job.shown.end());
        if (!plan_output(job.when, ".gif", loop.target, why)) {
            report(loop.target, false, why);
            loop.failed = true;
            return;
        }
        const IndexedImage blank(shape_frame(job.shown.data(), loop.palette.data(), loop_shape));
        loop.gif = std::make_unique<GifWriter>(loop.target);
        if (!loop.gif->open(blank.width, blank.height, blank.palette, gif_frame_delay)) {
            report(loop.target, false, loop.gif->error());
            loop.failed = true;
        }
    }
    if (loop.failed)
        return;
    if (std::memcmp(loop.palette.data(), job.shown.data() + frame_bytes, palette_bytes) != 0) {
        report(loop.target, false, "not saved: the palette changed during the loop");
        loop.gif.reset();
        loop.failed = true;
        return;
    }
    const IndexedImage image = shape_frame(job.shown.data(), loop.palette.data(), loop_shape);
    bool ok = loop.gif->add_frame(image.pixels.data());
    if (ok && job.last) {
        ok = loop.gif->finish();
        if (ok)
            report(loop.target, true, "");
        loop.gif.reset();
    }
    if (!ok) {
        report(loop.target, false, loop.gif ? loop.gif->error() : "");
        loop.gif.reset();
        loop.failed = true;
    }
}

// The writer's thread. A loop still open when the run ends goes with it: the writer's
// destructor removes its temporary file.
void write_jobs() {
    Loop loop;
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> hold(lock);
            wake.wait(hold, [] { return !jobs.empty() || ending; });
            if (jobs.empty())
                return;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        if (job.kind == Kind::still)
            write_still(job);
        else
            write_loop_frame(job, loop);
    }
}

void queue(Job job) {
    if (!worker.joinable())
        worker = std::thread(write_jobs);
    std::lock_guard<std::mutex> hold(lock);
    jobs.push_back(std::move(job));
    wake.notify_one();
}

} // namespace

namespace desktop {

void save_still() {
    still_wanted = true;
    still_when = std::time(nullptr);
}

void record_loop() {
    if (loop_left > 0) {
        std::fprintf(stderr, "ripple: a loop is being recorded already\n");
        return;
    }
    loop_left = loop_frames;
    loop_when = std::time(nullptr);
}

void frame_shown(const uint8_t* indices, const uint8_t* dac_values) {
    if (!still_wanted && loop_left == 0)
        return;
    std::vector<uint8_t> shown(indices, indices + frame_bytes);
    shown.insert(shown.end(), dac_values, dac_values + palette_bytes);
    if (still_wanted) {
        still_wanted = false;
        queue({Kind::still, still_when, false, false, shown});
    }
    if (loop_left > 0) {
        const bool first = loop_left == loop_frames;
        loop_left--;
        queue({Kind::loop_frame, loop_when, first, loop_left == 0, std::move(shown)});
    }
}

void end_capture() {
    if (!worker.joinable())
        return;
    {
        std::lock_guard<std::mutex> hold(lock);
        ending = true;
        std::erase_if(jobs, [](const Job& job) { return job.kind == Kind::loop_frame; });
        wake.notify_one();
    }
    worker.join();
}

} // namespace desktop
