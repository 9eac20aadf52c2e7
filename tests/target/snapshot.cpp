// SNAPSHOT.EXE: a resident test program that copies the text screen when
// the tester presses Scroll Lock, so that a test reads what a program shows
// cell for cell instead of from a screenshot.
//   SNAPSHOT       stays resident and hooks INT 16h
// At the first key read or key check (INT 16h AH=00h, 01h, 10h, 11h) that
// finds the Scroll Lock key held (bit 4 of 0040:0018) after it was not, it
// writes SNAPnnn.BIN (000, 001, ...): the BIOS cursor position word of page
// 0, the BIOS cursor shape word, then the 80 x 25 cells of page 0 (4000
// bytes, from B000:0000 in mode 7, else B800:0000), then the count of key
// reads (AH=00h, 10h) passed on so far and the BIOS tick count at 0040:006C
// (a word and a double word), so that a test knows which keys the program
// had acted on and how much emulated time lies between two copies; and chains. No key is
// taken: a program that waits for keys calls INT 16h all the time, so the
// copy is taken where it waits. The held bit, not the
// lock's state, because a player restores the flag bytes of its records:
// that may clear the bit, never set it.
#include "platform/bios_data_area.h"
#include "platform/dos/entry.h"
#include "platform/image.h"
#include "platform/interrupts.h"
#include "platform/pc.h"
#include "tests/target/dos_io.h"

namespace {

using platform::biosregs;
using platform::far_ptr;
namespace bios_data = platform::bios_data;

constexpr platform::hook_id key_stub = platform::vector_stub(0);
constexpr uint8_t scroll_lock = 0x10;  // held in 0040:0018, the lock's state in 0040:0017
constexpr uint16_t screen_cells = 80 * 25;
// DOSBox's own DOS asks for keys from its callbacks in the BIOS segment.
constexpr uint16_t dosbox_callback_segment = 0xF000;

uint8_t was_held = 0;
uint16_t snapshots = 0;
uint16_t own_psp = 0;
uint16_t keys_read = 0;
// The cursor and shape words, the cells, the key reads and the two words of the tick count.
uint16_t cells[2 + screen_cells + 3];
bool copying = false;

uint16_t swap_psp(uint16_t psp) {
    biosregs r;
    platform::initregs(r);
    r.ah = 0x51;  // INT 21h AH=51h: current PSP
    platform::intcall(0x21, r, r);
    const uint16_t previous = r.bx;
    platform::initregs(r);
    r.ah = 0x50;  // INT 21h AH=50h: set the current PSP, so the file uses our handle table
    r.bx = psp;
    platform::intcall(0x21, r, r);
    return previous;
}

void write_snapshot() {
    const uint16_t video = platform::peek8(bios_data::video_mode) == 7 ? 0xB000 : 0xB800;
    cells[0] = platform::peek16(bios_data::cursor_position(0));
    cells[1] = platform::peek16(bios_data::cursor_shape);
    for (uint16_t i = 0; i < screen_cells; ++i) cells[2 + i] = platform::peek16({uint16_t(i * 2), video});
    cells[2 + screen_cells] = keys_read;
    const uint32_t ticks = target::bios_ticks();
    cells[3 + screen_cells] = uint16_t(ticks);
    cells[4 + screen_cells] = uint16_t(ticks >> 16);
    char name[] = "SNAP000.BIN";
    name[4] = char('0' + snapshots / 100 % 10);
    name[5] = char('0' + snapshots / 10 % 10);
    name[6] = char('0' + snapshots % 10);
    const uint16_t previous = swap_psp(own_psp);
    const int handle = target::create_file(name);
    if (handle >= 0) {
        target::write_file(handle, cells, sizeof cells);
        target::close_file(handle);
        ++snapshots;
    }
    swap_psp(previous);
}

// Only for key reads and checks: a shift-status call between them must not
// use a press up unseen.
void copy_if_pressed() {
    const uint8_t held = platform::peek8(bios_data::shift_flags_2) & scroll_lock;
    const bool pressed = held && !was_held;
    was_held = held;
    if (!pressed || copying) return;
    copying = true;
    // The press toggled the lock: put it back, or a program that shows or
    // records the keyboard flags would see every snapshot.
    platform::poke8(bios_data::shift_flags, uint8_t(platform::peek8(bios_data::shift_flags) ^ scroll_lock));
    write_snapshot();
    copying = false;
}

// The BIOS waits for a key inside its own handler, where no press would be
// seen until the next key came: a program's blocking read waits here instead,
// asking the BIOS whether a key is there, and is passed on once one is.
// Interrupts stay off in this code: the BIOS enables them inside its
// handler, where a nested entry of this stub cannot land on our frame.
void wait_for_a_key(uint8_t check_function) {
    for (;;) {
        copy_if_pressed();
        biosregs r;
        platform::initregs(r);
        r.ah = check_function;
        r.eflags |= platform::flag_zero;
        platform::call_previous(key_stub, r);
        if (!r.zero()) return;
    }
}

platform::hook_action on_key_service(platform::interrupt_frame& frame) {
    const uint8_t function = frame.regs.ah;
    if (function != 0x00 && function != 0x01 && function != 0x10 && function != 0x11)
        return platform::hook_action::chain;
    copy_if_pressed();
    // DOS's reads wait in the BIOS as they always did: a copy from inside
    // them would share DOS's buffers with the read.
    if ((function == 0x00 || function == 0x10) && frame.cs != dosbox_callback_segment)
        wait_for_a_key(uint8_t(function + 1));
    if (function == 0x00 || function == 0x10) ++keys_read;
    return platform::hook_action::chain;
}

}  // namespace

extern "C" int program_main() {
    own_psp = platform::psp_segment();
    was_held = platform::peek8(bios_data::shift_flags_2) & scroll_lock;
    target::install_hook(0x16, key_stub, on_key_service);
    biosregs r = platform::service_registers(0x4900);  // INT 21h AH=49h: free the environment block
    r.es = platform::environment_segment();
    platform::intcall(0x21, r, r);
    const uint16_t data_end = platform::read_image_layout().data_end;
    r = platform::service_registers(0x3100);  // INT 21h AH=31h: stay resident with DX paragraphs
    r.dx = uint16_t(platform::data_segment() - platform::psp_segment() + (data_end + 15) / 16);
    platform::intcall(0x21, r, r);
    return 1;
}
