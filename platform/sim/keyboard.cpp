// The keyboard: scan codes raised as IRQ 1, the BIOS INT 09h handler that
// turns them into key words and shift flags, and BIOS INT 16h.
#include <span>
#include <stdexcept>
#include <string_view>

#include "platform/bios_data_area.h"
#include "platform/ports.h"
#include "platform/sim/machine.h"

namespace platform::sim {
namespace {

// Bits of 0040:0017.
constexpr uint8_t right_shift = 0x01, left_shift = 0x02, ctrl = 0x04, alt = 0x08;
constexpr uint8_t scroll_lock = 0x10, num_lock = 0x20, caps_lock = 0x40, insert_on = 0x80;
// Bits of 0040:0018 and 0040:0096.
constexpr uint8_t left_ctrl_held = 0x01, left_alt_held = 0x02;
constexpr uint8_t last_was_e0 = 0x02, right_ctrl_held = 0x04, right_alt_held = 0x08, enhanced_keyboard = 0x10;

constexpr uint8_t prefix_e0 = 0xE0;
constexpr uint8_t break_bit = 0x80;
constexpr uint8_t scan_left_shift = 0x2A, scan_right_shift = 0x36, scan_ctrl = 0x1D, scan_alt = 0x38;
constexpr uint8_t scan_caps = 0x3A, scan_num = 0x45, scan_scroll = 0x46, scan_insert = 0x52;

// Idle calls in a row without a new key before a blocking read gives up.
constexpr int idle_patience = 1000;

// The key words of one key: plain, with Shift, with Ctrl, with Alt (0: none).
struct key_words {
    uint8_t scan;
    uint16_t normal, shift, ctrl, alt;
};

// Keys other than letters on a US keyboard, without the E0 prefix.
constexpr key_words key_table[] = {
    {0x01, 0x011B, 0x011B, 0x011B, 0x0100},  // Esc
    {0x02, 0x0231, 0x0221, 0x0000, 0x7800},
    {0x03, 0x0332, 0x0340, 0x0300, 0x7900},
    {0x04, 0x0433, 0x0423, 0x0000, 0x7A00},
    {0x05, 0x0534, 0x0524, 0x0000, 0x7B00},
    {0x06, 0x0635, 0x0625, 0x0000, 0x7C00},
    {0x07, 0x0736, 0x075E, 0x071E, 0x7D00},
    {0x08, 0x0837, 0x0826, 0x0000, 0x7E00},
    {0x09, 0x0938, 0x092A, 0x0000, 0x7F00},
    {0x0A, 0x0A39, 0x0A28, 0x0000, 0x8000},
    {0x0B, 0x0B30, 0x0B29, 0x0000, 0x8100},
    {0x0C, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    {0x0D, 0x0D3D, 0x0D2B, 0x0000, 0x8300},
    {0x0E, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},  // Backspace
    {0x0F, 0x0F09, 0x0F00, 0x9400, 0xA500},  // Tab
    {0x1A, 0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},
    {0x1B, 0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},
    {0x1C, 0x1C0D, 0x1C0D, 0x1C0A, 0xA600},  // Enter
    {0x27, 0x273B, 0x273A, 0x0000, 0x2700},
    {0x28, 0x2827, 0x2822, 0x0000, 0x2800},
    {0x29, 0x2960, 0x297E, 0x0000, 0x2900},
    {0x2B, 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},
    {0x33, 0x332C, 0x333C, 0x0000, 0x3300},
    {0x34, 0x342E, 0x343E, 0x0000, 0x3400},
    {0x35, 0x352F, 0x353F, 0x0000, 0x3500},
    {0x37, 0x372A, 0x372A, 0x9600, 0x3700},
    {0x39, 0x3920, 0x3920, 0x3920, 0x3920},  // Space
    {0x3B, 0x3B00, 0x5400, 0x5E00, 0x6800},
    {0x3C, 0x3C00, 0x5500, 0x5F00, 0x6900},
    {0x3D, 0x3D00, 0x5600, 0x6000, 0x6A00},
    {0x3E, 0x3E00, 0x5700, 0x6100, 0x6B00},
    {0x3F, 0x3F00, 0x5800, 0x6200, 0x6C00},
    {0x40, 0x4000, 0x5900, 0x6300, 0x6D00},
    {0x41, 0x4100, 0x5A00, 0x6400, 0x6E00},
    {0x42, 0x4200, 0x5B00, 0x6500, 0x6F00},
    {0x43, 0x4300, 0x5C00, 0x6600, 0x7000},
    {0x44, 0x4400, 0x5D00, 0x6700, 0x7100},
    {0x57, 0x8500, 0x8700, 0x8900, 0x8B00},
    {0x58, 0x8600, 0x8800, 0x8A00, 0x8C00},
    // Keypad: the cursor-key half; Num Lock or Shift gives keypad_digits.
    {0x47, 0x4700, 0x4737, 0x7700, 0x0000},
    {0x48, 0x4800, 0x4838, 0x8D00, 0x0000},
    {0x49, 0x4900, 0x4939, 0x8400, 0x0000},
    {0x4A, 0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    {0x4B, 0x4B00, 0x4B34, 0x7300, 0x0000},
    {0x4C, 0x4C00, 0x4C35, 0x8F00, 0x0000},
    {0x4D, 0x4D00, 0x4D36, 0x7400, 0x0000},
    {0x4E, 0x4E2B, 0x4E2B, 0x9000, 0x4E00},
    {0x4F, 0x4F00, 0x4F31, 0x7500, 0x0000},
    {0x50, 0x5000, 0x5032, 0x9100, 0x0000},
    {0x51, 0x5100, 0x5133, 0x7600, 0x0000},
    {0x52, 0x5200, 0x5230, 0x9200, 0x0000},
    {0x53, 0x5300, 0x532E, 0x9300, 0x0000},
};

// The grey keys that come with the E0 prefix.
constexpr key_words grey_key_table[] = {
    {0x1C, 0xE00D, 0xE00D, 0xE00A, 0xA600}, {0x35, 0xE02F, 0xE02F, 0x9500, 0xA400},
    {0x47, 0x47E0, 0x47E0, 0x77E0, 0x9700}, {0x48, 0x48E0, 0x48E0, 0x8DE0, 0x9800},
    {0x49, 0x49E0, 0x49E0, 0x84E0, 0x9900}, {0x4B, 0x4BE0, 0x4BE0, 0x73E0, 0x9B00},
    {0x4D, 0x4DE0, 0x4DE0, 0x74E0, 0x9D00}, {0x4F, 0x4FE0, 0x4FE0, 0x75E0, 0x9F00},
    {0x50, 0x50E0, 0x50E0, 0x91E0, 0xA000}, {0x51, 0x51E0, 0x51E0, 0x76E0, 0xA100},
    {0x52, 0x52E0, 0x52E0, 0x92E0, 0xA200}, {0x53, 0x53E0, 0x53E0, 0x93E0, 0xA300},
};

// Letters by scan code, from 10h (q) on; '.' marks a scan code that is no letter.
constexpr std::string_view letter_rows = "qwertyuiop....asdfghjkl.....zxcvbnm";
constexpr uint8_t first_letter_scan = 0x10;

bool is_keypad_digit_key(uint8_t scan) { return scan >= 0x47 && scan <= 0x53 && scan != 0x4A && scan != 0x4E; }

char letter_of(uint8_t scan) {
    if (scan < first_letter_scan || scan - first_letter_scan >= int(letter_rows.size())) return 0;
    char c = letter_rows[scan - first_letter_scan];
    return c == '.' ? 0 : c;
}

key_words find_key(uint8_t scan, bool grey) {
    if (!grey) {
        if (char c = letter_of(scan)) {
            uint16_t high = uint16_t(scan << 8);
            return {scan, uint16_t(high | c), uint16_t(high | (c - 0x20)), uint16_t(high | (c - 0x60)), high};
        }
    }
    for (const auto& k : grey ? std::span<const key_words>(grey_key_table) : std::span<const key_words>(key_table))
        if (k.scan == scan) return k;
    return {scan, 0, 0, 0, 0};
}

// INT 16h 00h/01h hide the keys an 84-key keyboard does not have and give
// the grey keys the codes of their keypad twins, as the BIOS does.
bool translate_for_old_reads(uint16_t& key) {
    uint8_t scan = uint8_t(key >> 8), c = uint8_t(key);
    if (scan == 0xE0) {
        key = uint16_t((c == 0x0A || c == 0x0D ? 0x1C00 : 0x3500) | c);
        return true;
    }
    if (scan > 0x84 || (c == 0xF0 && scan != 0)) return false;
    if (scan != 0 && c == 0xE0) key &= 0xFF00;
    return true;
}

void set_zero_flag(biosregs& r, bool zero) { r.eflags = zero ? (r.eflags | flag_zero) : (r.eflags & ~flag_zero); }

}  // namespace

void machine::press_scan(uint8_t scan_code) {
    pending_scans_.push_back(scan_code);
    deliver_pending_interrupts();
}

void machine::tap_key(uint8_t scan_code, bool extended) {
    if (extended) press_scan(prefix_e0);
    press_scan(scan_code);
    if (extended) press_scan(prefix_e0);
    press_scan(uint8_t(scan_code | break_bit));
}

void machine::type_char(char c) {
    struct control_key {
        char c;
        uint8_t scan;
    };
    static constexpr control_key control_key_table[] = {{'\r', 0x1C}, {'\n', 0x1C},   {'\t', 0x0F},
                                                        {'\b', 0x0E}, {'\x1B', 0x01}, {' ', 0x39}};
    for (const auto& k : control_key_table)
        if (k.c == c) return tap_key(k.scan);

    for (uint8_t scan = 0x02; scan <= 0x35; ++scan) {
        key_words k = find_key(scan, false);
        bool plain = uint8_t(k.normal) == uint8_t(c), shifted = uint8_t(k.shift) == uint8_t(c);
        if (!plain && !shifted) continue;
        // Caps Lock turns letters round, so Shift is needed for the other case.
        bool need_shift = shifted != (letter_of(scan) && (bda8(bios_data::shift_flags) & caps_lock));
        bool have_shift = (bda8(bios_data::shift_flags) & (left_shift | right_shift)) != 0;
        if (need_shift && !have_shift) press_scan(scan_left_shift);
        if (!need_shift && have_shift) throw std::runtime_error("sim: type_char with Shift held");
        tap_key(scan);
        if (need_shift && !have_shift) press_scan(scan_left_shift | break_bit);
        return;
    }
    throw std::runtime_error(std::string("sim: no US key types character ") + std::to_string(uint8_t(c)));
}

void machine::type_text(const std::string& text) {
    for (char c : text) type_char(c);
}

void machine::on_idle(std::function<void()> idle) { idle_ = std::move(idle); }

bool machine::store_key(uint16_t key_word) {
    uint16_t tail = bda16(bios_data::keyboard_tail);
    uint16_t next = uint16_t(tail + 2);
    if (next >= bda16(bios_data::keyboard_buffer_limit)) next = bda16(bios_data::keyboard_buffer_start);
    // One slot stays empty so that a full buffer differs from an empty one.
    if (next == bda16(bios_data::keyboard_head)) return false;
    set_bda16(bios_data::at(tail), key_word);
    set_bda16(bios_data::keyboard_tail, next);
    return true;
}

bool machine::peek_key(uint16_t& key_word) const {
    uint16_t head = bda16(bios_data::keyboard_head);
    if (head == bda16(bios_data::keyboard_tail)) return false;
    key_word = bda16(bios_data::at(head));
    return true;
}

uint16_t machine::take_key() {
    uint16_t key_word = 0;
    peek_key(key_word);
    uint16_t next = uint16_t(bda16(bios_data::keyboard_head) + 2);
    if (next >= bda16(bios_data::keyboard_buffer_limit)) next = bda16(bios_data::keyboard_buffer_start);
    set_bda16(bios_data::keyboard_head, next);
    return key_word;
}

void machine::wait_for_key() {
    // The BIOS waits with interrupts on, so that typed keys and ticks come in.
    set_interrupt_flag(true);
    uint16_t key_word;
    for (int idle_calls = 0; !peek_key(key_word); ++idle_calls) {
        if (!idle_) throw std::runtime_error("sim: blocking keyboard read with no key and no on_idle callback");
        if (idle_calls == idle_patience)
            throw std::runtime_error("sim: blocking keyboard read still has no key after 1000 idle calls");
        idle_();
    }
}

void machine::serve_keyboard_irq(biosregs&) {
    uint8_t scan_byte = in(ports::keyboard_data);
    uint8_t extended = bda8(bios_data::keyboard_flags_3);
    bool grey = (extended & last_was_e0) != 0;
    set_bda8(bios_data::keyboard_flags_3, uint8_t(extended & ~last_was_e0));
    // INT 09h ends with EOI to the interrupt controller.
    struct end_of_interrupt {
        machine& m;
        ~end_of_interrupt() { m.out(ports::pic_command, ports::end_of_interrupt); }
    } eoi{*this};

    if (scan_byte == prefix_e0) {
        set_bda8(bios_data::keyboard_flags_3, uint8_t(extended | last_was_e0));
        return;
    }
    bool released = (scan_byte & break_bit) != 0;
    uint8_t scan = uint8_t(scan_byte & ~break_bit);
    uint8_t flags = bda8(bios_data::shift_flags), held = bda8(bios_data::shift_flags_2);
    extended = bda8(bios_data::keyboard_flags_3);
    auto update = [&](uint8_t& byte, uint8_t bit, bool on) { byte = on ? uint8_t(byte | bit) : uint8_t(byte & ~bit); };
    auto toggle = [&](uint8_t lock_bit) {
        // A held lock key repeats without toggling again.
        if (!released && !(held & lock_bit)) flags ^= lock_bit;
        update(held, lock_bit, !released);
    };

    switch (scan) {
    case scan_left_shift:
    case scan_right_shift:
        // E0 2A / E0 36 are the fake shifts around grey keys.
        if (!grey) update(flags, scan == scan_left_shift ? left_shift : right_shift, !released);
        break;
    case scan_ctrl:
        update(grey ? extended : held, grey ? right_ctrl_held : left_ctrl_held, !released);
        update(flags, ctrl, (held & left_ctrl_held) || (extended & right_ctrl_held));
        break;
    case scan_alt:
        update(grey ? extended : held, grey ? right_alt_held : left_alt_held, !released);
        update(flags, alt, (held & left_alt_held) || (extended & right_alt_held));
        break;
    case scan_caps: toggle(caps_lock); break;
    case scan_num: toggle(num_lock); break;
    case scan_scroll:
        if (!grey) toggle(scroll_lock);
        break;
    default: {
        if (released) {
            // DOSBox's BIOS toggles Insert when the key is let go, after a
            // program may have read the key and set the flag itself.
            if (scan == scan_insert && (held & insert_on)) {
                flags ^= insert_on;
                update(held, insert_on, false);
            }
            break;
        }
        key_words k = find_key(scan, grey);
        bool shifted = (flags & (left_shift | right_shift)) != 0;
        if (letter_of(scan) && (flags & caps_lock)) shifted = !shifted;
        if (!grey && is_keypad_digit_key(scan) && (flags & num_lock)) shifted = !shifted;
        uint16_t key_word = (flags & alt) ? k.alt : (flags & ctrl) ? k.ctrl : shifted ? k.shift : k.normal;
        if (scan == scan_insert && uint8_t(key_word) != '0') update(held, insert_on, true);
        // A full buffer drops the key, as the BIOS does (with a beep).
        if (key_word != 0) store_key(key_word);
    }
    }
    set_bda8(bios_data::shift_flags, flags);
    set_bda8(bios_data::shift_flags_2, held);
    set_bda8(bios_data::keyboard_flags_3, extended);
}

void machine::serve_keyboard(biosregs& r) {
    switch (r.ah) {
    case 0x00:
    case 0x10:
        for (;;) {
            wait_for_key();
            uint16_t key_word = take_key();
            if (r.ah == 0x10 || translate_for_old_reads(key_word)) {
                r.ax = key_word;
                return;
            }
        }
    case 0x01:
    case 0x11: {
        uint16_t key_word = 0;
        bool waiting;
        // 01h throws away the keys it may not report, as the BIOS does.
        while ((waiting = peek_key(key_word)) && r.ah == 0x01 && !translate_for_old_reads(key_word)) take_key();
        set_zero_flag(r, !waiting);
        if (waiting) r.ax = key_word;
        break;
    }
    case 0x02: r.al = bda8(bios_data::shift_flags); break;
    case 0x12:
        r.al = bda8(bios_data::shift_flags);
        r.ah = bda8(bios_data::shift_flags_2);
        break;
    case 0x05: r.al = store_key(r.cx) ? 0 : 1; break;
    }
}

void machine::reset_keyboard_data() {
    set_bda16(bios_data::keyboard_head, bios_data::standard_buffer_start);
    set_bda16(bios_data::keyboard_tail, bios_data::standard_buffer_start);
    set_bda16(bios_data::keyboard_buffer_start, bios_data::standard_buffer_start);
    set_bda16(bios_data::keyboard_buffer_limit, bios_data::standard_buffer_end);
    set_bda8(bios_data::shift_flags, 0);
    set_bda8(bios_data::shift_flags_2, 0);
    set_bda8(bios_data::keyboard_flags_3, enhanced_keyboard);
    set_bda8(bios_data::keyboard_leds, 0);
}

}  // namespace platform::sim
