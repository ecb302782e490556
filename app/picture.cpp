#include "app/program.h"
#include "effect/effect.h"
#include "machine/machine.h"

// piccy.raw: 64,000 pixel bytes in frame order, then the 768-byte palette. A short file
// is not an error: what it does not reach keeps its earlier contents.
void load_picture() {
    uint16_t handle = 0;
    if (!dos_open_read_write("piccy.raw", &handle))
        fail_start("pic-file not found.\n");
    dos_read(handle, segment_memory(picture_block_segment), frame_bytes);
    dos_read(handle, palette_buffer, palette_bytes);
    dos_close(handle);
}
