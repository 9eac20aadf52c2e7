// The transient half of both split fixtures: entered from the start-up, it
// calls the kept half, which going resident allows.
#include "platform/dos/entry.h"
#include "tests/target/split_fixture.h"

namespace split {

int transient_read = 1;
int transient_written;

void transient_called() { transient_written = 2; }
void transient_handler() { transient_written = 3; }

}  // namespace split

extern "C" void transient_jumped() { split::transient_written = 4; }
extern "C" void transient_branched() { split::transient_written = 5; }

extern "C" int program_main() {
    split::point_at_tail();
    split::transient_written = split::kept_work();
    return split::transient_read;
}
