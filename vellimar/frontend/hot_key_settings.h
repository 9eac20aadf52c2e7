// The recording hot key: its text in hotkey.dat, the word the resident key
// watcher compares (modifiers high, scan code low) and its name for display.
#pragma once

#include <stdint.h>

namespace frontend {

// Ctrl, left Shift and T.
constexpr uint16_t default_hot_key = 0x0614;
constexpr char default_hot_key_text[] = "CS-T";
constexpr char hot_key_file[] = "hotkey.dat";
// The file holds at most this many bytes of text, without a line end.
constexpr uint16_t hot_key_text_limit = 16;
constexpr uint16_t hot_key_name_size = 48;

extern uint16_t hot_key;
extern char hot_key_name[hot_key_name_size];

// Reads hotkey.dat from the current directory (the default text when there
// is none) and makes it the hot key.
void load_hot_key();

// The hot key the text names, with its name in hot_key_name; an invalid
// text resets the file to the default and gives the default.
uint16_t parse_hot_key(const char* text);

// The default again, with an error beep, written to hotkey.dat.
void reset_hot_key();

// The text for a key read with `shifts` held (the BIOS flag bytes, 0040:0017
// low and 0040:0018 high); false when no hot key can be made of them.
constexpr uint16_t hot_key_text_size = 8;
bool hot_key_text_for(uint16_t key, uint16_t shifts, char (&text)[hot_key_text_size]);

// Shows the hot key and makes the next key pressed (with the modifiers held
// then) the new one; Esc or Enter keeps it.
void set_hot_key_dialog();

}  // namespace frontend
