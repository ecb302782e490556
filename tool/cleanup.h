// Temporary outputs that an interrupted run must not leave behind. On SIGINT, SIGTERM or
// SIGHUP the handler removes every one still listed, then ends the process by the same
// signal (status 128 + its number in a shell). The list is a fixed table that the handler
// reads without allocating or locking.
#pragma once
#include <csignal>
#include <string>

// Installs the handler for the three signals; once, at the start of a command.
void remove_temporaries_on_signals();

// Lists a temporary file; returns its slot, or -1 when the table is full (then nothing is
// listed and the caller must not start writing).
int track_temporary_file(const std::string& path);
// Lists a temporary folder of frames named frame-NNNN.png (digits wide) from 1 on.
int track_temporary_frames(const std::string& folder, int digits);
// The highest frame number that may exist in the folder from now on.
void frames_may_exist(int slot, int last_frame);
// Forgets a slot: the temporary has been removed or put in place.
void untrack_temporary(int slot);

// The frame file name as the folder and the handler write it: frame-00001.png for 1 at 5.
std::string frame_name(int frame, int digits);

// Holds the three signals back while outputs are put in place, so that an interrupted run
// leaves either the old outputs or all of the new ones; a signal that came meanwhile is
// handled when the outermost blocker ends.
class SignalBlocker {
  public:
    SignalBlocker();
    ~SignalBlocker();
    SignalBlocker(const SignalBlocker&) = delete;
    SignalBlocker& operator=(const SignalBlocker&) = delete;

  private:
    sigset_t previous_;
};
