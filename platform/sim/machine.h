// The simulated PC behind platform/pc.h in host builds: a 1 MiB memory image
// with the vector table, BIOS data area and text video memory, BIOS and DOS
// services written in C++, a timer advanced tick by tick and a keyboard that
// raises INT 09h. A test fixture, not a product: it grows with the tests.
//
// Misuse of the machine (INT through a vector that holds no code, a far
// address that maps to nothing, a blocking read that nobody feeds) throws
// std::runtime_error with a message naming the address or service, so the
// test that caused it fails with that message instead of hanging or
// corrupting memory. A program's end through INT 21h 4Ch/31h is not a
// failure and throws program_ended instead.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace platform::sim {

// Code "at" a far address: what the CPU would run when a vector or a far
// call reaches that address. Handlers see and change the registers of the
// interrupted context; chaining is a call of call_far() on the old vector.
using code = std::function<void(biosregs&)>;

// Segments of the image that the machine lays out at reset.
constexpr uint16_t colour_video_segment = 0xB800;
constexpr uint16_t mono_video_segment = 0xB000;
constexpr uint16_t bios_code_segment = 0xF000;
// Host objects passed to to_far() are reached through alias segments here;
// a real PC has option ROM space at these addresses, so nothing clashes.
// Each alias segment is a 64 KiB window of host memory starting a few bytes
// below the first object that needed it; later objects within the window
// share it. The first segment is data_segment(), which initregs() loads into
// DS and ES but which maps nothing: a host object has no single data
// segment, so both halves of to_far() must go into the registers, and a
// call that forgets the segment fails loudly.
constexpr uint16_t alias_segment_first = 0xE000;
constexpr uint16_t alias_segment_last = 0xEFFF;
// The simulated program's PSP and the first free paragraph after it.
constexpr uint16_t program_psp_segment = 0x1000;
// The program's block (PSP and image) is this many paragraphs; the DOS
// memory chain's free space starts right after it.
constexpr uint16_t program_paragraphs = 0x1000;
constexpr uint16_t program_code_segment = program_psp_segment + 0x10;
constexpr uint16_t environment_block_segment = program_psp_segment - 0x100 + 1;
// DOS's own data: the InDOS byte and the list of lists.
constexpr uint16_t dos_data_segment = 0x0070;
// The stack of the program under test, as the hooks see it.
constexpr uint16_t program_stack_segment = 0x3000;
// Top of conventional memory (the PSP's memory-size word).
constexpr uint16_t memory_top_segment = 0xA000;
// The memory control block of the first upper memory block, where DOSBox
// puts it.
constexpr uint16_t upper_memory_segment = 0xD000;

// Printer status bytes (INT 17h AH): bit 0 time-out, 3 I/O error, 4
// selected, 5 out of paper, 7 not busy.
constexpr uint8_t printer_ready = 0x90;
constexpr uint8_t printer_time_out = 0x01;

// Thrown by INT 21h 4Ch and 31h so that a test running a "program" as a C++
// function can catch its end. Not derived from std::runtime_error, so that
// a catch of machine failures does not swallow a normal exit.
struct program_ended {
    uint8_t code;
    bool resident;
};

struct tone_event {
    uint32_t frequency_hz;  // from the divisor written to port 42h
    bool on;                // speaker gate (port 61h bits 0 and 1)
    friend bool operator==(const tone_event&, const tone_event&) = default;
};

struct exec_call {
    std::string program;
    std::string tail;
};

struct dos_state;

class machine {
public:
    machine();
    ~machine();
    machine(const machine&) = delete;
    machine& operator=(const machine&) = delete;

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
    // Places `handler` at `at` (code of the program itself, such as its
    // interrupt entry stubs), replacing what was there.
    void install_code_at(far_ptr at, code handler);
    bool has_code_at(far_ptr at) const;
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
    // The printer on LPT1 (INT 17h), ready (status 90h) after reset. A
    // character (AH=00h) reaches printer_output() only while the status says
    // ready; otherwise the call answers the status with the time-out bit, as
    // a BIOS does once it has waited. With `after_characters`, that many more
    // characters are printed before the status changes to `status`.
    void set_printer_status(uint8_t status, size_t after_characters = 0);
    // The next `reads` status reads (AH=02h) answer busy; a character sent
    // meanwhile is printed, the BIOS having waited for the printer.
    void set_printer_busy_for(uint32_t reads);
    uint32_t printer_status_reads() const;
    const std::vector<exec_call>& exec_calls() const;
    // COM1 at 3F8h, named in the BIOS data area: a UART whose transmitter is
    // always empty; the bytes written while the divisor latch is off.
    const std::string& serial_output() const;

    // DOS state that tests may want to force.
    void set_in_dos(uint8_t value);
    // The room left on drive C: for file writes; a write that does not fit
    // writes what fits and reports the shorter count, as DOS does.
    void set_disk_space(uint64_t bytes);
    // A write that does not fit reports every byte written and loses the
    // rest without an error, as DOSBox's drives on a full host folder do.
    void set_lost_writes_reported_whole(bool whole);
    // An upper memory block of `paragraphs` free at upper_memory_segment, as
    // DOS 5 with a UMB driver offers it: a system block spans the gap from
    // the top of conventional memory, and the chain reaches it only while
    // the upper blocks are linked (INT 21h AX=5803h).
    void offer_upper_memory(uint16_t paragraphs);
    // Ends the current program from inside a DOS call, as Ctrl-C or a
    // critical error answered Abort does: the terminate address in its PSP
    // (offset 0Ah) becomes the INT 22h vector and is run, then
    // program_ended unwinds the call, which never returns.
    [[noreturn]] void end_program_inside_call(uint8_t exit_code);
    // Ports: a value a read of `port` returns (other than 60h, which the
    // keyboard owns).
    void set_port(uint16_t port, uint8_t v);
    uint8_t port_value(uint16_t port) const;

    // What the program wrote to handles 1 and 2 through INT 21h 40h.
    const std::string& console_output() const;

    // The machine side of platform/pc.h.
    far_ptr alias_of(const void* host_object);
    uint8_t in(uint16_t port);
    void out(uint16_t port, uint8_t v);
    bool interrupt_flag() const;
    void set_interrupt_flag(bool enabled);
    far_ptr vector(uint8_t number) const;
    void set_vector(uint8_t number, far_ptr handler);

private:
    uint8_t* host_address(far_ptr p);
    // A field of the BIOS data area (platform/bios_data_area.h).
    uint16_t bda16(far_ptr field) const;
    void set_bda16(far_ptr field, uint16_t v);
    uint8_t bda8(far_ptr field) const;
    void set_bda8(far_ptr field, uint8_t v);
    void deliver_pending_interrupts();
    void install_bios();
    void reset_video_data();
    void reset_keyboard_data();
    void write_speaker_port(uint16_t port, uint8_t v);
    void reset_dos(const std::filesystem::path& dos_root);

    // One method per BIOS or DOS entry point, each in its own source file.
    void serve_video(biosregs& r);
    void serve_timer_irq(biosregs& r);
    void serve_keyboard_irq(biosregs& r);
    void serve_keyboard(biosregs& r);
    void serve_printer(biosregs& r);
    void serve_dos(biosregs& r);

    // Shared by the video services: set a text mode and its data area.
    void set_video_mode(uint8_t mode);
    far_ptr video_cell(uint8_t page, uint8_t row, uint8_t column) const;
    void scroll_window(bool up, uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                       uint8_t right);
    void teletype(uint8_t c);

    // Shared by the keyboard services and DOS console reads.
    bool store_key(uint16_t key_word);
    bool peek_key(uint16_t& key_word) const;
    uint16_t take_key();
    void wait_for_key();

    std::vector<uint8_t> memory_;
    std::map<uint32_t, code> code_;
    uint16_t next_code_offset_ = 0;
    std::vector<uintptr_t> alias_bases_;
    std::array<uint8_t, 0x10000> ports_{};
    bool interrupts_enabled_ = true;
    // The interrupt controller latches one timer IRQ; the keyboard
    // controller queues scan codes until IF lets them through.
    bool pending_tick_ = false;
    std::deque<uint8_t> pending_scans_;
    uint8_t keyboard_latch_ = 0;
    std::function<void()> idle_;
    std::array<uint8_t, 17> palette_{};
    uint8_t pit_control_ = 0;
    uint16_t pit_divisor_ = 0;
    bool pit_low_byte_next_ = true;
    bool speaker_on_ = false;
    std::vector<tone_event> tones_;
    std::string printer_output_;
    std::string serial_output_;
    uint8_t printer_status_ = 0;
    uint8_t printer_status_later_ = 0;
    size_t printer_characters_before_change_ = 0;
    uint32_t printer_busy_reads_ = 0;
    uint32_t printer_status_reads_ = 0;
    std::vector<exec_call> exec_calls_;
    std::string console_output_;
    std::unique_ptr<dos_state> dos_;
    friend class dos_services;
};

// The one machine that platform/pc.h talks to in a host process.
machine& pc();

}  // namespace platform::sim
