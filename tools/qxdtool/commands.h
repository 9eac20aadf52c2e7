// The qxdtool commands as functions over streams, so tests can run them without a process.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "script/blockout_mask.h"
#include "tools/qxdtool/host/host_files.h"

namespace qxdtool {

enum exit_code : int {
    exit_ok = 0,
    exit_check_failed = 1,
    exit_usage = 2,  // bad command line or unreadable input
};

int run_dump(const std::string& script_path, std::ostream& out, std::ostream& err);
int run_screens(const std::string& script_path, bool colour, std::ostream& out, std::ostream& err);
int run_build(const std::string& source_path, const std::string& script_path, std::ostream& err);
int run_check(const std::string& script_path, std::ostream& out, std::ostream& err);
// The script (standard input for "-") and its screen file as build text;
// `records_only` leaves the screen file out, as for standard input.
// A screen file's name (NAME.scn, any case) is written as its captures alone.
int run_text(const std::string& script_path, bool records_only, std::ostream& out, std::ostream& err);
bool is_screen_file_name(const std::string& path);
// A screen file without its script: each capture's rows, attributes and
// mask as a script's text writes them. 1, with what could be read written,
// when the file does not split into whole captures.
int run_screen_file_text(const std::string& path, std::ostream& out, std::ostream& err);
// The rows, attributes and mask of one screen capture as a script's text writes them.
void write_screen_body(std::ostream& out, uint16_t columns, const script::blockout_mask& mask,
                       const std::vector<uint16_t>& cells);
// The differences between two scripts with their screen files, as a unified
// diff of their texts: 0 when equal, 1 when not, 2 when one cannot be read.
int run_diff_scripts(const std::string& script_a, const std::string& script_b, std::ostream& out, std::ostream& err);
// The differences between the expected captures and the actual ones that
// playback kept beside the script: 0 when there are none, or no actual file.
int run_diff_actual(const std::string& script_path, bool colour, std::ostream& out, std::ostream& err);
// Takes the actual captures as the expected ones: every one when no number
// is given, else only the numbered screens and palettes.
int run_accept(const std::string& script_path, const std::vector<uint16_t>& screens,
               const std::vector<uint16_t>& palettes, std::ostream& out, std::ostream& err);

struct build_error {
    size_t line;
    size_t offset;  // of the line's first byte
    std::string message;
};

// Turns source text into a script and its screen file; `source_path`
// locates the screen dumps it names. False, with `error` set, for a bad source.
bool build_from_source(const bytes& source, const std::string& source_path, bytes& script, bytes& screen,
                       build_error& error);

struct text_error {
    bool in_screen_file;  // else in the script
    uint32_t offset;      // of the record, or of the capture in the screen file
    std::string message;
};

// Writes the source text that build turns back into the same bytes of
// `script` and `screen`; with no screen file (null) the screen and palette
// records are written without their captures. False, with `error` set, for
// a file that no text builds: a header cut short, a capture that cannot be
// read or is not packed as the recorder packs it.
bool write_text(const bytes& script, const bytes* screen, std::ostream& out, text_error& error);
// write_text of loaded files into `text`, which is left alone on failure.
bool script_text(const script_files& files, std::string& text, text_error& error);

struct problem {
    std::string file;
    uint32_t offset;
    std::string message;
};

// Checks a script and its screen file together; `screen` is null when the
// screen file could not be read.
std::vector<problem> check_files(const std::string& script_name, const bytes& script, const std::string& screen_name,
                                 const bytes* screen);

}  // namespace qxdtool
