// The key name table and the key-cap layout that gives characters their scan codes.
#include "tools/qxdtool/key_names.h"

#include <cctype>
#include <cstdio>

namespace qxdtool {

namespace {

struct named_key {
    const char* name;
    uint16_t word;
};

// Extended keys carry character 0; the separate cursor block of enhanced
// keyboards carries 0xE0 and is listed as the "Grey" form.
const named_key named_key_table[] = {
    {"Esc", 0x011B},      {"Backspace", 0x0E08}, {"Tab", 0x0F09},      {"ShiftTab", 0x0F00},
    {"Enter", 0x1C0D},    {"CtrlEnter", 0x1C0A}, {"PadEnter", 0xE00D}, {"Space", 0x3920},
    {"F1", 0x3B00},       {"F2", 0x3C00},        {"F3", 0x3D00},       {"F4", 0x3E00},
    {"F5", 0x3F00},       {"F6", 0x4000},        {"F7", 0x4100},       {"F8", 0x4200},
    {"F9", 0x4300},       {"F10", 0x4400},       {"F11", 0x8500},      {"F12", 0x8600},
    {"Home", 0x4700},     {"Up", 0x4800},        {"PgUp", 0x4900},     {"Left", 0x4B00},
    {"Right", 0x4D00},    {"End", 0x4F00},       {"Down", 0x5000},     {"PgDn", 0x5100},
    {"Ins", 0x5200},      {"Del", 0x5300},       {"GreyHome", 0x47E0}, {"GreyUp", 0x48E0},
    {"GreyPgUp", 0x49E0}, {"GreyLeft", 0x4BE0},  {"GreyRight", 0x4DE0}, {"GreyEnd", 0x4FE0},
    {"GreyDown", 0x50E0}, {"GreyPgDn", 0x51E0},  {"GreyIns", 0x52E0},  {"GreyDel", 0x53E0},
};

// Position from 1 is the scan code of the unshifted key cap.
const char key_caps[] = " 1234567890-=  QWERTYUIOP[]  ASDFGHJKL;'` \\ZXCVBNM,./";
// The shifted character on the same cap, blank where there is none.
const char shifted_caps[] = " !@#$%^&*()_+  QWERTYUIOP{}  ASDFGHJKL:\"~ |ZXCVBNM<>?";

uint8_t scan_of_char(char c) {
    if (c == ' ') return 0x39;
    char upper = char(std::toupper(static_cast<unsigned char>(c)));
    for (int i = 0; key_caps[i] != 0; ++i)
        if (key_caps[i] != ' ' && (key_caps[i] == upper || shifted_caps[i] == c)) return uint8_t(i + 1);
    return 0;
}

char cap_of_scan(uint8_t scan) {
    if (scan == 0 || scan > sizeof key_caps - 1) return 0;
    char c = key_caps[scan - 1];
    return c == ' ' ? 0 : c;
}

bool equal_ignoring_case(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != 0; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && b[i] == 0;
}

}  // namespace

std::string name_key(uint16_t key_word) {
    for (const auto& k : named_key_table)
        if (k.word == key_word) return k.name;
    uint8_t character = uint8_t(key_word);
    uint8_t scan = uint8_t(key_word >> 8);
    char cap = cap_of_scan(scan);
    if (character == 0 && cap != 0 && std::isalnum(static_cast<unsigned char>(cap))) return std::string("Alt+") + cap;
    if (character >= 1 && character <= 26 && cap == char('@' + character))
        return std::string("Ctrl+") + char('@' + character);
    if (character >= 0x20 && character < 0x7F) return std::string("'") + char(character) + "'";
    return "key";
}

bool parse_key(const std::string& text, uint16_t& key_word) {
    for (const auto& k : named_key_table) {
        if (equal_ignoring_case(text, k.name)) {
            key_word = k.word;
            return true;
        }
    }
    if (text.size() == 6 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        unsigned value;
        char rest;
        if (std::sscanf(text.c_str() + 2, "%4x%c", &value, &rest) == 1) {
            key_word = uint16_t(value);
            return true;
        }
        return false;
    }
    std::string single = text;
    if (text.size() == 3 && text.front() == '\'' && text.back() == '\'') single = text.substr(1, 1);
    if (single.size() == 1) {
        uint8_t scan = scan_of_char(single[0]);
        if (scan == 0) return false;
        key_word = uint16_t((scan << 8) | uint8_t(single[0]));
        return true;
    }
    auto modified = [&](const char* prefix, std::string& rest) {
        size_t n = std::string(prefix).size();
        if (text.size() != n + 1 || !equal_ignoring_case(text.substr(0, n), prefix)) return false;
        rest = text.substr(n);
        return true;
    };
    std::string rest;
    if (modified("Alt+", rest) && std::isalnum(static_cast<unsigned char>(rest[0]))) {
        key_word = uint16_t(scan_of_char(rest[0]) << 8);
        return true;
    }
    if (modified("Ctrl+", rest) && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        char letter = char(std::toupper(static_cast<unsigned char>(rest[0])));
        key_word = uint16_t((scan_of_char(letter) << 8) | uint8_t(letter - '@'));
        return true;
    }
    return false;
}

std::string describe_shift_flags(uint8_t flags, uint8_t flags_2) {
    static const char* const flag_names[8] = {"RShift", "LShift", "Ctrl", "Alt", "ScrollLock", "NumLock", "CapsLock", "Insert"};
    static const char* const held_names[8] = {"LCtrl-held", "LAlt-held", "SysReq-held", "Pause",
                                              "Scroll-held", "Num-held", "Caps-held", "Ins-held"};
    std::string out;
    auto add = [&](uint8_t bits, const char* const* names) {
        for (int i = 0; i < 8; ++i)
            if (bits & (1 << i)) out += (out.empty() ? "" : " ") + std::string(names[i]);
    };
    add(flags, flag_names);
    add(flags_2, held_names);
    char raw[16];
    std::snprintf(raw, sizeof raw, "%02X/%02X", flags, flags_2);
    return out.empty() ? std::string(raw) + " none" : std::string(raw) + " " + out;
}

}  // namespace qxdtool
