// Host reference for BOXTEST: draws the sample screen on the simulated PC and
// prints it in INSPECT's screen dump format.
#include <cstdio>

#include "platform/bios_data_area.h"
#include "platform/sim/machine.h"
#include "tests/target/screen_sample.h"

int main() {
    auto& pc = platform::sim::pc();
    pc.reset();
    target::draw_sample_screen();
    const uint16_t columns = platform::peek16(platform::bios_data::columns);
    const uint16_t cursor = platform::peek16(platform::bios_data::cursor_position(0));
    std::printf("SCREEN %u 25 %u %u\n", columns, cursor & 0xFF, cursor >> 8);
    for (uint16_t row = 0; row < 25; ++row)
        for (uint16_t col = 0; col < columns; ++col)
            std::printf("%04X%c", platform::peek16({uint16_t((row * columns + col) * 2), 0xB800}),
                        col + 1 < columns ? ' ' : '\n');
    return 0;
}
