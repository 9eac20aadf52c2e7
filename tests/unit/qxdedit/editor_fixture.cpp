// The editor fixture: machine and editor state reset, keys fed through the BIOS buffer, screen read back.
#include "tests/unit/qxdedit/editor_fixture.h"

#include <cstdlib>
#include <fstream>

#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "platform/sim/machine.h"
#include "qxdedit/data_entry.h"
#include "qxdedit/display_modes.h"
#include "qxdedit/editor.h"
#include "qxdedit/file_actions.h"
#include "qxdedit/menus.h"
#include "qxdedit/screen_io.h"
#include "qxdedit/work_area.h"

namespace qxdedit_test {

using platform::sim::pc;
namespace fs = std::filesystem;

namespace {

// Scan codes of a US keyboard for the characters the tests type.
uint8_t scan_of_char(char c) {
    // The two string tables run in parallel, so the strings of a pair must stay equally long: q
    // and Q share index 0 of their row and give 10h, e gives 10h + 2 = 12h.
    static const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./"};
    static const uint8_t starts[] = {0x02, 0x10, 0x1E, 0x2C};
    static const char* shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "ZXCVBNM<>?"};
    for (int r = 0; r < 4; ++r)
        for (int i = 0; rows[r][i]; ++i)
            if (rows[r][i] == c || shifted[r][i] == c) return uint8_t(starts[r] + i);
    if (c == ' ') return 0x39;
    if (c == '\\' || c == '|') return 0x2B;
    return 0;
}

}  // namespace

// The cast keeps a char above 7Fh from sign-extending over the scan code in the high byte. 'a'
// gives 1E61h; a character outside the tables gets scan code 0.
uint16_t key_of(char c) { return uint16_t(scan_of_char(c) << 8 | uint8_t(c)); }

void editor_fixture::SetUp() {
    char pattern[] = "/tmp/qxdedit_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    reset();
}

void editor_fixture::TearDown() {
    std::error_code error;
    // Tests may take permissions away. The root gets them back first, since the walk below has to
    // be able to read it.
    fs::permissions(root_, fs::perms::all, error);
    for (auto& entry : fs::recursive_directory_iterator(root_, error))
        fs::permissions(entry.path(), fs::perms::all, error);
    fs::remove_all(root_);
}

void reset_editor(const fs::path& root, std::deque<uint16_t>& keys) {
    pc().reset(root);
    using namespace qxdedit;
    clear_work_area();
    work_area.header = {};
    // The editor keeps its state in globals that outlive a test, so each is set back by hand; a
    // new one needs a line here or it leaks into the next test.
    open_script = {};
    auto_save = {};
    file_fields = {};
    data_window = {};
    view = {};
    entry = {};
    menu = {};
    keyboard = {};
    set_display(false);
    initialize();
    // Emptied last, so a test must queue its keys after a reset, not before.
    keys.clear();
    // Runs when the machine idles in a wait for a key and hands over at most one. The queue is
    // held by reference, so keys added later are seen, and it must live as long as the machine can
    // idle.
    pc().on_idle([&keys] {
        const auto key_waiting = [] {
            return platform::peek16(platform::bios_data::keyboard_head) !=
                   platform::peek16(platform::bios_data::keyboard_tail);
        };
        // Words with FEh or FFh in the high byte are instructions, not keys, and are worked off
        // before the next real key: FF08h stores 08h in the shift flags and uses up no wait.
        for (; !keys.empty() && keys.front() >> 8 >= 0xFE; keys.pop_front()) {
            if (keys.front() >> 8 == 0xFF) {
                platform::poke8(platform::bios_data::shift_flags, uint8_t(keys.front()));
                continue;
            }
            pc().press_scan(uint8_t(keys.front()));
            // A code that produced a key has ended this wait. The word is popped by hand because
            // the return skips the loop's own pop.
            if (key_waiting()) {
                keys.pop_front();
                return;
            }
        }
        // Without the throw the wait would never end. It unwinds through the editor to the test,
        // leaving screen and state as they stood.
        if (keys.empty()) throw keys_used_up{};
        platform::biosregs r;
        platform::initregs(r);
        r.ah = 0x05;  // INT 16h AH=05h: store a key word
        r.cx = keys.front();
        keys.pop_front();
        platform::intcall(0x16, r, r);
    });
}

bool run_editor_until_keys_end(const char* argument) {
    try {
        qxdedit::editor_main(argument);
        return true;
    } catch (const keys_used_up&) {
        return false;
    }
}

void editor_fixture::reset() { reset_editor(root_, keys_); }

void editor_fixture::keys(std::initializer_list<uint16_t> words) { keys_.insert(keys_.end(), words); }

void editor_fixture::type(const std::string& text) {
    for (char c : text) keys_.push_back(key_of(c));
}

bool editor_fixture::run_editor(const char* argument) { return run_editor_until_keys_end(argument); }

void editor_fixture::write_host(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(root_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

std::vector<uint8_t> editor_fixture::read_host(const std::string& name) {
    // A file that does not exist reads as an empty vector, not as an error.
    std::ifstream in(root_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

uint16_t editor_fixture::cell_at(int row, int column) {
    // A cell is a word with the character in the low byte and the attribute in the high one. Row
    // 4, column 29 lies at offset (320 + 29) * 2 = 698.
    return platform::peek16({uint16_t((row * 80 + column) * 2), qxdedit::display.segment});
}

std::vector<uint16_t> editor_fixture::screen() {
    std::vector<uint16_t> cells;
    for (int i = 0; i < 2000; ++i) cells.push_back(cell_at(i / 80, i % 80));
    return cells;
}

std::string editor_fixture::row_text(int row, int column, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += char(cell_at(row, column + i) & 0xFF);
    return text;
}

size_t editor_fixture::beeps() {
    size_t n = 0;
    // Counts over the whole console output, so a test that has already beeped must compare before
    // and after.
    for (char c : pc().console_output()) n += c == '\a';
    return n;
}

std::vector<uint8_t> script_bytes(const std::string& description, uint16_t revision,
                                  const std::vector<script::script_record>& records, bool with_end) {
    script::script_header header;
    script::init_header(header, description.c_str());
    script::set_header_revision(header, revision);
    std::vector<uint8_t> bytes(header.bytes, header.bytes + script::header_size);
    for (const auto& r : records) bytes.insert(bytes.end(), r.bytes, r.bytes + script::record_size);
    if (with_end) {
        const auto end = script::make_end_record(0);
        bytes.insert(bytes.end(), end.bytes, end.bytes + script::record_size);
    }
    return bytes;
}

// The character ends up in byte 3 of the record, which the tests read back as bytes[3].
script::script_record key(uint16_t word, uint8_t flags) { return script::make_key_record(flags, 0, word, 5); }

std::vector<script::script_record> typed(const std::string& text) {
    std::vector<script::script_record> records;
    for (char c : text) records.push_back(key(key_of(c)));
    return records;
}

std::string screen_snapshot() {
    // The segment comes from the BIOS video mode, 7 being monochrome, and not from the editor's
    // display settings, so a snapshot does not depend on the editor's state.
    const uint16_t segment = platform::peek8(platform::bios_data::video_mode) == 7 ? 0xB000 : 0xB800;
    std::string bytes;
    const auto put = [&bytes](uint16_t word) { bytes += {char(word & 0xFF), char(word >> 8)}; };
    put(platform::peek16(platform::bios_data::cursor_position(0)));
    put(platform::peek16(platform::bios_data::cursor_shape));
    for (uint16_t cell = 0; cell < 80 * 25; ++cell) put(platform::peek16({uint16_t(cell * 2), segment}));
    return bytes;
}

}  // namespace qxdedit_test
