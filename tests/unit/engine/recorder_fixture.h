// A recording started on the simulated PC as Record BEGIN starts it, keys
// for the popup's and the mask editor's reads, and the script read back.
#pragma once

#include <string>
#include <vector>

#include "files/dos_files.h"
#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "platform/sim/machine.h"
#include "script/records.h"
#include "tests/unit/engine/engine_fixture.h"
#include "text/strings.h"
#include "tools/qxdtool/commands.h"
#include "vellimar/engine/recorder.h"
#include "vellimar/engine/recording_popup.h"
#include "vellimar/engine/settings.h"
#include "vellimar/kernel/dos_services.h"
#include "vellimar/kernel/residency.h"
#include "vellimar/kernel/resident_header.h"
#include "vellimar/kernel/tasks.h"
#include "vellimar/screen/keyboard.h"

namespace engine_test {

// Key words as the BIOS gives them.
constexpr uint16_t key_esc = 0x011B;
constexpr uint16_t key_enter = 0x1C0D;
constexpr uint16_t key_up = 0x4800;
constexpr uint16_t key_down = 0x5000;
constexpr uint16_t key_grey_down = 0x50E0;
constexpr uint16_t key_left = 0x4B00;
constexpr uint16_t key_right = 0x4D00;
constexpr uint16_t key_home = 0x4700;
constexpr uint16_t key_end = 0x4F00;
constexpr uint16_t key_f1 = 0x3B00;
constexpr uint16_t key_space = 0x3920;
inline uint16_t letter(char c) { return uint16_t(uint8_t(c)); }

class recorder_fixture : public engine_fixture {
protected:
    void SetUp() override {
        engine_fixture::SetUp();
        engine::menu_mode = engine::operation_mode::record;
        set_ticks(1000);
        begin("REC.QXD");
    }

    // What RECTEST and the menus do: the script created with its header.
    void begin(const std::string& name) {
        text::copy_string(engine::file_name, name.c_str());
        const uint16_t handle = files::create_file(engine::file_name, 0);
        ASSERT_EQ(files::dos_error, 0);
        script::script_header header;
        script::init_header(header, "recorder test");
        files::write_file(handle, header.bytes, script::header_size);
        engine::begin_recording(handle);
    }

    // A new recording on a machine started afresh (no tones heard, the
    // files of earlier cases left on the disk).
    void begin_afresh(const std::string& name) {
        platform::sim::pc().reset(root_);
        set_ticks(1000);
        begin(name);
    }

    // The kernel as the start-up leaves it for a recording, before the
    // tasks are installed.
    static void start_kernel_for_recording() {
        kernel::write_resident_header();
        kernel::set_up_break_and_dos_busy();
        kernel::prepare_substitute_break_handlers();
        kernel::keep_resident(kernel::task_stack_pool(), kernel::task_pool_bytes, kernel::resident_part::recorder);
    }

    static void set_ticks(uint32_t ticks) { platform::poke32(platform::bios_data::tick_count, ticks); }
    static void wait_ticks(uint32_t ticks) { set_ticks(platform::peek32(platform::bios_data::tick_count) + ticks); }

    // The key task's work for a key the program reads `gap` ticks after
    // the last event.
    void key_after(uint32_t gap, uint16_t key_word) {
        wait_ticks(gap);
        engine::record_key(key_word);
    }

    // Runs the popup with `keys` waiting for its reads, as the hot key opens it.
    void popup(const std::vector<uint16_t>& keys) {
        for (uint16_t key : keys) type_key(key);
        engine::special_action_popup();
    }

    // The records of the script as written so far, the header skipped.
    std::vector<script::script_record> records(const std::string& name = "REC.QXD") const {
        const std::string bytes = read_host(name);
        std::vector<script::script_record> out;
        for (size_t at = script::header_size; at + script::record_size <= bytes.size(); at += script::record_size) {
            script::script_record r;
            std::copy(bytes.begin() + long(at), bytes.begin() + long(at + script::record_size), r.bytes);
            out.push_back(r);
        }
        return out;
    }

    std::string kinds(const std::vector<script::script_record>& list) const {
        std::string out;
        for (const auto& r : list) out += char(r.bytes[0]);
        return out;
    }

    // qxdtool's problems with the script and its screen file as they are on
    // disk.
    std::vector<qxdtool::problem> check() const {
        const std::string script = read_host("REC.QXD");
        const std::string screen = host_exists("REC.SCN") ? read_host("REC.SCN") : "";
        const qxdtool::bytes script_bytes(script.begin(), script.end());
        const qxdtool::bytes screen_bytes(screen.begin(), screen.end());
        return qxdtool::check_files("REC.QXD", script_bytes, "REC.scn",
                                    host_exists("REC.SCN") ? &screen_bytes : nullptr);
    }

    // The tones sounded, by frequency.
    static std::vector<uint32_t> tones_heard() {
        std::vector<uint32_t> out;
        for (const auto& t : platform::sim::pc().tones())
            if (t.on) out.push_back(t.frequency_hz);
        return out;
    }
    static bool error_tune_heard() {
        const std::vector<uint32_t> heard = tones_heard();
        return heard.size() >= 5 && heard[0] > 995 && heard[0] < 1005 && heard[2] > 1995 && heard[2] < 2005;
    }
};

}  // namespace engine_test
