// The property every text test rests on: text of a script and its screen file builds the same bytes again.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tools/qxdtool/commands.h"

namespace qxdtool_test {

// Files of many kilobytes: the first difference says more than all bytes.
inline void expect_same_bytes(const qxdtool::bytes& expected, const qxdtool::bytes& actual, const std::string& what) {
    if (expected == actual) return;
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    ADD_FAILURE() << what << ": " << expected.size() << " bytes expected, " << actual.size()
                  << " built; the first difference at offset " << at;
}

// The text written, or empty with a test failure when it cannot be written
// or does not build back into `script` and `screen` (no screen file when null:
// then the text builds none).
inline std::string expect_round_trip(const qxdtool::bytes& script, const qxdtool::bytes* screen,
                                     const std::string& what) {
    std::ostringstream out;
    qxdtool::text_error error{};
    if (!qxdtool::write_text(script, screen, out, error)) {
        ADD_FAILURE() << what << ": no text: offset " << error.offset << ": " << error.message;
        return "";
    }
    std::string text = out.str();
    qxdtool::bytes source(text.begin(), text.end()), built_script, built_screen;
    qxdtool::build_error build_error{};
    if (!qxdtool::build_from_source(source, "/nonexistent/text.txt", built_script, built_screen, build_error)) {
        ADD_FAILURE() << what << ": the text does not build: line " << build_error.line << ": " << build_error.message
                      << "\n"
                      << text;
        return "";
    }
    expect_same_bytes(script, built_script, what + ": script");
    expect_same_bytes(screen != nullptr ? *screen : qxdtool::bytes(), built_screen, what + ": screen file");
    return text;
}

}  // namespace qxdtool_test
