// One run under the tester's own DOS, booted from a scratch copy of their
// disk image in DOSBox (`boot`) or QEMU: the program's folder and VELLIMAR
// copied into the image, started after the image's own AUTOEXEC.BAT, the end
// told by the log's copy on the first serial port, the results read back.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/qxdtool/run/disk_image.h"
#include "tools/qxdtool/run/dosbox_session.h"

namespace qxdtool::run {

enum class emulator_kind { dosbox, qemu };

// The folders the drives of a DOSBox run become inside the image: the
// program's folder is the current directory, VELLIMAR's the tool folder.
constexpr char image_program_folder[] = "QXDRUN";
constexpr char image_tool_folder[] = "QXDTOOL";
// The image's own start-up file, kept under this name and called first.
constexpr char tester_autoexec[] = "QXDAUTO.BAT";

// The DOS path of `name` in the image's `folder` ("A:\QXDTOOL\RUN.QXB").
std::string image_dos_path(const disk_layout& layout, const std::string& folder, const std::string& name);

// Copies the two folders into the image, keeps its AUTOEXEC.BAT as
// QXDAUTO.BAT and writes one that calls it and then `startup`; "" or what
// went wrong.
std::string install_on_image(const disk_image& image, const std::filesystem::path& program_folder,
                             const std::filesystem::path& tool_folder, const std::vector<std::string>& startup);

// The start-up lines after the tester's: VELLIMAR started with `word` from the
// tool folder, in the program's folder, with the VELLIMAR variable holding
// `variable` and SERIAL; an exit code that says it did not stay resident
// goes to the serial port, which play_booted reads.
std::vector<std::string> booted_vellimar_start(const disk_layout& layout, const std::string& variable,
                                               const std::string& word);

struct boot_request {
    emulator_kind emulator = emulator_kind::qemu;
    std::string program;          // the emulator's program
    std::filesystem::path image;  // the scratch copy to boot
    disk_layout layout;
    std::filesystem::path folder;  // for the emulator's own files: the serial copy, its output
    // Whether the serial copy says the run is over (the log's closing line).
    std::function<bool(const std::string&)> over;
    std::string watched_role = "the log";
    // Whether a copy of the image holds what the run leaves there. DOS may
    // write its buffers after the end went out, so once the session is
    // over, QEMU (which writes the image as DOS does) runs on until it
    // does, for a few seconds at most; unset, it is stopped at once.
    std::function<bool(const std::filesystem::path& image_copy)> on_image;
    double timeout_seconds = 120;  // 0: none
    session_display display = session_display::headless;
    const std::atomic<bool>* interrupted = nullptr;
};

// `watched` is what reached the serial port. A session that ends when the
// emulator does (no `over`) is `closed` then.
session_result play_booted(const boot_request& request);

// Why `emulator` cannot be used: "" when it can; `program` is its program.
std::string emulator_problem(emulator_kind emulator, const std::string& program);
std::string default_emulator_program(emulator_kind emulator);

}  // namespace qxdtool::run
