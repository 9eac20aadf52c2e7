// qxdedit_reference ROOT KEYS OUT [ARGUMENT]: runs the editor on the simulated PC
// over the folder ROOT with the key words of the file KEYS (hexadecimal, one a
// line) and writes the screen it shows when the keys are used up to OUT as
// SNAPSHOT.EXE copies the real one, so that the DOSBox tests can compare the
// real program's screen with it cell for cell. The printer answers as DOSBox's
// does without one: status 00h, and every character times out.
#include <cstdio>
#include <deque>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/sim/machine.h"
#include "tests/unit/qxdedit/editor_fixture.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: qxdedit_reference ROOT KEYS OUT [ARGUMENT]\n";
        return 2;
    }
    std::deque<uint16_t> keys;
    qxdedit_test::reset_editor(argv[1], keys);
    platform::sim::pc().set_printer_status(0x00);
    std::ifstream in(argv[2]);
    for (std::string word; in >> word;) keys.push_back(uint16_t(std::stoul(word, nullptr, 16)));
    qxdedit_test::run_editor_until_keys_end(argc > 4 ? argv[4] : "");
    std::ofstream(argv[3], std::ios::binary) << qxdedit_test::screen_snapshot();
    return 0;
}
