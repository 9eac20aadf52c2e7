// The simulated PC behind platform/pc.h in host builds: a 1 MiB memory image
// with the vector table, BIOS data area and text video memory, BIOS and DOS
// services written in C++, a timer advanced tick by tick and a keyboard that
// raises INT 09h. A test fixture, not a product: it grows with the tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace platform::sim {

// Code "at" a far address: what the CPU would run when a vector or a far
// call reaches that address. Handlers see and change the registers of the
// interrupted context; chaining is a call of call_far() on the old vector.
using code = std::function<void(biosregs&)>;

// Segments of the image that the machine lays out at reset.
constexpr uint16_t bios_data_segment = 0x0040;
constexpr uint16_t colour_video_segment = 0xB800;
constexpr uint16_t mono_video_segment = 0xB000;
constexpr uint16_t bios_code_segment = 0xF000;
// Host objects passed to to_far() are reached through alias segments here;
// a real PC has option ROM space at these addresses, so nothing clashes.
constexpr uint16_t alias_segment_first = 0xE000;
constexpr uint16_t alias_segment_last = 0xEFFF;
// The simulated program's PSP and the first free paragraph after it.
constexpr uint16_t program_psp_segment = 0x1000;

struct tone_event {
    uint32_t frequency_hz;  // from the divisor written to port 42h
    bool on;                // speaker gate (port 61h bits 0 and 1)
};

struct exec_call {
    std::string program;
    std::string tail;
};

class machine {
public:
    // A fresh machine: zeroed memory, BIOS vectors and data area of an
    // 80x25 colour text mode, empty keyboard buffer, DOS over `dos_root`
    // (drive C:, current directory "\").
    void reset(const std::filesystem::path& dos_root = {});

    // Memory image.
    uint8_t* linear(uint32_t address);
    uint8_t read8(far_ptr p);
    void write8(far_ptr p, uint8_t v);

    // Places `handler` at a new far address in the BIOS code segment and
    // returns that address (for set_vector or as a chaining target).
    far_ptr install_code(code handler);
    // Runs whatever lies at `target`, as a far call or INT would.
    void call_far(far_ptr target, biosregs& r);
    // INT n through the vector table with the interrupt flag handling of INT.
    void raise(uint8_t number, biosregs& r);

    // Timer: one tick is one IRQ 0 through the 08h vector.
    void advance_ticks(uint32_t ticks);
    uint32_t tick_count() const;

    // Keyboard: one scan code is one IRQ 1 through the 09h vector, read
    // from port 60h by whatever handles it.
    void press_scan(uint8_t scan_code);
    // A make and break of the key producing `c` (US layout, with Shift
    // for upper case and shifted symbols).
    void type_char(char c);
    void type_text(const std::string& text);
    // Make and break of a key by scan code, with E0 prefix when `extended`.
    void tap_key(uint8_t scan_code, bool extended = false);

    // Called whenever a blocking BIOS read (INT 16h 00h/10h) or a DOS
    // console read finds no key, so that a test can type or advance time.
    // Without one, or when it adds nothing 1000 times in a row, the read
    // fails the test instead of hanging.
    void on_idle(std::function<void()> idle);

    // Speaker, printer and exec, as recorded by the BIOS and DOS services.
    const std::vector<tone_event>& tones() const;
    const std::string& printer_output() const;
    const std::vector<exec_call>& exec_calls() const;

    // DOS state that tests may want to force.
    void set_in_dos(uint8_t value);
    // Ports: a value a read of `port` returns (other than 60h, which the
    // keyboard owns).
    void set_port(uint16_t port, uint8_t v);
    uint8_t port_value(uint16_t port) const;
};

// The one machine that platform/pc.h talks to in a host process.
machine& pc();

}  // namespace platform::sim
