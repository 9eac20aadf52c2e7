// SPLITOK's kept half: it refers only to kept code, kept data and the
// layout's marks, while the transient half calls into it.
#include "platform/image.h"
#include "tests/target/split_fixture.h"

namespace split {

namespace {

int kept_count;

void kept_handler() { ++kept_count; }

}  // namespace

void (*handlers[])() = {kept_handler};

int kept_work() {
    handlers[0]();
    return platform::read_image_layout().resident_code_end + kept_count;
}

}  // namespace split
