// Helpers for tests of the screen layer: a fresh simulated PC with the
// screen record read from it, a known background in every cell, and cell
// comparisons that name the cells that differ.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace screen_test {

// The attribute of the background, chosen to differ from everything the
// layer draws with, so that a stray or missing write shows.
constexpr uint8_t background_attribute = 0x02;
constexpr uint8_t drawing_attribute = 0x07;

// Resets the machine (80x25 colour, or the row count given through the
// BIOS data area; DOS over `dos_root` if given), the shared screen record
// and the entry field's mode, then fills every cell of the page with its
// background.
void reset_screen(uint8_t bios_last_row = 24, const std::filesystem::path& dos_root = {});

// A background that differs from cell to cell along a row and from row to
// row, so that a shifted copy or a scrolled row shows.
uint16_t background_cell(int column, int row);

uint16_t cell_at(int column, int row);
void put_cell_at(int column, int row, uint16_t cell);
std::vector<uint16_t> read_screen();
std::vector<uint16_t> background_screen();

// Writes `text` (one byte per cell, in order through video memory, so that
// it may run on into the next row) into `screen` from (column, row).
void put_text(std::vector<uint16_t>& screen, int column, int row, const std::string& text, uint8_t attribute);

// Success when the two screens are equal, else the first differing cells.
::testing::AssertionResult same_screen(const std::vector<uint16_t>& expected, const std::vector<uint16_t>& actual);

}  // namespace screen_test
