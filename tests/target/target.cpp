// TARGET.EXE: a deterministic program under test.
//   TARGET [B|P|E|L|M|C] [log file] [CHANGED|WIDE]
// B reads keys with INT 16h 00h, P polls 01h then reads 00h, E polls 11h
// then reads 10h, L reads whole lines from the console with INT 21h 3Fh.
// M reads keys as B does and shows on row 3, and logs as "M ssss pppp",
// its own PSP segment and the largest free memory block in paragraphs, as
// a program that shows where it runs would.
// C polls as P does and, while it waits, shows on row 10 among fixed text
// the DOS time and date and the BIOS tick count, as a program with a clock
// and a counter would.
// Every key (or line) read is echoed on screen and appended to the log
// (default TARGET.LOG) as "K kkkk T tttttttt" or "L text T tttttttt", with the
// BIOS tick count at which it was read. F2 (or the line PAL) changes palette
// register 1, F3 (MOVE) moves the cursor one row down, F4 (COLS) switches
// between 80 and 40 columns, F5 (LATE) shows "LATE" on row 8 only
// late_ticks after it was read, Esc (EXIT) ends with exit code 0. CHANGED
// puts a "*" in the first cell of the title bar, so that a recording made
// of the plain screen fails there; WIDE starts in 132 columns (the S3's text
// mode 55h).
#include "platform/bios_data_area.h"
#include "platform/dos/entry.h"
#include "platform/pc.h"
#include "tests/target/dos_io.h"

namespace {

using platform::biosregs;

constexpr uint8_t screen_attribute = 0x1F;
constexpr uint8_t title_attribute = 0x70;
constexpr uint16_t echo_row = 6;
// A screen that is right only this long after the key that asks for it.
constexpr uint32_t late_ticks = 9;
constexpr uint16_t late_row = 8;
constexpr uint16_t memory_row = 3;
constexpr uint16_t clock_row = 10;

enum class action { none, palette, move_cursor, columns, late, exit };

struct state {
    char mode = 'B';
    char log_name[80] = "TARGET.LOG";
    uint16_t columns = 80;
    uint16_t echo_column = 0;
    uint16_t cursor_row = echo_row;
    uint8_t palette_value = 1;
    bool changed = false;
    bool wide = false;
};

state s;

void bios_video(biosregs& r) { platform::intcall(0x10, r, r); }

void put_text(uint16_t col, uint16_t row, const char* text, uint8_t attribute) {
    for (; *text && col < s.columns; ++text, ++col)
        platform::poke16({uint16_t((row * s.columns + col) * 2), 0xB800}, uint16_t(uint8_t(*text) | (attribute << 8)));
}

void place_cursor(uint16_t col, uint16_t row) {
    biosregs r;
    platform::initregs(r);
    r.ah = 0x02;  // INT 10h AH=02h: set cursor position, page 0
    r.dh = uint8_t(row);
    r.dl = uint8_t(col);
    bios_video(r);
}

void draw_screen() {
    s.columns = platform::peek16(platform::bios_data::columns);
    for (uint16_t row = 0; row < 25; ++row)
        for (uint16_t col = 0; col < s.columns; ++col)
            platform::poke16({uint16_t((row * s.columns + col) * 2), 0xB800}, uint16_t(' ' | (screen_attribute << 8)));
    for (uint16_t col = 0; col < s.columns; ++col)
        platform::poke16({uint16_t(col * 2), 0xB800}, uint16_t(' ' | (title_attribute << 8)));
    char title[] = "TARGET mode ?";
    title[12] = s.mode;
    put_text(1, 0, title, title_attribute);
    if (s.changed) put_text(0, 0, "*", title_attribute);
    put_text(1, 2, "F2 palette  F3 cursor  F4 columns  Esc exit", screen_attribute);
    put_text(1, 4, "Keys read:", screen_attribute);
    s.echo_column = 0;
    s.cursor_row = echo_row;
    place_cursor(0, s.cursor_row);
}

void set_video_mode(uint8_t mode) {
    biosregs r;
    platform::initregs(r);
    r.ax = mode;  // INT 10h AH=00h: set mode (1: 40x25 colour, 3: 80x25 colour, 55h: 132x25 on an S3)
    bios_video(r);
}

action perform(action a) {
    biosregs r;
    switch (a) {
    case action::palette:
        s.palette_value = uint8_t((s.palette_value + 1) & 0x3F);
        platform::initregs(r);
        r.ax = 0x1000;  // INT 10h AX=1000h: set one palette register
        r.bl = 1;
        r.bh = s.palette_value;
        bios_video(r);
        break;
    case action::move_cursor:
        s.cursor_row = uint16_t(s.cursor_row + 1 < 25 ? s.cursor_row + 1 : echo_row);
        place_cursor(s.echo_column, s.cursor_row);
        break;
    case action::columns:
        set_video_mode(s.columns == 80 ? 1 : 3);
        draw_screen();
        break;
    case action::late: {
        const uint32_t start = target::bios_ticks();
        while (target::bios_ticks() - start < late_ticks) {}
        put_text(0, late_row, "LATE", screen_attribute);
        break;
    }
    default: break;
    }
    return a;
}

action key_action(uint16_t key) {
    switch (key >> 8) {
    case 0x3C: return action::palette;
    case 0x3D: return action::move_cursor;
    case 0x3E: return action::columns;
    case 0x3F: return action::late;
    case 0x01: return action::exit;
    default: return action::none;
    }
}

void echo_key(uint16_t key) {
    target::line_buffer shown;
    shown.text("Last key ").hex(key, 4);
    put_text(12, 4, shown.c_str(), screen_attribute);
    char c[2] = {char(key & 0xFF), 0};
    if (uint8_t(c[0]) < ' ' || uint8_t(c[0]) == 0xE0) c[0] = '.';
    put_text(s.echo_column, s.cursor_row, c, screen_attribute);
    s.echo_column = uint16_t(s.echo_column + 1 < s.columns ? s.echo_column + 1 : 0);
    place_cursor(s.echo_column, s.cursor_row);
}

struct memory_figures {
    uint16_t psp;
    uint16_t largest_free;  // paragraphs
};

memory_figures read_memory_figures() {
    biosregs r;
    platform::initregs(r);
    r.ah = 0x62;  // INT 21h AH=62h: the current PSP
    platform::intcall(0x21, r, r);
    memory_figures m{r.bx, 0};
    platform::initregs(r);
    r.ah = 0x48;  // INT 21h AH=48h with BX=FFFFh fails and answers the largest block
    r.bx = 0xFFFF;
    platform::intcall(0x21, r, r);
    m.largest_free = r.bx;
    return m;
}

void show_memory_figures() {
    const memory_figures m = read_memory_figures();
    target::line_buffer shown;
    shown.text("PSP ").hex(m.psp, 4).text(", largest free block ").hex(m.largest_free, 4).text(" paragraphs");
    put_text(1, memory_row, shown.c_str(), screen_attribute);
    target::line_buffer line;
    line.text("M ").hex(m.psp, 4).ch(' ').hex(m.largest_free, 4);
    target::append_line(s.log_name, line.c_str());
}

void append_digits(target::line_buffer& text, uint32_t value, int digits) {
    char shown[10];
    for (int i = digits - 1; i >= 0; --i, value /= 10) shown[i] = char('0' + value % 10);
    shown[digits] = 0;
    text.text(shown);
}

// "hh:mm:ss" or "mm-dd-yyyy".
void append_three(target::line_buffer& text, const uint32_t (&values)[3], const int (&digits)[3], char separator) {
    for (int i = 0; i < 3; ++i) {
        if (i) text.ch(separator);
        append_digits(text, values[i], digits[i]);
    }
}

void show_clock() {
    biosregs r;
    platform::initregs(r);
    r.ah = 0x2C;  // INT 21h AH=2Ch: time as CH hours, CL minutes, DH seconds
    platform::intcall(0x21, r, r);
    target::line_buffer shown;
    shown.text("Time ");
    append_three(shown, {r.ch, r.cl, r.dh}, {2, 2, 2}, ':');
    platform::initregs(r);
    r.ah = 0x2A;  // INT 21h AH=2Ah: date as CX year, DH month, DL day
    platform::intcall(0x21, r, r);
    shown.text("  Date ");
    append_three(shown, {r.dh, r.dl, r.cx}, {2, 2, 4}, '-');
    shown.text("  Ticks ");
    append_digits(shown, target::bios_ticks(), 7);
    shown.text("  fixed text");
    put_text(1, clock_row, shown.c_str(), screen_attribute);
}

uint16_t read_key() {
    biosregs r;
    const bool enhanced = s.mode == 'E';
    if (s.mode == 'P' || s.mode == 'C' || enhanced) {
        // INT 16h AH=01h/11h: poll until a key waits; ZF set means none.
        do {
            if (s.mode == 'C') show_clock();
            platform::initregs(r);
            r.ah = enhanced ? 0x11 : 0x01;
            platform::intcall(0x16, r, r);
        } while (r.zero());
    }
    platform::initregs(r);
    r.ah = enhanced ? 0x10 : 0x00;  // INT 16h AH=00h/10h: read a key
    platform::intcall(0x16, r, r);
    return r.ax;
}

int run_keys() {
    for (;;) {
        uint16_t key = read_key();
        uint32_t ticks = target::bios_ticks();
        target::line_buffer line;
        line.text("K ").hex(key, 4).text(" T ").hex(ticks, 8);
        target::append_line(s.log_name, line.c_str());
        echo_key(key);
        if (perform(key_action(key)) == action::exit) return 0;
    }
}

action line_action(const char* text) {
    return target::equal_ignoring_case(text, "EXIT")   ? action::exit
           : target::equal_ignoring_case(text, "PAL")  ? action::palette
           : target::equal_ignoring_case(text, "MOVE") ? action::move_cursor
           : target::equal_ignoring_case(text, "COLS") ? action::columns
           : target::equal_ignoring_case(text, "LATE") ? action::late
                                                       : action::none;
}

action handle_line(char* text, uint32_t ticks) {
    target::line_buffer line;
    line.text("L ").text(text).text(" T ").hex(ticks, 8);
    target::append_line(s.log_name, line.c_str());
    put_text(0, s.cursor_row, text, screen_attribute);
    s.cursor_row = uint16_t(s.cursor_row + 1 < 25 ? s.cursor_row + 1 : echo_row);
    place_cursor(0, s.cursor_row);
    return perform(line_action(text));
}

// From the console one read returns one line; from a redirected file it may
// return several, so the buffer is split at line ends (a line longer than
// the buffer counts as two). End of input exits.
int run_lines() {
    for (;;) {
        char text[130];
        int n = target::read_file(0, text, 128);  // INT 21h AH=3Fh from standard input
        uint32_t ticks = target::bios_ticks();
        if (n <= 0) return n < 0 ? 1 : 0;
        text[n] = 0;
        char* start = text;
        for (int i = 0; i <= n; ++i) {
            if (i < n && text[i] != '\r' && text[i] != '\n') continue;
            text[i] = 0;
            if (*start && handle_line(start, ticks) == action::exit) return 0;
            start = text + i + 1;
        }
    }
}

}  // namespace

extern "C" int program_main() {
    char tail[128];
    target::read_command_tail(tail, sizeof tail);
    const char* cursor = tail;
    char word[80];
    if (target::next_word(&cursor, word, sizeof word)) {
        char m = char(word[0] & ~0x20);
        if (word[1] || (m != 'B' && m != 'P' && m != 'E' && m != 'L' && m != 'M' && m != 'C')) {
            target::print("usage: TARGET [B|P|E|L|M|C] [log file] [CHANGED|WIDE]\r\n");
            return 2;
        }
        s.mode = m;
    }
    if (target::next_word(&cursor, word, sizeof word)) {
        for (unsigned i = 0; i < sizeof word; ++i) s.log_name[i] = word[i];
    }
    if (target::next_word(&cursor, word, sizeof word)) {
        s.changed = target::equal_ignoring_case(word, "CHANGED");
        s.wide = target::equal_ignoring_case(word, "WIDE");
    }
    set_video_mode(s.wide ? 0x55 : 3);
    draw_screen();
    if (s.mode == 'M') show_memory_figures();
    if (s.mode == 'C') show_clock();
    // A first line tells a test that the program is ready for keys.
    target::line_buffer ready;
    ready.text("S T ").hex(target::bios_ticks(), 8);
    target::append_line(s.log_name, ready.c_str());
    return s.mode == 'L' ? run_lines() : run_keys();
}
