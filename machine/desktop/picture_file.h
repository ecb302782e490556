// The program's picture file: piccy.raw from the current folder, unless a file was named on
// the command line or dropped on the window. Either is read whole and served to the program
// as piccy.raw.
#pragma once

namespace desktop {

// From now on the program's piccy.raw is that file. One that cannot be read is named on
// standard error with the reason, and the program's open then fails as for a missing
// piccy.raw.
void use_picture_file(const char* path);

// A file dropped on the window: its picture and palette replace what the program read from
// its picture file, as if the file had been read again into the same places, and the palette
// goes to the DAC once the frame being drawn is shown. One that cannot be read changes
// nothing and is named on standard error with the reason.
void picture_dropped(const char* path);

} // namespace desktop
