// The menus on the simulated PC: a desktop screen as the main routine leaves
// it, a DOS folder of the test's own, keys handed out from a script, and
// the expected screen built cell by cell from the boxes' geometry.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace frontend_test {

// Thrown by the scripted key service when the script has no key left: the
// menus stop where they are, and the test looks at the screen and state.
struct keys_ran_out {};

struct scripted_key {
    constexpr scripted_key(uint16_t key_word, uint16_t shift_flags = 0) : key(key_word), shifts(shift_flags) {}
    uint16_t key;
    uint16_t shifts;  // the BIOS flag bytes 0040:0017 (low) and 0040:0018 (high) while it is read
};

class frontend_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A fresh machine and folder, for the next case of a table.
    void restart() {
        TearDown();
        SetUp();
    }

    // Keys the menus read next, in order.
    void keys(std::initializer_list<scripted_key> next);
    void keys(const std::vector<scripted_key>& next);
    void type(const std::string& text);
    // Runs `body` until the key script runs out; false if it returned first.
    template <typename Body>
    bool run_until_keys_run_out(Body body) {
        try {
            body();
        } catch (const keys_ran_out&) {
            return true;
        }
        return false;
    }
    size_t keys_left() const;
    // Error beeps heard since SetUp (five tones each).
    int beeps() const;

    void write_file(const std::string& name, const std::string& bytes);
    std::string read_file(const std::string& name) const;
    bool file_exists(const std::string& name) const;

    std::filesystem::path root_;
};

// Code page 437 bytes of a text written in UTF-8 with box-drawing glyphs.
std::string cp437(const std::string& utf8);

// The screen the menus are expected to show: desktop spaces, with boxes,
// texts and highlights put on it as the geometry says.
class expected_screen {
public:
    expected_screen();  // every cell a desktop space
    // `text` in `attribute`; "`N" switches to entry N of the colour table.
    void put(int column, int row, const std::string& text, uint8_t attribute);
    void put_marked(int column, int row, const std::string& text);
    // A house-style box: frame `width`, title with `left` frame cells before
    // it (or centred when left is -1), inner lines padded with blanks.
    void box(int column, int row, int width, const std::vector<std::string>& lines, const std::string& title = "",
             int left = -1);
    void highlight(int column, int row, int width);
    void fill(int column, int row, int width, int height, uint16_t cell);
    const std::vector<uint16_t>& cells() const { return cells_; }
    uint16_t& at(int column, int row) { return cells_.at(size_t(row) * 80 + size_t(column)); }

private:
    std::vector<uint16_t> cells_;
};

// The screen as it is, compared cell by cell.
::testing::AssertionResult screen_is(const expected_screen& expected);

// The cells of one row, as text, from column `from` for `count` cells.
std::string row_text(int row, int from = 0, int count = 80);
uint8_t attribute_at(int column, int row);
// Whether the highlight bar is on over the row's cells (whose first and
// last cells are blanks in `base_attribute`).
bool is_highlighted(int column, int row, int width, uint8_t base_attribute);

}  // namespace frontend_test
