// Tones through timer channel 2 and the speaker gate.
#include "vellimar/screen/sound.h"

#include "platform/pc.h"
#include "platform/ports.h"

namespace screen {

namespace {

namespace ports = platform::ports;

// Channel 2, low then high byte, square wave, binary.
constexpr uint8_t channel_2_square_wave = 0xB6;
constexpr uint32_t timer_clock_hz = 1193181;

delay_routine tone_delay = nullptr;

constexpr uint16_t error_tune_table[] = {1000, 1500, 2000, 1500, 1000};
constexpr uint16_t error_tone_ms = 20;

}  // namespace

void set_tone_delay(delay_routine wait) { tone_delay = wait; }

void tone(uint16_t frequency_hz, uint16_t duration_ms) {
    // A divisor above 65535 does not fit; 0 stands for 65536.
    const uint16_t divisor = frequency_hz < 19 ? uint16_t(0) : uint16_t(timer_clock_hz / frequency_hz);
    {
        platform::interrupt_guard no_interrupts;
        platform::outb(ports::pit_control, channel_2_square_wave);
        platform::outb(ports::pit_channel_2, uint8_t(divisor));
        platform::outb(ports::pit_channel_2, uint8_t(divisor >> 8));
    }
    platform::outb(ports::system_control, uint8_t(platform::inb(ports::system_control) | ports::speaker_gate));
    if (tone_delay) tone_delay(duration_ms);
    platform::outb(ports::system_control, uint8_t(platform::inb(ports::system_control) & ~ports::speaker_gate));
}

void error_beep() {
    for (uint16_t frequency : error_tune_table) tone(frequency, error_tone_ms);
}

}  // namespace screen
