// Code page 437 and Unicode.
#include "tools/qxdtool/cp437.h"

#include <string_view>

namespace qxdtool {

namespace {

// Code page 437 as UTF-8, with the graphic forms the display shows for the
// control codes.
const char* const cp437_table[256] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " ",
};

}  // namespace

// A uint8_t index cannot leave the 256 entries. The result points to static text that the caller
// must not free, and it may be one to three bytes long, so output width and byte count differ.
const char* cp437_to_utf8(uint8_t byte) { return cp437_table[byte]; }

// The caller must keep `at` below text.size(). On failure neither `at` nor `byte` changes, so the
// caller can still name the offending position.
bool utf8_to_cp437(const std::string& text, size_t& at, uint8_t& byte) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for ASCII without the
    // cast.
    if (static_cast<unsigned char>(text[at]) < 0x80) {
        byte = uint8_t(text[at++]);
        return true;
    }
    std::string_view rest(text.data() + at, text.size() - at);
    // Multi-byte forms only: ASCII never stands for a control code's graphic.
    for (unsigned b = 1; b < 256; ++b) {
        std::string_view form(cp437_table[b]);
        // A sequence cut off by the end of the text gives a shorter substr and so does not match.
        // For "é", the two bytes C3 A9 match entry 0x82 and `at` moves on by 2.
        if (form.size() > 1 && rest.substr(0, form.size()) == form) {
            byte = uint8_t(b);
            at += form.size();
            return true;
        }
    }
    return false;
}

}  // namespace qxdtool
