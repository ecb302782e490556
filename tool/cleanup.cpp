#include "tool/cleanup.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

enum Kind : int { unused = 0, file = 1, frames = 2 };

// Only whole, published entries are read by the handler: kind is set last and cleared first.
struct Slot {
    volatile std::sig_atomic_t kind = unused;
    volatile std::sig_atomic_t digits = 0;
    volatile std::sig_atomic_t last_frame = 0;
    char path[PATH_MAX] = {};
};

Slot slots[8];

const int handled_signals[] = {SIGINT, SIGTERM, SIGHUP};

// The thread that writes and commits outputs; only it may remove them, so that blocking the
// signals there (SignalBlocker) holds back their handling too.
pthread_t main_thread;

// "folder/frame-" followed by number in digits places and ".png", into out (PATH_MAX bytes);
// plain character work, as a signal handler may do.
void write_frame_path(const char* folder, int number, int digits, char* out) {
    size_t n = 0;
    for (const char* c = folder; *c && n < PATH_MAX - 40; c++)
        out[n++] = *c;
    for (const char* c = "/frame-"; *c; c++)
        out[n++] = *c;
    char reversed[16];
    int count = 0;
    for (unsigned value = unsigned(number); value != 0 || count == 0; value /= 10)
        reversed[count++] = char('0' + value % 10);
    for (int pad = count; pad < digits && pad < 12; pad++)
        out[n++] = '0';
    while (count > 0)
        out[n++] = reversed[--count];
    for (const char* c = ".png"; *c; c++)
        out[n++] = *c;
    out[n] = '\0';
}

void remove_listed(int signal_number) {
    if (syscall(SYS_gettid) != getpid()) {
        // A library's worker thread took it: handled on the main thread instead, as soon as
        // that does not block it.
        pthread_kill(main_thread, signal_number);
        return;
    }
    for (Slot& slot : slots) {
        if (slot.kind == file) {
            unlink(slot.path);
        } else if (slot.kind == frames) {
            char frame_path[PATH_MAX];
            for (int frame = 1; frame <= slot.last_frame; frame++) {
                write_frame_path(slot.path, frame, slot.digits, frame_path);
                unlink(frame_path);
            }
            rmdir(slot.path);
        }
    }
    // Ended by the signal itself, as if it had never been caught: it stays blocked until
    // this handler returns, and then takes its default action.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

int publish(const std::string& path, Kind kind, int digits) {
    if (path.size() >= PATH_MAX - 40)
        return -1;
    for (int i = 0; i < int(std::size(slots)); i++) {
        Slot& slot = slots[i];
        if (slot.kind != unused)
            continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.digits = digits;
        slot.last_frame = 0;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        slot.kind = kind;
        return i;
    }
    return -1;
}

sigset_t handled_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : handled_signals)
        sigaddset(&set, s);
    return set;
}

} // namespace

void remove_temporaries_on_signals() {
    main_thread = pthread_self();
    struct sigaction action {};
    action.sa_handler = remove_listed;
    // One handler at a time: a second signal waits until the first has been handled.
    action.sa_mask = handled_set();
    for (int s : handled_signals) {
        struct sigaction previous {};
        // A signal ignored when the program started (nohup) stays ignored.
        if (sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        sigaction(s, &action, nullptr);
    }
}

int track_temporary_file(const std::string& path) {
    return publish(path, file, 0);
}

int track_temporary_frames(const std::string& folder, int digits) {
    return publish(folder, frames, digits);
}

void frames_may_exist(int slot, int last_frame) {
    if (slot >= 0)
        slots[slot].last_frame = last_frame;
}

void untrack_temporary(int slot) {
    if (slot >= 0)
        slots[slot].kind = unused;
}

std::string frame_name(int frame, int digits) {
    char text[PATH_MAX];
    write_frame_path("", frame, digits, text);
    return text + 1; // without the leading '/'
}

SignalBlocker::SignalBlocker() {
    const sigset_t set = handled_set();
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

SignalBlocker::~SignalBlocker() {
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}
