// The key name table and the key-cap layout that gives characters their scan codes.
#include "tools/qxdtool/key_names.h"

#include <cctype>
#include <cstdio>

#include "tools/qxdtool/host/host_files.h"

namespace qxdtool {

namespace {

// Turns BIOS key words, with the scan code in the high byte and the character in the low one, into
// names and back. Both directions search named_key_table first; plain characters and letters with
// Alt or Ctrl are not listed but worked out from the key_caps and shifted_caps strings. A word
// that fits none of these is written as four hex digits, which parse_key also accepts, so what
// name_key returns reads back as the same word. Shift flags are only described, not parsed.
struct named_key {
    const char* name;
    uint16_t word;
};

// The words the BIOS keyboard service returns for keys that are not a
// plain character (enhanced keyboard, function 0x10). Extended keys carry
// character 0; the separate cursor block of enhanced keyboards carries
// 0xE0 and is listed as the "Grey" form; "Pad" keys are the numeric pad
// (its digits as Num Lock gives them, PadCentre its 5 without Num Lock).
// Each word has one name, so that a listed name reads back as the same word.
const named_key named_key_table[] = {
    {"Esc", 0x011B},
    {"Alt+Esc", 0x0100},
    {"Backspace", 0x0E08},
    {"Ctrl+Backspace", 0x0E7F},
    {"Alt+Backspace", 0x0E00},
    {"Tab", 0x0F09},
    {"Shift+Tab", 0x0F00},
    {"Ctrl+Tab", 0x9400},
    {"Alt+Tab", 0xA500},
    {"Enter", 0x1C0D},
    {"Ctrl+Enter", 0x1C0A},
    {"Alt+Enter", 0x1C00},
    {"PadEnter", 0xE00D},
    {"Ctrl+PadEnter", 0xE00A},
    {"Alt+PadEnter", 0xA600},
    {"Space", 0x3920},
    {"Ctrl+Break", 0x0000},
    {"Ctrl+2", 0x0300},
    {"Ctrl+6", 0x071E},
    {"Ctrl+-", 0x0C1F},
    {"Ctrl+[", 0x1A1B},
    {"Ctrl+]", 0x1B1D},
    {"Ctrl+\\", 0x2B1C},
    {"Alt+1", 0x7800},
    {"Alt+2", 0x7900},
    {"Alt+3", 0x7A00},
    {"Alt+4", 0x7B00},
    {"Alt+5", 0x7C00},
    {"Alt+6", 0x7D00},
    {"Alt+7", 0x7E00},
    {"Alt+8", 0x7F00},
    {"Alt+9", 0x8000},
    {"Alt+0", 0x8100},
    {"Alt+-", 0x8200},
    {"Alt+=", 0x8300},
    {"Alt+[", 0x1A00},
    {"Alt+]", 0x1B00},
    {"Alt+;", 0x2700},
    {"Alt+'", 0x2800},
    {"Alt+`", 0x2900},
    {"Alt+\\", 0x2B00},
    {"Alt+,", 0x3300},
    {"Alt+.", 0x3400},
    {"Alt+/", 0x3500},
    {"F1", 0x3B00},
    {"F2", 0x3C00},
    {"F3", 0x3D00},
    {"F4", 0x3E00},
    {"F5", 0x3F00},
    {"F6", 0x4000},
    {"F7", 0x4100},
    {"F8", 0x4200},
    {"F9", 0x4300},
    {"F10", 0x4400},
    {"F11", 0x8500},
    {"F12", 0x8600},
    {"Shift+F1", 0x5400},
    {"Shift+F2", 0x5500},
    {"Shift+F3", 0x5600},
    {"Shift+F4", 0x5700},
    {"Shift+F5", 0x5800},
    {"Shift+F6", 0x5900},
    {"Shift+F7", 0x5A00},
    {"Shift+F8", 0x5B00},
    {"Shift+F9", 0x5C00},
    {"Shift+F10", 0x5D00},
    {"Shift+F11", 0x8700},
    {"Shift+F12", 0x8800},
    {"Ctrl+F1", 0x5E00},
    {"Ctrl+F2", 0x5F00},
    {"Ctrl+F3", 0x6000},
    {"Ctrl+F4", 0x6100},
    {"Ctrl+F5", 0x6200},
    {"Ctrl+F6", 0x6300},
    {"Ctrl+F7", 0x6400},
    {"Ctrl+F8", 0x6500},
    {"Ctrl+F9", 0x6600},
    {"Ctrl+F10", 0x6700},
    {"Ctrl+F11", 0x8900},
    {"Ctrl+F12", 0x8A00},
    {"Alt+F1", 0x6800},
    {"Alt+F2", 0x6900},
    {"Alt+F3", 0x6A00},
    {"Alt+F4", 0x6B00},
    {"Alt+F5", 0x6C00},
    {"Alt+F6", 0x6D00},
    {"Alt+F7", 0x6E00},
    {"Alt+F8", 0x6F00},
    {"Alt+F9", 0x7000},
    {"Alt+F10", 0x7100},
    {"Alt+F11", 0x8B00},
    {"Alt+F12", 0x8C00},
    {"Home", 0x4700},
    {"Up", 0x4800},
    {"PgUp", 0x4900},
    {"Left", 0x4B00},
    {"PadCentre", 0x4C00},
    {"Right", 0x4D00},
    {"End", 0x4F00},
    {"Down", 0x5000},
    {"PgDn", 0x5100},
    {"Ins", 0x5200},
    {"Del", 0x5300},
    {"Ctrl+Home", 0x7700},
    {"Ctrl+Up", 0x8D00},
    {"Ctrl+PgUp", 0x8400},
    {"Ctrl+Left", 0x7300},
    {"Ctrl+PadCentre", 0x8F00},
    {"Ctrl+Right", 0x7400},
    {"Ctrl+End", 0x7500},
    {"Ctrl+Down", 0x9100},
    {"Ctrl+PgDn", 0x7600},
    {"Ctrl+Ins", 0x9200},
    {"Ctrl+Del", 0x9300},
    {"GreyHome", 0x47E0},
    {"GreyUp", 0x48E0},
    {"GreyPgUp", 0x49E0},
    {"GreyLeft", 0x4BE0},
    {"GreyRight", 0x4DE0},
    {"GreyEnd", 0x4FE0},
    {"GreyDown", 0x50E0},
    {"GreyPgDn", 0x51E0},
    {"GreyIns", 0x52E0},
    {"GreyDel", 0x53E0},
    {"Ctrl+GreyHome", 0x77E0},
    {"Ctrl+GreyUp", 0x8DE0},
    {"Ctrl+GreyPgUp", 0x84E0},
    {"Ctrl+GreyLeft", 0x73E0},
    {"Ctrl+GreyRight", 0x74E0},
    {"Ctrl+GreyEnd", 0x75E0},
    {"Ctrl+GreyDown", 0x91E0},
    {"Ctrl+GreyPgDn", 0x76E0},
    {"Ctrl+GreyIns", 0x92E0},
    {"Ctrl+GreyDel", 0x93E0},
    {"Alt+GreyHome", 0x9700},
    {"Alt+GreyUp", 0x9800},
    {"Alt+GreyPgUp", 0x9900},
    {"Alt+GreyLeft", 0x9B00},
    {"Alt+GreyRight", 0x9D00},
    {"Alt+GreyEnd", 0x9F00},
    {"Alt+GreyDown", 0xA000},
    {"Alt+GreyPgDn", 0xA100},
    {"Alt+GreyIns", 0xA200},
    {"Alt+GreyDel", 0xA300},
    {"Pad0", 0x5230},
    {"Pad1", 0x4F31},
    {"Pad2", 0x5032},
    {"Pad3", 0x5133},
    {"Pad4", 0x4B34},
    {"Pad5", 0x4C35},
    {"Pad6", 0x4D36},
    {"Pad7", 0x4737},
    {"Pad8", 0x4838},
    {"Pad9", 0x4939},
    {"Pad.", 0x532E},
    {"Pad*", 0x372A},
    {"Pad-", 0x4A2D},
    {"Pad+", 0x4E2B},
    {"Pad/", 0xE02F},
    {"Ctrl+Pad*", 0x9600},
    {"Ctrl+Pad-", 0x8E00},
    {"Ctrl+Pad+", 0x9000},
    {"Ctrl+Pad/", 0x9500},
    {"Alt+Pad*", 0x3700},
    {"Alt+Pad-", 0x4A00},
    {"Alt+Pad+", 0x4E00},
    {"Alt+Pad/", 0xA400},
};

// Position from 1 is the scan code of the unshifted key cap.
const char key_caps[] = " 1234567890-=  QWERTYUIOP[]  ASDFGHJKL;'` \\ZXCVBNM,./";
// The shifted character on the same cap, blank where there is none.
const char shifted_caps[] = " !@#$%^&*()_+  QWERTYUIOP{}  ASDFGHJKL:\"~ |ZXCVBNM<>?";

// The index in either caps string plus 1 is the scan code, so the two strings must stay aligned.
// '!' stands at index 1 of shifted_caps and gives 2; 'a' is looked up as 'A' at index 29 and gives
// 0x1E. The space bar lies beyond the strings and is answered separately. 0 means that no key
// types the character.
uint8_t scan_of_char(char c) {
    if (c == ' ') return 0x39;
    char upper = char(std::toupper(static_cast<unsigned char>(c)));
    for (int i = 0; key_caps[i] != 0; ++i)
        if (key_caps[i] != ' ' && (key_caps[i] == upper || shifted_caps[i] == c)) return uint8_t(i + 1);
    return 0;
}

// The cast is needed because isalpha is undefined for negative values, which a signed char can
// hold.
bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// The range check matters because name_key passes in any high byte, up to 0xFF; sizeof less 1
// leaves out the ending zero. Scan code 0x1E gives 'A', while 0x02 is the cap '1', not a letter,
// and gives 0.
char letter_of_scan(uint8_t scan) {
    if (scan == 0 || scan > sizeof key_caps - 1) return 0;
    char c = key_caps[scan - 1];
    return is_letter(c) ? c : 0;
}

// "Alt+" or "Ctrl+" followed by one letter: the letter, else 0.
char modified_letter(const std::string& text, const char* prefix) {
    // The length test comes first, so text[n] is there to be read. With "Alt+", "alt+q" gives 'Q',
    // while "Alt+F1" is one character too long and gives 0. The upper-case result is what the Ctrl
    // arithmetic in parse_key counts on.
    size_t n = std::string(prefix).size();
    if (text.size() != n + 1 || !equal_ignoring_case(text.substr(0, n), prefix) || !is_letter(text[n])) return 0;
    return char(std::toupper(static_cast<unsigned char>(text[n])));
}

}  // namespace

// 'a' becomes 0x1E61. A character from 0x80 up, or one without a key cap, gets scan code 0: 0xE1
// becomes 0x00E1.
uint16_t key_of_character(uint8_t c) {
    uint8_t scan = c < 0x80 ? scan_of_char(char(c)) : 0;
    return uint16_t((scan << 8) | c);
}

std::string name_key(uint16_t key_word) {
    // Searched before the rules below, which would otherwise leave some listed words as hex:
    // 0x3920 is Space here, but the quoted form starts above 0x20.
    for (const auto& k : named_key_table)
        if (k.word == key_word) return k.name;
    uint8_t character = uint8_t(key_word);
    char letter = letter_of_scan(uint8_t(key_word >> 8));
    // Alt with a letter carries character 0, so 0x1000 is Alt+Q, 0x10 being the scan code of Q.
    if (letter != 0 && character == 0) return std::string("Alt+") + letter;
    // Ctrl with a letter carries the letter's place in the alphabet, which is its distance from
    // '@': in 0x1011 the character 0x11 is 'Q' - '@', so the name is Ctrl+Q.
    if (letter != 0 && character == letter - '@') return std::string("Ctrl+") + letter;
    // The whole word must match, not just the character. 0x0231 is '1', but 0x0031 has no scan
    // code and goes on to the hex form, since '1' in quotes would read back as 0x0231.
    if (character > 0x20 && character < 0x7F && key_of_character(character) == key_word)
        return std::string("'") + char(character) + "'";
    // The text is "0x", four digits and the ending zero, seven bytes in all.
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%04X", key_word);
    return hex;
}

// Tries the table, then hex, then a single character, then Alt or Ctrl with a letter. key_word is
// set only when the result is true.
bool parse_key(const std::string& text, uint16_t& key_word) {
    for (const auto& k : named_key_table) {
        // Letter case is ignored for listed names, so "esc" and "ESC" both give 0x011B.
        if (equal_ignoring_case(text, k.name)) {
            key_word = k.word;
            return true;
        }
    }
    if (text.size() == 6 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // The digits are checked first because stoul is laxer: it would take the "-123" of
        // "0x-123" as a number, and it throws when it finds no digits at all.
        for (size_t i = 2; i < 6; ++i)
            if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
        key_word = uint16_t(std::stoul(text.substr(2), nullptr, 16));
        return true;
    }
    std::string single = text;
    // The quotes are optional: a and 'a' both give 0x1E61. Three quote marks in a row give the
    // quote character itself.
    if (text.size() == 3 && text.front() == '\'' && text.back() == '\'') single = text.substr(1, 1);
    // A scan code of 0 refuses characters that no key types, such as control codes. A single blank
    // passes and gives 0x3920, the same word as Space.
    if (single.size() == 1 && static_cast<unsigned char>(single[0]) < 0x80 && scan_of_char(single[0]) != 0) {
        key_word = key_of_character(uint8_t(single[0]));
        return true;
    }
    // modified_letter returns 0 when the text does not fit, so the condition both tests and
    // fetches the letter. Shifting the scan code up leaves character 0: Alt+Q gives 0x1000.
    if (char letter = modified_letter(text, "Alt+")) {
        key_word = uint16_t(scan_of_char(letter) << 8);
        return true;
    }
    if (char letter = modified_letter(text, "Ctrl+")) {
        // The reverse of the Ctrl rule in name_key: Ctrl+C has scan code 0x2E and 'C' - '@' is 3,
        // which gives 0x2E03.
        key_word = uint16_t((scan_of_char(letter) << 8) | uint8_t(letter - '@'));
        return true;
    }
    return false;
}

// Writes both bytes in hex, then the names of the bits that are set, or "none". Flags 0x05 and
// 0x01 give "05/01 RShift Ctrl LCtrl-held".
std::string describe_shift_flags(uint8_t flags, uint8_t flags_2) {
    static const char* const flag_names[8] = {"RShift",     "LShift",  "Ctrl",     "Alt",
                                              "ScrollLock", "NumLock", "CapsLock", "Insert"};
    static const char* const held_names[8] = {"LCtrl-held",  "LAlt-held", "SysReq-held", "Pause",
                                              "Scroll-held", "Num-held",  "Caps-held",   "Ins-held"};
    std::string out;
    auto add = [&](uint8_t bits, const char* const* names) {
        // Bit i picks names[i], so the order of the name tables is the order of the bits, lowest
        // first. A blank goes before each name except the first in `out`, which also separates the
        // two groups.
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
