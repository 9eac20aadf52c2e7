// The key words the menus and dialogs answer, as the BIOS keyboard service
// gives them: scan code high, character low (E0 for the separate cursor
// keys of an enhanced keyboard, which are listed beside the plain forms).
#pragma once

#include <stdint.h>

namespace frontend {

constexpr uint16_t key_esc = 0x011B;
constexpr uint16_t key_enter = 0x1C0D;
constexpr uint16_t key_tab = 0x0F09;
constexpr uint16_t key_f1 = 0x3B00;
constexpr uint16_t key_f2 = 0x3C00;
constexpr uint16_t key_f3 = 0x3D00;
constexpr uint16_t key_f10 = 0x4400;
constexpr uint16_t key_up = 0x4800;
constexpr uint16_t key_up_e0 = 0x48E0;
constexpr uint16_t key_down = 0x5000;
constexpr uint16_t key_down_e0 = 0x50E0;
constexpr uint16_t key_left = 0x4B00;
constexpr uint16_t key_left_e0 = 0x4BE0;
constexpr uint16_t key_right = 0x4D00;
constexpr uint16_t key_right_e0 = 0x4DE0;
constexpr uint16_t key_insert = 0x5200;
constexpr uint16_t key_insert_e0 = 0x52E0;
constexpr uint16_t key_delete = 0x5300;
constexpr uint16_t key_delete_e0 = 0x53E0;

// The caps of the main block in scan code order from 01h: a character's
// 1-based position in it is the scan code of its key.
constexpr char key_cap_string[] = " 1234567890-=  QWERTYUIOP[]  ASDFGHJKL;'  \\ZXCVBNM,./";

// The key word of a letter or digit typed without Alt or Ctrl.
constexpr uint16_t character_key(char c) {
    const char cap = c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c;
    uint16_t scan = 0;
    for (uint16_t i = 0; key_cap_string[i]; ++i)
        if (key_cap_string[i] == cap) {
            scan = uint16_t(i + 1);
            break;
        }
    return uint16_t(scan << 8 | uint8_t(c));
}
static_assert(character_key('t') == 0x1474 && character_key('S') == 0x1F53 && character_key('l') == 0x266C);

// The same key with the character byte of a plain cursor key.
constexpr uint16_t without_e0(uint16_t key) { return uint8_t(key) == 0xE0 ? uint16_t(key & 0xFF00) : key; }

}  // namespace frontend
