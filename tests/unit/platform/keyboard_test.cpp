// The keyboard: INT 09h translation and shift flags, the circular buffer,
// INT 16h reads old and enhanced, blocking reads and a hooked 09h.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "platform/sim/machine.h"

using namespace platform;
using platform::sim::pc;

namespace {

// Sends one function to INT 16h and returns the registers it leaves, which is how the tests read
// what the keyboard produced. Keys go in on the other side as scan codes from the simulated PC;
// INT 09h translates them, updates the shift flags in the BIOS data area and puts a word into the
// circular buffer. In that word the high byte is normally the scan code and the low byte the
// character. The tests compare these words, the flags and the buffer pointers. Reads take the
// oldest key first, so expectations follow typing order.
biosregs keyboard(uint16_t ax, uint16_t cx = 0) {
    biosregs r;
    initregs(r);
    r.ax = ax;
    r.cx = cx;
    intcall(0x16, r, r);
    return r;
}

class bios_keyboard : public ::testing::Test {
protected:
    void SetUp() override { pc().reset(); }
};

TEST_F(bios_keyboard, reset_leaves_an_empty_buffer_of_sixteen_words) {
    // 1Ah is the head and 1Ch the tail, equal when the buffer is empty. 80h and 82h give its start
    // and end: 3Eh - 1Eh is 32 bytes, or sixteen words.
    EXPECT_EQ(peek16(bios_data::at(0x1A)), 0x1E);
    EXPECT_EQ(peek16(bios_data::at(0x1C)), 0x1E);
    EXPECT_EQ(peek16(bios_data::at(0x80)), 0x1E);
    EXPECT_EQ(peek16(bios_data::at(0x82)), 0x3E);
    EXPECT_EQ(peek8(bios_data::at(0x17)), 0);
    EXPECT_EQ(peek8(bios_data::at(0x18)), 0);
    EXPECT_TRUE(keyboard(0x0100).zero());
}

TEST_F(bios_keyboard, buffer_wraps_around_and_drops_the_sixteenth_unread_key) {
    pc().type_text("abcdefghij");
    std::string read;
    // Six reads move the head from 1Eh to 2Ah, while ten stored keys have put the tail at 32h, so
    // the next batch has to wrap.
    for (int i = 0; i < 6; ++i) read += char(keyboard(0x0000).al);
    EXPECT_EQ(read, "abcdef");

    // Four unread plus twelve more: fifteen fit, "v" is dropped.
    pc().type_text("klmnopqrstuv");
    read.clear();
    for (;;) {
        biosregs status = keyboard(0x0100);
        if (status.zero()) break;
        biosregs key = keyboard(0x0000);
        EXPECT_EQ(key.ax, status.ax) << "status shows the key that the read takes";
        read += char(key.al);
        // After the last slot at 3Ch the head must return to 1Eh and not rest on the end address
        // 3Eh. One slot stays unused, because a tail that caught up with the head would look like
        // an empty buffer; hence fifteen keys.
        EXPECT_GE(peek16(bios_data::at(0x1A)), 0x1E);
        EXPECT_LT(peek16(bios_data::at(0x1A)), 0x3E);
    }
    EXPECT_EQ(read, "ghijklmnopqrstu");
}

TEST_F(bios_keyboard, store_key_fills_the_buffer_and_then_reports_full) {
    // Function 05h stores CX as it is, scan code high and character low, and reports 0 in AL for
    // success or 1 for a full buffer.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(keyboard(0x0500, uint16_t(0x1E00 | ('a' + i))).al, 0) << i;
    EXPECT_EQ(keyboard(0x0500, 0x2C7A).al, 1);
    // The refused key must not have pushed out the oldest one.
    EXPECT_EQ(keyboard(0x1000).ax, 0x1E61);
}

TEST_F(bios_keyboard, old_and_enhanced_reads_of_extended_keys) {
    struct key_case {
        const char* name;
        std::vector<uint8_t> held;  // make codes pressed before, released after
        uint8_t scan;
        bool grey;
        uint16_t enhanced;  // INT 16h 10h
        uint16_t old;       // INT 16h 00h; 0 when 00h skips the key
    };
    // The old read turns the low byte E0h into 0, so 48E0h becomes 4800h, and gives the grey Enter
    // and slash the scan codes of their main keys. Words such as 8500h or A600h are skipped by it.
    const key_case key_table[] = {
        {"F11", {}, 0x57, false, 0x8500, 0},
        {"Shift F12", {0x2A}, 0x58, false, 0x8800, 0},
        {"F1", {}, 0x3B, false, 0x3B00, 0x3B00},
        {"Shift F1", {0x2A}, 0x3B, false, 0x5400, 0x5400},
        {"grey Up", {}, 0x48, true, 0x48E0, 0x4800},
        {"keypad Up", {}, 0x48, false, 0x4800, 0x4800},
        {"grey Ctrl Left", {0x1D}, 0x4B, true, 0x73E0, 0x7300},
        {"grey Alt Down", {0x38}, 0x50, true, 0xA000, 0},
        {"grey Enter", {}, 0x1C, true, 0xE00D, 0x1C0D},
        {"grey slash", {}, 0x35, true, 0xE02F, 0x352F},
        {"Alt Enter", {0x38}, 0x1C, false, 0xA600, 0},
        {"Esc", {}, 0x01, false, 0x011B, 0x011B},
    };
    for (const auto& k : key_table) {
        SCOPED_TRACE(k.name);
        // Reading removes the key, so each function gets a fresh machine and the same keystrokes.
        for (uint16_t function : std::initializer_list<uint16_t>{0x1000, 0x0000}) {
            pc().reset();
            for (uint8_t m : k.held) pc().press_scan(m);
            pc().tap_key(k.scan, k.grey);
            // A break code is the make code with bit 7 set: 2Ah becomes AAh.
            for (uint8_t m : k.held) pc().press_scan(uint8_t(m | 0x80));
            pc().type_char('a');  // so that a skipping read still returns
            uint16_t expected = function == 0x1000 ? k.enhanced : k.old;
            if (expected != 0) {
                // Adding 0100h turns a read into its status call: 10h becomes 11h, and 00h becomes
                // 01h.
                biosregs status = keyboard(uint16_t(function + 0x0100));
                EXPECT_FALSE(status.zero());
                EXPECT_EQ(status.ax, expected) << std::hex << "status " << function;
                EXPECT_EQ(keyboard(function).ax, expected) << std::hex << "read " << function;
            }
            // The 'a' must come next, which shows that the key took one entry, or that the old
            // read stepped over it.
            EXPECT_EQ(keyboard(function).ax, 0x1E61) << std::hex << "read " << function;
        }
    }
}

TEST_F(bios_keyboard, modifier_keys_change_the_key_word) {
    struct modified_case {
        const char* name;
        std::vector<uint8_t> held;
        uint8_t scan;
        uint16_t word;
    };
    // Ctrl reduces a letter to its control code, so 61h becomes 01h, and Alt leaves no character
    // at all. Alt with a digit and shifted function keys get codes of their own in the high byte,
    // such as 78h for Alt 1.
    const modified_case modified_table[] = {
        {"a", {}, 0x1E, 0x1E61},
        {"Shift a", {0x2A}, 0x1E, 0x1E41},
        {"right Shift a", {0x36}, 0x1E, 0x1E41},
        {"Ctrl a", {0x1D}, 0x1E, 0x1E01},
        {"Alt a", {0x38}, 0x1E, 0x1E00},
        {"Shift 1", {0x2A}, 0x02, 0x0221},
        {"Alt 1", {0x38}, 0x02, 0x7800},
        {"Ctrl Backspace", {0x1D}, 0x0E, 0x0E7F},
        {"Shift Tab", {0x2A}, 0x0F, 0x0F00},
        {"Ctrl F10", {0x1D}, 0x44, 0x6700},
        {"Alt F1", {0x38}, 0x3B, 0x6800},
        {"Ctrl Enter", {0x1D}, 0x1C, 0x1C0A},
        {"Shift keypad Home", {0x2A}, 0x47, 0x4737},
    };
    for (const auto& k : modified_table) {
        SCOPED_TRACE(k.name);
        pc().reset();
        for (uint8_t m : k.held) pc().press_scan(m);
        pc().tap_key(k.scan);
        for (uint8_t m : k.held) pc().press_scan(uint8_t(m | 0x80));
        // The modifiers are up again by now, so the word must have been fixed when the key went
        // down.
        EXPECT_EQ(keyboard(0x1000).ax, k.word) << std::hex;
        // The low four bits are right Shift, left Shift, Ctrl and Alt.
        EXPECT_EQ(peek8(bios_data::at(0x17)) & 0x0F, 0) << "modifiers released";
    }
}

TEST_F(bios_keyboard, lock_keys_toggle_and_turn_letters_and_keypad_round) {
    pc().tap_key(0x3A);  // Caps Lock
    pc().tap_key(0x45);  // Num Lock
    // 60h is Caps Lock (40h) plus Num Lock (20h).
    EXPECT_EQ(peek8(bios_data::at(0x17)), 0x60);
    pc().tap_key(0x1E);
    // Shift reverses both locks while held: the letter comes out small and the keypad key is Home
    // again. Once it is released, the same keypad key gives "7".
    pc().press_scan(0x2A);
    pc().tap_key(0x1E);
    pc().tap_key(0x47);
    pc().press_scan(0xAA);
    pc().tap_key(0x47);
    pc().tap_key(0x47, true);  // the grey Home ignores Num Lock
    EXPECT_EQ(keyboard(0x1000).ax, 0x1E41);
    EXPECT_EQ(keyboard(0x1000).ax, 0x1E61);
    EXPECT_EQ(keyboard(0x1000).ax, 0x4700);
    EXPECT_EQ(keyboard(0x1000).ax, 0x4737);
    EXPECT_EQ(keyboard(0x1000).ax, 0x47E0);

    // type_char allows for Caps Lock.
    pc().type_text("aB");
    EXPECT_EQ(keyboard(0x1000).ax, 0x1E61);
    EXPECT_EQ(keyboard(0x1000).ax, 0x3042);
}

TEST_F(bios_keyboard, shift_flags_follow_make_and_break) {
    struct flags_case {
        const char* name;
        std::vector<uint8_t> codes;
        uint8_t flags;     // 0040:0017, INT 16h 02h AL and 12h AL
        uint8_t held;      // 0040:0018, INT 16h 12h AH
        uint8_t extended;  // 0040:0096 without its enhanced-keyboard bit
    };
    // An E0h prefix picks the right-hand or grey key. In 1D, E0 1D, 9D the left Ctrl goes up while
    // the right one stays down, so the common Ctrl flag 04h remains, the left bit clears and the
    // right bit stays. A repeated make code must not toggle a lock again, because the key still
    // counts as held.
    const flags_case flags_table[] = {
        {"left Shift held", {0x2A}, 0x02, 0x00, 0x00},
        {"both Shifts, right released", {0x2A, 0x36, 0xB6}, 0x02, 0x00, 0x00},
        {"left Ctrl held", {0x1D}, 0x04, 0x01, 0x00},
        {"right Ctrl held", {0xE0, 0x1D}, 0x04, 0x00, 0x04},
        {"both Ctrls, left released", {0x1D, 0xE0, 0x1D, 0x9D}, 0x04, 0x00, 0x04},
        {"left Alt held", {0x38}, 0x08, 0x02, 0x00},
        {"right Alt released", {0xE0, 0x38, 0xE0, 0xB8}, 0x00, 0x00, 0x00},
        {"Caps Lock held", {0x3A}, 0x40, 0x40, 0x00},
        {"Caps Lock held with repeat", {0x3A, 0x3A, 0x3A}, 0x40, 0x40, 0x00},
        {"Scroll Lock tapped", {0x46, 0xC6}, 0x10, 0x00, 0x00},
        {"Num Lock twice", {0x45, 0xC5, 0x45, 0xC5}, 0x00, 0x00, 0x00},
        {"Insert tapped", {0x52, 0xD2}, 0x80, 0x00, 0x00},
        {"grey Insert held: toggled only when let go, as DOSBox does", {0xE0, 0x52}, 0x00, 0x80, 0x00},
        {"grey Insert tapped", {0xE0, 0x52, 0xE0, 0xD2}, 0x80, 0x00, 0x00},
        {"Insert held with repeat toggles once", {0x52, 0x52, 0x52, 0xD2}, 0x80, 0x00, 0x00},
        {"fake Shift around a grey key", {0xE0, 0x2A, 0xE0, 0x48}, 0x00, 0x00, 0x00},
        {"Ctrl Alt held", {0x1D, 0x38}, 0x0C, 0x03, 0x00},
    };
    for (const auto& f : flags_table) {
        SCOPED_TRACE(f.name);
        pc().reset();
        for (uint8_t c : f.codes) pc().press_scan(c);
        EXPECT_EQ(peek8(bios_data::at(0x17)), f.flags);
        EXPECT_EQ(peek8(bios_data::at(0x18)), f.held);
        // Bit 10h marks an enhanced keyboard and is masked out, as no keystroke here is about it.
        EXPECT_EQ(peek8(bios_data::at(0x96)) & ~0x10, f.extended);
        EXPECT_EQ(keyboard(0x0200).al, f.flags);
        biosregs extended = keyboard(0x1200);
        EXPECT_EQ(extended.al, f.flags);
        EXPECT_EQ(extended.ah, f.held);
    }
}

TEST_F(bios_keyboard, blocking_read_calls_the_idle_callback_until_a_key_comes) {
    int idle_calls = 0;
    pc().on_idle([&] {
        // The buffer stays empty for two idle calls and gets its key in the third, which must end
        // the wait.
        if (++idle_calls == 3) pc().type_char('q');
        EXPECT_TRUE(interrupts_enabled()) << "the BIOS waits with interrupts on";
    });
    EXPECT_EQ(keyboard(0x0000).ax, 0x1071);
    EXPECT_EQ(idle_calls, 3);
}

TEST_F(bios_keyboard, blocking_read_that_nobody_feeds_fails_instead_of_hanging) {
    // Without an idle callback nothing could supply a key, so the read throws.
    EXPECT_THROW(keyboard(0x1000), std::runtime_error);
    int idle_calls = 0;
    pc().on_idle([&] { ++idle_calls; });
    EXPECT_THROW(keyboard(0x0000), std::runtime_error);
    // With a callback that types nothing the simulator gives up after 1000 calls.
    EXPECT_EQ(idle_calls, 1000);
}

TEST_F(bios_keyboard, keys_wait_while_interrupts_are_disabled) {
    {
        interrupt_guard guard;
        pc().type_char('x');
        // The key is held back with its interrupt, so the buffer is still empty. It arrives once
        // the guard's scope ends and interrupts are on again.
        EXPECT_TRUE(keyboard(0x0100).zero());
    }
    EXPECT_EQ(keyboard(0x0000).ax, 0x2D78);
}

TEST_F(bios_keyboard, hooked_09h_reads_port_60h_and_chains_to_the_bios) {
    far_ptr bios = get_vector(0x09);
    std::vector<uint8_t> seen;
    set_vector(0x09, pc().install_code([&](biosregs& r) {
        // Reading the port does not use up the scan code: the BIOS handler called next still
        // translates the same byte.
        seen.push_back(inb(0x60));
        pc().call_far(bios, r);
    }));
    pc().tap_key(0x48, true);
    pc().type_char('A');
    // Each byte raises an interrupt of its own. The grey key sends E0h before both make and break,
    // and the capital is typed with Shift pressed before the letter and released after it.
    EXPECT_EQ(seen, (std::vector<uint8_t>{0xE0, 0x48, 0xE0, 0xC8, 0x2A, 0x1E, 0x9E, 0xAA}));
    EXPECT_EQ(keyboard(0x1000).ax, 0x48E0);
    EXPECT_EQ(keyboard(0x1000).ax, 0x1E41);
}

TEST_F(bios_keyboard, type_char_covers_the_printable_us_keys) {
    const std::string text =
        "`1234567890-=~!@#$%^&*()_+qwertyuiop[]\\QWERTYUIOP{}|asdfghjkl;'ASDFGHJKL:\"zxcvbnm,./ZXCVBNM<>? ";
    std::string read;
    for (char c : text) {
        pc().type_char(c);
        // Reading after each character keeps the text, far longer than fifteen keys, from
        // overflowing the buffer.
        read += char(keyboard(0x1000).al);
    }
    EXPECT_EQ(read, text);

    struct control_case {
        char c;
        uint16_t word;
    };
    const control_case control_table[] = {{'\r', 0x1C0D}, {'\t', 0x0F09}, {'\b', 0x0E08}, {'\x1B', 0x011B}};
    for (const auto& c : control_table) {
        pc().type_char(c.c);
        EXPECT_EQ(keyboard(0x1000).ax, c.word) << int(c.c);
    }
    // A character without a key in type_char is an error and is not dropped silently.
    EXPECT_THROW(pc().type_char('\x01'), std::runtime_error);
}

}  // namespace
