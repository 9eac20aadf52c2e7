// The engine test fixture on the simulated PC.
#include "tests/unit/engine/engine_fixture.h"

#include <cstdlib>
#include <fstream>

#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "platform/ports.h"
#include "platform/sim/machine.h"
#include "script/captures.h"
#include "script/script_file.h"
#include "text/strings.h"
#include "vellimar/engine/capture_room.h"
#include "vellimar/engine/comparison.h"
#include "vellimar/engine/debug_windows.h"
#include "vellimar/engine/playback_log.h"
#include "vellimar/engine/player.h"
#include "vellimar/engine/settings.h"
#include "vellimar/kernel/hooks.h"
#include "vellimar/kernel/resident_header.h"
#include "vellimar/kernel/tasks.h"
#include "vellimar/kernel/timed_event.h"
#include "vellimar/screen/screen.h"

namespace engine_test {

namespace fs = std::filesystem;
using platform::sim::pc;

namespace {

constexpr uint16_t columns = 80;

// Every cell differs from its neighbours, in character and attribute, and
// every background colour but 7 is used.
uint16_t pattern_cell(int column, int row) {
    // (0,0) gives 0x0F41, a white 'A' on black, and (1,0) gives 0x1F44. The background stops at 6,
    // so an attribute of 0x70 on the screen cannot come from this pattern.
    return uint16_t((((column + row) % 7) << 12 | 0x0F00) | (0x41 + (column * 3 + row) % 26));
}

void append(std::string& bytes, const uint8_t* data, size_t size) {
    bytes.append(reinterpret_cast<const char*>(data), size);
}

}  // namespace

// A cell is two bytes, character low and attribute high, so (25,9) lies at offset (9 * 80 + 25) *
// 2 = 1490. The row width stays 80 in every mode; on a 40-column screen callers pass a linear
// index split by 80.
uint16_t live_cell(int column, int row) {
    return platform::peek16({uint16_t((row * columns + column) * 2), platform::sim::colour_video_segment});
}

void put_live_cell(int column, int row, uint16_t cell) {
    platform::poke16({uint16_t((row * columns + column) * 2), platform::sim::colour_video_segment}, cell);
}

// The BIOS keeps the cursor as row in the high byte and column in the low byte: 0x0105 is row 1,
// column 5. Size and cursor are read at the call, so set the mode and move the cursor first.
script::script_record matching_screen_record(uint16_t delay) {
    const uint16_t cursor = platform::peek16(platform::bios_data::cursor_position(0));
    return script::make_screen_record(uint8_t(platform::peek16(platform::bios_data::columns)),
                                      platform::peek16(platform::bios_data::page_length), uint8_t(cursor),
                                      uint8_t(cursor >> 8), delay);
}

// CH takes the scan code and CL the character, the same layout as the key word. The full-buffer
// result in AL is not looked at, so a key beyond the 15 that fit is lost without a failure.
void type_key(uint16_t key_word) {
    platform::biosregs r;
    platform::initregs(r);
    r.ah = 0x05;  // INT 16h AH=05h: store a key
    r.cx = key_word;
    platform::intcall(0x16, r, r);
}

// Engine, kernel and screen state live in globals that outlast a test, so each one a test may
// change is put back here. The machine is reset first, because the video state and the pattern are
// read from and written to its memory.
void engine_fixture::SetUp() {
    char pattern[] = "/tmp/engine_XXXXXX";
    // mkdtemp writes the final name over the X's, so the pattern has to be a writable array.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    pc().reset(root_);
    screen::display_info& d = screen::display_state;
    d = {};
    d.video_segment = platform::sim::colour_video_segment;
    d.status_port = platform::ports::colour_status;
    d.attribute = 0x07;
    d.adapter_class = 5;
    d.normal_cursor = 0x0607;
    d.colour = 1;
    d.cursor_save_depth = -1;
    // A test that changes the video mode afterwards may have to call this again, as the 40-column
    // mask editor test does.
    screen::read_video_state();
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < columns; ++column) put_live_cell(column, row, pattern_cell(column, row));

    kernel::reset_hooks();
    kernel::reset_tasks();
    kernel::reset_timed_event();
    kernel::write_kernel_requests(0);
    engine::reset_player();
    engine::reset_captures();
    // Room for every width and the whole mask, as a recording has; a start
    // sizes it by its scripts.
    engine::size_capture_room(engine::compared_columns_max, true, 0);
    engine::reset_playback_log();
    engine::screen_number = engine::palette_number = 0;
    engine::cursor_position = 0;
    engine::finished = engine::unload_armed = false;
    engine::menu_mode = engine::operation_mode::playback;
    engine::batch_mode = 0;
    engine::debug_kind = engine::debug_mode::run_until_error;
    engine::playback_speed = engine::speed::same;
    engine::attribute_checking = true;
    engine::need_block = true;
    engine::debug_flash = false;
    // What a debug start fills; the tests that set debug_flash need it.
    engine::use_debug_display();
    text::copy_string(engine::noted_directory, "C:");
}

void engine_fixture::TearDown() { fs::remove_all(root_); }

// Replaces an existing file. The temporary stream closes at the end of the statement, so the bytes
// are on disk when the call returns.
void engine_fixture::write_host(const std::string& name, const std::string& bytes) {
    std::ofstream(root_ / name, std::ios::binary) << bytes;
}

// A stream that failed to open yields no characters; use host_exists to tell a missing file from
// an empty one.
std::string engine_fixture::read_host(const std::string& name) const {
    std::ifstream in(root_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool engine_fixture::host_exists(const std::string& name) const { return fs::exists(root_ / name); }

// The file is the header followed by the records back to back. No end record is added, so a test
// that needs one puts it in the list.
void engine_fixture::write_script(const std::string& name, const std::vector<script::script_record>& records,
                                  uint16_t revision) {
    script::script_header header;
    script::init_header(header, "engine test");
    script::set_header_revision(header, revision);
    std::string bytes;
    append(bytes, header.bytes, sizeof header.bytes);
    for (const script::script_record& r : records) append(bytes, r.bytes, sizeof r.bytes);
    write_host(name, bytes);
}

void engine_fixture::write_screen_file(const std::string& name, const std::vector<capture>& captures) {
    // Static to keep 64 KB off the stack. Bytes left from an earlier call do no harm, as only
    // memory.size bytes are written out.
    static uint8_t buffer[64 * 1024];
    script::memory_sink memory{buffer, sizeof buffer, 0};
    const script::byte_sink sink = script::make_byte_sink(memory);
    static script::cell_packer packer;
    for (const capture& c : captures) {
        if (c.palette) {
            script::palette_capture p;
            std::copy(std::begin(c.registers), std::end(c.registers), p.registers);
            // A failed ASSERT returns from this function before write_host, so no partial screen
            // file appears.
            ASSERT_TRUE(script::write_palette_capture(sink, p));
        } else {
            // The width follows from the cell count over 25 rows: 2000 cells make 80 columns, 1000
            // make 40.
            ASSERT_TRUE(
                script::write_screen_capture(packer, sink, c.mask, c.cells.data(), uint16_t(c.cells.size() / 25)));
        }
    }
    write_host(name, std::string(reinterpret_cast<const char*>(buffer), memory.size));
}

capture engine_fixture::live_screen_capture() const {
    capture c;
    script::fill_mask(c.mask, true);
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < columns; ++column) c.cells.push_back(live_cell(column, row));
    return c;
}

capture engine_fixture::live_palette_capture() const {
    capture c;
    c.palette = true;
    platform::biosregs r;
    platform::initregs(r);
    // The BIOS call stores its 17 bytes, 16 palette registers and the overscan colour, straight
    // into the capture through ES:DX.
    const platform::far_ptr buffer = platform::to_far(c.registers);
    r.ax = 0x1009;
    r.es = buffer.seg;
    r.dx = buffer.off;
    platform::intcall(0x10, r, r);
    return c;
}

// batch_mode is written on every start, so a single script started after a list does not inherit
// the list's setting.
void engine_fixture::start(const std::string& name, bool batch) {
    engine::batch_mode = batch ? 1 : 0;
    text::copy_string(engine::file_name, name.c_str());
    engine::start_playback();
}

// The event is cleared first, so the target returned, and what event_armed says afterwards, come
// from this activation and not from an earlier one.
uint32_t engine_fixture::activate() {
    kernel::reset_timed_event();
    engine::player_activation(0);
    return kernel::read_event_state().event_target;
}

bool engine_fixture::event_armed() const { return kernel::read_event_state().event_armed != 0; }

// AH=00h waits until a key is there, so check key_waiting first, as play_to_end does. A watcher
// installed by watch_key_reads sees this read as well.
uint16_t engine_fixture::take_key() {
    platform::biosregs r;
    platform::initregs(r);
    r.ah = 0x00;  // INT 16h AH=00h: read key
    platform::intcall(0x16, r, r);
    return r.ax;
}

// The buffer is empty when head and tail are equal. Reading the pointers takes no key and runs no
// watcher.
bool engine_fixture::key_waiting() const {
    return platform::peek16(platform::bios_data::keyboard_head) != platform::peek16(platform::bios_data::keyboard_tail);
}

void engine_fixture::watch_key_reads(const std::function<void()>& watcher) {
    const platform::far_ptr bios = platform::get_vector(0x16);
    // Both captures are copies because the handler outlives this call; whatever the watcher itself
    // refers to must live until the vector is set back. A second watcher chains to the first, and
    // both then run.
    platform::set_vector(0x16, pc().install_code([watcher, bios](platform::biosregs& r) {
        // Storing a key with AH=05h does not count as a read, so a watcher may call type_key
        // without being called again; the mask editor tests supply their next key this way.
        if (r.ah == 0x00 || r.ah == 0x10) watcher();
        pc().call_far(bios, r);
    }));
}

// Reaching the limit is no failure here: the keys gathered so far are returned, and the caller has
// to check that the script ended.
std::vector<uint16_t> engine_fixture::play_to_end(int limit) {
    std::vector<uint16_t> keys;
    for (int i = 0; i < limit; ++i) {
        activate();
        while (key_waiting()) keys.push_back(take_key());
        // Tested after the keys are taken, so those fed by the last activation are still returned.
        if (!event_armed()) break;
    }
    return keys;
}

}  // namespace engine_test
