// SPLITOK's kept half: it refers only to kept code, kept data and the
// layout's marks, and to its resident tail through the pointer its
// start-up sets, while the transient half calls into it.
#include "platform/image.h"
#include "tests/target/split_fixture.h"

namespace split {

namespace {

int kept_count;
RESIDENT_TAIL_DATA int tail_room[4];
int* tail = nullptr;

void kept_handler() { ++kept_count; }

}  // namespace

void (*handlers[])() = {kept_handler};

STARTUP_ONLY void point_at_tail() { tail = tail_room; }

int kept_work() {
    handlers[0]();
    return platform::read_image_layout().options_code_end + kept_count + tail[1];
}

}  // namespace split
