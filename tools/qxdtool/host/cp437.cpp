// Code page 437 and Unicode.
#include "tools/qxdtool/host/cp437.h"

#include <string_view>

namespace qxdtool {

namespace {

// Code page 437 as UTF-8, with the graphic forms the display shows for the
// control codes.
const char* const cp437_table[256] = {
    " ", "☺", "☻", "♥", "♦",  "♣", "♠", "•", "◘", "○", "◙", "♂", "♀",  "♪", "♫", "☼", "►", "◄", "↕", "‼", "¶", "§",
    "▬", "↨", "↑", "↓", "→",  "←", "∟", "↔", "▲", "▼", " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+",
    ",", "-", ".", "/", "0",  "1", "2", "3", "4", "5", "6", "7", "8",  "9", ":", ";", "<", "=", ">", "?", "@", "A",
    "B", "C", "D", "E", "F",  "G", "H", "I", "J", "K", "L", "M", "N",  "O", "P", "Q", "R", "S", "T", "U", "V", "W",
    "X", "Y", "Z", "[", "\\", "]", "^", "_", "`", "a", "b", "c", "d",  "e", "f", "g", "h", "i", "j", "k", "l", "m",
    "n", "o", "p", "q", "r",  "s", "t", "u", "v", "w", "x", "y", "z",  "{", "|", "}", "~", "⌂", "Ç", "ü", "é", "â",
    "ä", "à", "å", "ç", "ê",  "ë", "è", "ï", "î", "ì", "Ä", "Å", "É",  "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö",
    "Ü", "¢", "£", "¥", "₧",  "ƒ", "á", "í", "ó", "ú", "ñ", "Ñ", "ª",  "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤",  "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝",  "╜", "╛", "┐", "└", "┴", "┬", "├", "─", "┼",
    "╞", "╟", "╚", "╔", "╩",  "╦", "╠", "═", "╬", "╧", "╨", "╤", "╥",  "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█",
    "▄", "▌", "▐", "▀", "α",  "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ",  "Θ", "Ω", "δ", "∞", "φ", "ε", "∩", "≡", "±",
    "≥", "≤", "⌠", "⌡", "÷",  "≈", "°", "∙", "·", "√", "ⁿ", "²", "■",  " ",
};

// The three control codes that is_carried_utf8 accepts and dos_text_to_utf8 passes through
// unchanged; both must agree on them.
bool is_line_control(unsigned char c) { return c == '\t' || c == '\r' || c == '\n'; }

// Whether `text` is UTF-8 of characters XML allows: no surrogates, no U+FFFE
// or U+FFFF, no overlong forms, and no control codes but tabs and line ends.
bool is_carried_utf8(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            if (lead < 0x20 && !is_line_control(lead)) return false;
            ++at;
            continue;
        }
        // 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only start overlong forms,
        // so they get length 0 and are refused. The check against the text's size must come before
        // the loop below, which reads text[at + i].
        const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        if (length == 0 || lead > 0xF4 || at + length > text.size()) return false;
        // The mask keeps the lead byte's payload: 5, 4 or 3 bits for lengths 2, 3 and 4. E2 89 A5
        // gives 2, then 0x89, then 0x2265.
        uint32_t code = lead & (0x7F >> length);
        for (size_t i = 1; i < length; ++i) {
            const unsigned char next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        // Indexed by length: the smallest code that needs that many bytes. E0 80 80 decodes to 0,
        // which is below 0x800, and is refused as overlong.
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
            code == 0xFFFF)
            return false;
        at += length;
    }
    return true;
}

}  // namespace

// The cast to unsigned char matters: where char is signed, a byte from 0x80 up would index before
// the table's start.
std::string dos_text_to_utf8(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (is_line_control(static_cast<unsigned char>(c)))
            result += c;
        else
            result += cp437_table[static_cast<unsigned char>(c)];
    }
    return result;
}

// DOS text that happens to form valid UTF-8 is kept as it is: the bytes C2 A9 stay one character
// and do not become "┬⌐".
std::string host_or_dos_text_to_utf8(const std::string& text) {
    return is_carried_utf8(text) ? text : dos_text_to_utf8(text);
}

// Unlike dos_text_to_utf8, this gives tabs and line ends their graphic forms too: 9 is "○". The
// string is static and must not be freed.
const char* cp437_to_utf8(uint8_t byte) { return cp437_table[byte]; }

// `at` must be below text.size() on entry. When the result is false, `at` and `byte` are
// unchanged, so a caller that goes on must step past the bytes itself.
bool utf8_to_cp437(const std::string& text, size_t& at, uint8_t& byte) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
        byte = uint8_t(text[at++]);
        return true;
    }
    std::string_view rest(text.data() + at, text.size() - at);
    // Multi-byte forms only: ASCII never stands for a control code's graphic.
    for (unsigned b = 1; b < 256; ++b) {
        // Comparing whole forms needs no decoding, and no UTF-8 character is the start of another,
        // so the first match is the right one.
        std::string_view form(cp437_table[b]);
        if (form.size() > 1 && rest.substr(0, form.size()) == form) {
            byte = uint8_t(b);
            at += form.size();
            return true;
        }
    }
    return false;
}

}  // namespace qxdtool
