// A simulated PC with DOS over a fresh host folder, a known screen, and the
// engine's settings as a playback start leaves them; helpers that author
// scripts, screen files and batch lists and read the log back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "script/blockout_mask.h"
#include "script/records.h"

namespace engine_test {

// One capture of a screen file: a mask and 25 x columns cells, or a palette.
struct capture {
    bool palette = false;
    script::blockout_mask mask{};
    std::vector<uint16_t> cells;
    uint8_t registers[17] = {};
};

class engine_fixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path root_;

    void write_host(const std::string& name, const std::string& bytes);
    // Empty when the file does not exist.
    std::string read_host(const std::string& name) const;
    bool host_exists(const std::string& name) const;

    void write_script(const std::string& name, const std::vector<script::script_record>& records,
                      uint16_t revision = 1);
    void write_screen_file(const std::string& name, const std::vector<capture>& captures);

    // The live screen of the simulated PC as a capture with every cell
    // compared, and its palette as a palette capture.
    capture live_screen_capture() const;
    capture live_palette_capture() const;

    // Sets file_name and runs the start action for one script (or a list).
    void start(const std::string& name, bool batch = false);
    // One timer activation, as the timer task runs it; the delay then
    // scheduled (unscaled by the test, scaled by the player).
    uint32_t activate();
    bool event_armed() const;
    // Takes a key the player fed, as the program under test would.
    uint16_t take_key();
    bool key_waiting() const;
    // Calls `watcher` at every key read through INT 16h (00h or 10h), before
    // the BIOS hands the key over: what a window shows while it waits.
    void watch_key_reads(const std::function<void()>& watcher);

    // Activations until the script has ended (finished set), at most
    // `limit`; keys fed meanwhile are taken at once.
    std::vector<uint16_t> play_to_end(int limit = 1000);
};

// The live cell at (column, row) of page 0.
uint16_t live_cell(int column, int row);
void put_live_cell(int column, int row, uint16_t cell);
// A screen record that matches the simulated 80 x 25 screen and the cursor.
script::script_record matching_screen_record(uint16_t delay = 5);
// Puts a key word into the BIOS buffer, as if typed.
void type_key(uint16_t key_word);

}  // namespace engine_test
