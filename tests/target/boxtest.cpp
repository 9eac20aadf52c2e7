// BOXTEST.EXE: draws the sample screen and leaves it for INSPECT to dump.
#include "platform/dos/entry.h"
#include "tests/target/screen_sample.h"

extern "C" int program_main() {
    target::draw_sample_screen();
    return 0;
}
