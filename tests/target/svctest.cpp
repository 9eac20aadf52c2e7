// SVCTEST.EXE: runs the kernel's DOS and BIOS services for real and writes
// what they gave to SVCTEST.LOG, one "name value..." line per service. The
// drive must hold an empty folder WORK.
#include "files/dos_files.h"
#include "platform/dos/entry.h"
#include "platform/pc.h"
#include "tests/target/dos_io.h"
#include "vellimar/kernel/dos_services.h"
#include "vellimar/kernel/keyboard_services.h"
#include "vellimar/kernel/time_services.h"
#include "vellimar/kernel/video_init.h"
#include "vellimar/screen/screen.h"

namespace {

// From the root: the directory test changes the current directory.
constexpr const char* log_name = "C:\\SVCTEST.LOG";

void log(const target::line_buffer& line) { target::append_line(log_name, line.c_str()); }

// Compares exactly `length` characters and looks for no terminator, so it can check `word` in
// try_files, whose five bytes are filled by the read without a closing zero.
bool same_text(const char* a, const char* b, uint16_t length) {
    for (uint16_t i = 0; i < length; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// "files ok", or the first step that went wrong with dos_error.
void try_files() {
    target::line_buffer line;
    line.text("files ");
    // Completes the line begun with "files " and logs it, so a failed seek reads like "files seek
    // 0000". The code can be 0000, because some steps fail on a wrong count, position or text
    // while DOS reported no error.
    auto fail = [&](const char* step) { log(line.text(step).text(" ").hex(files::dos_error, 4)); };
    uint16_t handle = files::create_file("SVC.DAT", 0);
    if (files::dos_error) return fail("create");
    if (files::write_file(handle, "hello world", 11) != 11 || files::dos_error) return fail("write");
    // Offset 6 skips "hello " (six characters), so the five bytes read next must be "world".
    if (files::seek_file(handle, 6, 0, files::seek_from_start) != 6) return fail("seek");
    char word[5];
    if (files::read_file(handle, word, 5) != 5 || !same_text(word, "world", 5)) return fail("read");
    // Moving 0 bytes from the end answers the file's length, here the 11 bytes written.
    if (files::seek_file(handle, 0, 0, files::seek_from_end) != 11) return fail("seek-end");
    files::close_file(handle);
    if (files::dos_error) return fail("close");
    files::rename_file("SVC.DAT", "SVC2.DAT");
    if (files::dos_error) return fail("rename");
    // This open is meant to fail: error 2, file not found, shows that the old name is gone after
    // the rename.
    files::open_file("SVC.DAT");
    if (files::dos_error != 2) return fail("open-renamed");
    files::find_result found;
    files::find_first("SVC2.DAT", 0, &found);
    if (files::dos_error || found.size != 11) return fail("find");
    files::delete_file("SVC2.DAT");
    if (files::dos_error) return fail("delete");
    // Here success is the failure: dos_error 0 means the deleted file was still found.
    files::find_first("SVC2.DAT", 0, &found);
    if (files::dos_error == 0) return fail("deleted-found");
    log(line.text("ok"));
}

// The change of directory outlasts the call, so the order of calls in program_main matters: "WORK"
// is relative to the starting directory, and "\\" then goes back to the root.
void log_directory(const char* change_to) {
    files::change_directory(change_to);
    char buffer[kernel::current_directory_size];
    char* end = kernel::current_directory(0, buffer);
    log(target::line_buffer()
            .text("dir ")
            .text(buffer)
            .text(" ")
            .dec(uint32_t(end - buffer))
            .text(" ")
            .hex(files::dos_error, 4));
}

void try_keys() {
    uint16_t enhanced = kernel::detect_enhanced_keyboard();
    log(target::line_buffer().text("enhanced ").dec(enhanced != 0));
    // Scan code in the high byte, character in the low: a, b, c.
    const uint16_t keys[] = {0x1E61, 0x3062, 0x2E63};
    target::line_buffer line;
    line.text("keys");
    for (uint16_t key : keys) line.text(" ").hex(kernel::stuff_key(key) != 0, 1);
    // One read per key stored above. AH=00h waits when the buffer is empty, so the keys must be
    // stored first.
    for (int i = 0; i < 3; ++i) {
        platform::biosregs r;
        platform::initregs(r);
        r.ah = 0x00;  // INT 16h AH=00h: read key
        platform::intcall(0x16, r, r);
        line.text(" ").hex(r.ax, 4);
    }
    log(line);
}

void log_adapter() {
    kernel::initialize_video();
    const auto& d = screen::display_state;
    log(target::line_buffer()
            .text("adapter ")
            .dec(d.adapter_class)
            .text(" colour ")
            .dec(d.colour != 0)
            .text(" sync ")
            .dec(d.retrace_sync)
            .text(" segment ")
            .hex(d.video_segment, 4)
            .text(" port ")
            .hex(d.status_port, 4)
            .text(" mode ")
            .dec(d.video_mode)
            .text(" graphics ")
            .dec(kernel::graphics_mode_active()));
}

void log_timing() {
    kernel::calibrate_delay();
    log(target::line_buffer().text("loops ").dec(kernel::loops_per_ms));
    // Start on a tick edge so the count is not a tick short.
    uint32_t start = target::bios_ticks();
    while (target::bios_ticks() == start) {}
    start = target::bios_ticks();
    // The BIOS tick comes about 18.2 times a second, so an accurate 1000 ms shows as about 18
    // ticks.
    uint16_t left = kernel::delay_ms(1000);
    log(target::line_buffer().text("delay ").dec(target::bios_ticks() - start).text(" ").dec(left));
}

}  // namespace

extern "C" int program_main() {
    try_files();
    log_directory("WORK");
    log_directory("\\");
    log(target::line_buffer().text("drive ").ch(files::current_drive()));
    try_keys();
    log_adapter();
    log_timing();
    // The exit code is 0 even when a step failed; only the log tells.
    return 0;
}
