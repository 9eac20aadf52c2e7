// qxdedit_reference ROOT KEYS OUT [ARGUMENT]: runs the editor on the simulated PC
// over the folder ROOT with the key words of the file KEYS (hexadecimal, one a
// line) and writes the screen it shows when the keys are used up to OUT, in
// the format of INSPECT SCREEN, so that the DOSBox tests can compare the real
// program's screen with it cell for cell.
#include <cstdio>
#include <deque>
#include <fstream>
#include <iostream>
#include <string>

#include "tests/unit/qxdedit/editor_fixture.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: qxdedit_reference ROOT KEYS OUT [ARGUMENT]\n";
        return 2;
    }
    std::deque<uint16_t> keys;
    qxdedit_test::reset_editor(argv[1], keys);
    std::ifstream in(argv[2]);
    for (std::string word; in >> word;) keys.push_back(uint16_t(std::stoul(word, nullptr, 16)));
    qxdedit_test::run_editor_until_keys_end(argc > 4 ? argv[4] : "");
    std::ofstream(argv[3], std::ios::binary) << qxdedit_test::screen_dump();
    return 0;
}
