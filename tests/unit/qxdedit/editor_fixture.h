// The editor on a fresh simulated PC over a temporary folder: its state reset, keys typed when it waits, the screen
// read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "script/records.h"

namespace qxdedit_test {

// Thrown when the editor waits for a key and none is left, so that a test
// can look at the screen as it stands then.
struct keys_used_up {};

// Key words for the tests.
constexpr uint16_t enter = 0x1C0D, escape = 0x011B, backspace = 0x0E08, tab = 0x0F09;
constexpr uint16_t up = 0x4800, down = 0x5000, left = 0x4B00, right = 0x4D00;
constexpr uint16_t home = 0x4700, end_key = 0x4F00, pg_up = 0x4900, pg_down = 0x5100;
constexpr uint16_t up_grey = 0x48E0, f1 = 0x3B00;
// The key word of a character as a US keyboard gives it.
uint16_t key_of(char c);
// Not a key: in a key list, sets the BIOS shift flags (0040:0017) for the
// keys after it. No key has scan code FFh.
constexpr uint16_t shift_flags(uint8_t flags) { return uint16_t(0xFF00 | flags); }
// Not a key: a make or break code through the keyboard interrupt; a code
// that puts a key into the buffer ends that wait of the editor, so the
// codes after it come at the next one. No key has scan code FEh.
constexpr uint16_t raw_scan(uint8_t code) { return uint16_t(0xFE00 | code); }

class editor_fixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Reset everything: machine, editor state, screen in colour mode 3.
    void reset();

    // Keys handed out one per wait of the editor.
    void keys(std::initializer_list<uint16_t> words);
    void keys(const std::vector<uint16_t>& words) { keys_.insert(keys_.end(), words.begin(), words.end()); }
    void type(const std::string& text);
    size_t keys_left() const { return keys_.size(); }
    // Runs the editor until it ends or the keys are used up; true when it ended.
    bool run_editor(const char* argument = "");

    std::filesystem::path root() const { return root_; }
    void write_host(const std::string& name, const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> read_host(const std::string& name);

    // The screen: text of a row (cells from `column`, `count` of them) and cells.
    std::string row_text(int row, int column = 0, int count = 80);
    uint16_t cell_at(int row, int column);
    uint8_t attribute_at(int row, int column) { return uint8_t(cell_at(row, column) >> 8); }
    // All 2000 cells, row by row.
    std::vector<uint16_t> screen();
    // How many BELs the editor wrote.
    size_t beeps();

    std::filesystem::path root_;
    std::deque<uint16_t> keys_;
};

// A script file: the header with description and revision, then records.
std::vector<uint8_t> script_bytes(const std::string& description, uint16_t revision,
                                  const std::vector<script::script_record>& records, bool with_end = true);
script::script_record key(uint16_t word, uint8_t flags = 0);
std::vector<script::script_record> typed(const std::string& text);

// A fresh machine over `root` and the editor's state as at program start;
// the editor's waits for a key take them from `keys` (with shift_flags
// words applied on the way).
void reset_editor(const std::filesystem::path& root, std::deque<uint16_t>& keys);
// Runs the editor; true when it ended, false when the keys were used up.
bool run_editor_until_keys_end(const char* argument);

// The screen as SNAPSHOT.EXE writes it: the cursor word, the cursor shape
// word and the 80 x 25 cells, little-endian.
std::string screen_snapshot();

}  // namespace qxdedit_test
