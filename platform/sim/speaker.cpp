// The speaker: timer channel 2 (ports 42h/43h) and its gate (port 61h),
// recorded as tone events whenever what one would hear changes.
#include "platform/ports.h"
#include "platform/sim/machine.h"

namespace platform::sim {
namespace {

constexpr uint32_t pit_clock_hz = 1193182;

uint32_t frequency_of(uint16_t divisor) { return pit_clock_hz / (divisor == 0 ? 0x10000u : divisor); }

}  // namespace

void machine::write_speaker_port(uint16_t port, uint8_t v) {
    switch (port) {
    case ports::pit_control:
        // Only channel 2 drives the speaker; a new control word restarts
        // its low-then-high divisor sequence.
        if ((v & 0xC0) == 0x80) {
            pit_control_ = v;
            pit_low_byte_next_ = true;
        }
        break;
    case ports::pit_channel_2: {
        // Access mode 1 loads the low byte only, 2 the high byte only, 3 both in turn.
        uint8_t access = (pit_control_ >> 4) & 3;
        bool low = access == 1 || (access == 3 && pit_low_byte_next_);
        pit_divisor_ = low ? uint16_t((pit_divisor_ & 0xFF00) | v) : uint16_t((pit_divisor_ & 0x00FF) | v << 8);
        pit_low_byte_next_ = access != 3 || !pit_low_byte_next_;
        bool complete = access != 3 || pit_low_byte_next_;
        if (complete && speaker_on_) tones_.push_back({frequency_of(pit_divisor_), true});
        break;
    }
    case ports::system_control: {
        bool on = (v & ports::speaker_gate) == ports::speaker_gate;
        if (on != speaker_on_) tones_.push_back({frequency_of(pit_divisor_), on});
        speaker_on_ = on;
        break;
    }
    }
}

}  // namespace platform::sim
