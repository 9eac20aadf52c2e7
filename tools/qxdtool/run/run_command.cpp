/*
 * Takes the options of a run from the command line to its exit status. prepare_run checks them,
 * has prepare_program_setup make the scratch folder, plans the scripts and fills a prepared_run;
 * run_run plays the plans, removes the scratch and writes the logs and result files. Once the
 * scratch exists, a failure in prepare_run removes it, and after success the caller must call
 * remove_scratch. Functions that take a `command` name use it in messages or in the scratch
 * folder's name, so that other commands can share them.
 */
#include "tools/qxdtool/run/run_command.h"

#include <stdlib.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "tools/qxdtool/commands.h"
#include "tools/qxdtool/host/cp437.h"
#include "tools/qxdtool/report/report.h"
#include "tools/qxdtool/run/child_process.h"
#include "tools/qxdtool/run/dos_programs.h"
#include "tools/qxdtool/run/dosbox_session.h"
#include "tools/qxdtool/run/emulated_clock.h"
#include "tools/qxdtool/run/host_names.h"
#include "tools/qxdtool/run/last_run.h"
#include "tools/qxdtool/run/result_files.h"
#include "tools/qxdtool/run/run_ends.h"
#include "tools/qxdtool/run/runner.h"
#include "tools/qxdtool/run/suite.h"
#include "tools/qxdtool/run/targets.h"

namespace qxdtool {

namespace fs = std::filesystem;

namespace {

// Digits only: sscanf's %u took "-1" as 4294967295.
bool parse_count(const std::string& text, unsigned& value) {
    // Nine digits reach 999999999 at most, which fits a 32-bit unsigned, so neither stoul nor the
    // cast can overflow. Leading zeros are accepted.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    value = unsigned(std::stoul(text));
    return true;
}

// The index counts from 1: "2/3" gives {2, 3}, while "0/3", "4/3", "/3" and "2/3/4" are refused,
// the last because "3/4" is not all digits. `part` is left alone on failure.
bool parse_shard(const std::string& text, run::shard& part) {
    const size_t slash = text.find('/');
    unsigned index = 0, count = 0;
    if (slash == std::string::npos || !parse_count(text.substr(0, slash), index) ||
        !parse_count(text.substr(slash + 1), count))
        return false;
    if (count == 0 || index == 0 || index > count) return false;
    part = {index, count};
    return true;
}

// The help text of --jobs spells this number out, so the two must change together.
constexpr unsigned max_jobs = 256;
// One day in seconds. The help of --timeout and the message in prepare_run repeat it in words.
constexpr double max_timeout = 86400;

// The shell's line buffer holds 127 characters with the line end.
constexpr size_t longest_dos_line = 126;

// The longest folder path DOSBox is given to mount: a 600-character one
// crashed it. Far above what a real folder needs.
constexpr size_t longest_mount_path = 255;

// Builds what becomes setup.variable. ACTUAL is always there; speed and settle are added only when
// given, as in "ACTUAL SPEED=FOUR SETTLE=10".
std::string variable_words(const run_options& o) {
    std::string words = "ACTUAL";
    if (!o.speed.empty()) words += " SPEED=" + run::upper_case(o.speed);
    if (o.settle != 0) words += " SETTLE=" + std::to_string(o.settle);
    return words;
}

// Returns the usage status so that a caller can print and return, or assign the status, in one
// statement.
int fail(std::ostream& err, const std::string& message, const char* command = "run") {
    err << "qxdtool: " << command << ": " << message << "\n";
    return exit_usage;
}

// DOSBox's configuration names the folders it mounts in quotes on a line of
// their own: a quote or a line end in a path would end it early and make
// the rest of the path a command. "" when DOSBox can mount `folder`.
std::string mount_problem(const std::string& folder) {
    // Looked at before the length, so a path with both faults is reported for the quote or line
    // end. The length counts bytes, not characters.
    if (folder.find_first_of("\"\r\n") != std::string::npos)
        return folder + ": DOSBox cannot mount a folder whose path holds a quote or a line end";
    if (folder.size() > longest_mount_path)
        return folder + ": DOSBox cannot mount a folder whose path is longer than " +
               std::to_string(longest_mount_path) + " bytes";
    return "";
}

// A result file that would overwrite what the run reads.
std::string input_named_by(const std::string& output, const std::vector<run::suite>& plans) {
    // fs::equivalent compares the files themselves, so an input is recognised under another
    // spelling or through a link. An output that does not exist yet gives an error in `ec` and
    // false, which lets new files through.
    std::error_code ec;
    for (const auto& plan : plans) {
        if (fs::equivalent(output, plan.target, ec)) return plan.given;
        for (const auto& s : plan.scripts) {
            if (s.host.empty()) continue;
            if (fs::equivalent(output, s.host, ec)) return s.host.string();
            // The screen file that goes with a script is read too, and overwriting it would lose
            // the expected captures.
            std::string screen = find_screen_file(s.host.string());
            if (fs::equivalent(output, screen, ec)) return screen;
        }
    }
    return "";
}

// A DOS command line of the set-up as DOS gets it: code page 437, one line
// of at most what the shell reads. "" when `text` cannot be one, with `problem` set.
std::string dos_line(const std::string& text, std::string& problem) {
    // `problem` is only ever set here, never cleared. A caller that passes one already set gets ""
    // back even for a good line.
    std::string line;
    for (size_t at = 0; at < text.size();) {
        uint8_t byte;
        // utf8_to_cp437 moves `at` past the character it reads; the loop has no step of its own.
        // Bytes below a blank are refused, because a line end would start a second command.
        if (!utf8_to_cp437(text, at, byte) || byte < ' ') {
            problem = "'" + text +
                      "' holds a character DOS cannot be given (a line end, a control character or one "
                      "code page 437 does not have)";
            return "";
        }
        line += char(byte);
    }
    // Measured after the conversion, so a character that takes two bytes in UTF-8 counts as one.
    if (line.size() > longest_dos_line)
        problem = "'" + text + "' is longer than the " + std::to_string(longest_dos_line) +
                  " characters the shell reads in a line";
    return problem.empty() ? line : "";
}

// Has the form CLI11 wants of a validator: an empty string accepts the value, anything else is the
// message shown.
std::string startup_problem(const std::string& command) {
    std::string problem;
    dos_line(command, problem);
    return problem;
}

// The SET line of a NAME=VALUE, or "" with `problem` set.
std::string set_line(const std::string& variable, std::string& problem) {
    const size_t equals = variable.find('=');
    // When there is no blank, find gives npos, which is above any position, so the last test
    // passes. "=1", "PATH" and "MY VAR=1" are refused; a blank in the value is allowed.
    if (equals == 0 || equals == std::string::npos || variable.find(' ') < equals) {
        problem = "'" + variable + "' is not NAME=VALUE with a name without blanks";
        return "";
    }
    // Only the name is put in upper case: "path=C:\My dir" becomes "SET PATH=C:\My dir". The four
    // characters of "SET " count towards the longest line.
    return dos_line("SET " + run::upper_case(variable.substr(0, equals)) + variable.substr(equals), problem);
}

// The validator of --env; it builds the line for its message alone and drops the result.
std::string variable_problem(const std::string& variable) {
    std::string problem;
    set_line(variable, problem);
    return problem;
}

// The environment's SET lines, then the start-up commands, as the session runs them.
std::vector<std::string> startup_lines(const program_options& o) {
    // The variables come first so that the start-up commands can use them. `problem` is not passed
    // on, because the validators in add_program_options refuse a bad value while the options are
    // parsed.
    std::vector<std::string> lines;
    std::string problem;
    for (const std::string& variable : o.environment) lines.push_back(set_line(variable, problem));
    for (const std::string& command : o.startup) lines.push_back(dos_line(command, problem));
    return lines;
}

// The image's checks: it is one DOS boots from, mtools can write it, the
// emulator is there; its program goes into `setup`.
bool prepare_boot_setup(const program_options& o, run::run_setup& setup, std::string& error) {
    // The checks that need no disk image come first, and reading the image's layout is last. On
    // false, `setup` may be partly filled.
    if (o.in_place) {
        error = "--in-place cannot be used with --boot: the program's folder is copied into each script's image";
        return false;
    }
    if (!run::have_mtools()) {
        error = "--boot needs mtools (mcopy), which is not installed; scripts/install-dependencies installs it";
        return false;
    }
    // Anything but "qemu" means DOSBox; --emulator accepts no other name than these two.
    setup.emulator = o.emulator == "qemu" ? run::emulator_kind::qemu : run::emulator_kind::dosbox;
    setup.emulator_program = setup.emulator == run::emulator_kind::qemu ? o.qemu : o.dosbox;
    // Assigns the answer to `error` and tests it at once; an empty text means the emulator can be
    // used.
    if (error = run::emulator_problem(setup.emulator, setup.emulator_program); !error.empty()) return false;
    setup.boot_image = fs::absolute(o.boot);
    return run::read_disk_layout(setup.boot_image, setup.boot_layout, error);
}

}  // namespace

// An explicit folder wins, then a target that is itself a folder, then the folder the target lies
// in. A target that does not exist is taken for a file.
fs::path program_folder(const std::string& dir, const fs::path& target) {
    if (!dir.empty()) return fs::absolute(dir);
    std::error_code ec;
    if (fs::is_directory(target, ec)) return fs::absolute(target);
    // Made absolute first, because a bare "a.qxd" has no parent path of its own.
    return fs::absolute(target).parent_path();
}

// CLI11 writes straight into `o` when it parses, so the options object must outlive the command.
void add_program_options(CLI::App& command, program_options& o) {
    // Not configurable, so the project file cannot name another project file.
    command.add_option("--config", o.config, "the project file (default: qxdtool.toml here, when there is one)")
        ->type_name("FILE")
        ->configurable(false);
    command.add_option("--dir", o.dir, "the program's folder, mounted as C: (default: the first target's folder)");
    command.add_flag("--in-place", o.in_place, "use the program's folder itself, not a scratch copy of it");
    command.add_option("--vellimar", o.vellimar,
                       "the VELLIMAR.EXE to use (default: $VELLIMAR_DOS_DIR/VELLIMAR.EXE, else the one "
                       "installed or built with this qxdtool)");
    command.add_option("--dosbox", o.dosbox, "the DOSBox program")->capture_default_str();
    // Without allow_extra_args(false) a repeatable option would go on taking words, and a target
    // typed after it would become another command. --dosbox-set and --env are set up alike.
    command.add_option("--startup", o.startup, "a DOS command run before the script's prompt (repeatable)")
        ->type_name("COMMAND")
        ->allow_extra_args(false)
        ->check(CLI::Validator(startup_problem, ""));
    command.add_option("--dosbox-set", o.dosbox_settings, "a DOSBox setting over the runner's own (repeatable)")
        ->type_name("SECTION.KEY=VALUE")
        ->allow_extra_args(false)
        ->check(CLI::Validator(run::dosbox_setting_problem, ""));
    command.add_option("--env", o.environment, "a variable of the program's environment (repeatable)")
        ->type_name("NAME=VALUE")
        ->allow_extra_args(false)
        ->check(CLI::Validator(variable_problem, ""));
    command.add_option("--boot", o.boot, "play under the DOS this FAT12/FAT16 floppy or hard-disk image boots")
        ->type_name("IMAGE");
    command.add_option("--emulator", o.emulator, "what boots the --boot image")
        ->check(CLI::IsMember({"dosbox", "qemu"}))
        ->capture_default_str();
    command.add_option("--qemu", o.qemu, "the QEMU program for --emulator qemu")->capture_default_str();
}

// All checks come before the scratch folder is made, so a false return leaves nothing on the disk
// to remove, though `setup` may be partly filled.
bool prepare_program_setup(const program_options& o, const fs::path& target, const char* command, run::run_setup& setup,
                           std::string& error) {
    setup.startup_commands = startup_lines(o);
    setup.dosbox_settings = o.dosbox_settings;
    if (!o.boot.empty()) {
        // With an image, prepare_boot_setup checks the emulator chosen, so DOSBox need not be
        // installed when QEMU boots it.
        if (!prepare_boot_setup(o, setup, error)) return false;
    } else if (!run::find_program(o.dosbox)) {
        error = "DOSBox (" + o.dosbox + ") is not installed; scripts/install-dependencies installs it";
        return false;
    }
    const fs::path vellimar = o.vellimar.empty() ? run::dos_programs_folder() / "VELLIMAR.EXE" : fs::path(o.vellimar);
    std::error_code ec;
    if (!fs::is_regular_file(vellimar, ec)) {
        error = vellimar.string() + ": no such file (see --vellimar)";
        return false;
    }
    // With --last-failed the target is the first script's target in the record; otherwise it is
    // the first one given.
    const fs::path drive_c = program_folder(o.dir, target);
    if (!fs::is_directory(drive_c, ec)) {
        error = drive_c.string() + ": not a folder (see --dir)";
        return false;
    }
    // A TMPDIR that is set but empty counts as unset; otherwise the scratch would land in the root
    // folder.
    const char* tmp = std::getenv("TMPDIR");
    std::string scratch = std::string(tmp && *tmp ? tmp : "/tmp") + "/qxdtool-" + command + "-XXXXXX";
    // The scratch's own folders add "/N/C" to it.
    for (const std::string& folder : {o.in_place ? drive_c.string() : std::string(), scratch + "/0000/C"}) {
        // Both paths are checked before anything is made. mkdtemp keeps the length of the name, so
        // the check holds for the final one. The program's own folder is in the list only with
        // --in-place, since otherwise a copy of it is mounted.
        error = mount_problem(folder);
        if (!folder.empty() && !error.empty()) return false;
    }
    error.clear();
    // mkdtemp writes the final name over the X characters in `scratch` itself, so the string holds
    // the real path only from here on.
    if (!mkdtemp(scratch.data())) {
        error = "cannot make a scratch folder in " + scratch;
        return false;
    }
    setup.drive_c = fs::weakly_canonical(drive_c, ec);
    setup.in_place = o.in_place;
    setup.vellimar = vellimar;
    setup.dosbox = o.dosbox;
    setup.scratch = scratch;
    return true;
}

// The options for playing that do not depend on where results go; add_run_command adds the result
// files and --last-failed.
void add_run_options(CLI::App& command, run_options& o) {
    command.add_option("targets", o.targets, "the scripts, batch lists and folders to play")
        ->type_name("SCRIPT.QXD|LIST.QXB|FOLDER");
    add_program_options(command, o.program);
    command.add_option("-k", o.keep, "play only the scripts whose name holds TEXT, in any letter case")
        ->type_name("TEXT");
    // Zero lies outside the range, so a value of 0 in `jobs` can mean "not given", and prepare_run
    // then picks the number of cores.
    command.add_option("-j,--jobs", o.jobs, "scripts played at once (default: one per core), 1 to 256")
        ->check(CLI::Range(1u, max_jobs));
    command.add_option("--shard", o.shard, "play only the I-th of every N scripts of the targets")->type_name("I/N");
    command.add_option("--timeout", o.timeout, "seconds a script may take, above 0 and up to 86400")
        ->capture_default_str();
    // Any letter case will do, because variable_words puts the word in upper case.
    command.add_option("--speed", o.speed, "playback speed (default same; see Speeds below)")
        ->check(CLI::IsMember({"maximum", "four", "two", "same", "half", "slow"}, CLI::ignore_case));
    // The range starts at 1, which leaves 0 for "not given" in variable_words.
    command.add_option("--settle", o.settle, "ticks a failing screen comparison is retried")
        ->check(CLI::Range(1, 65535));
    command.add_flag("--fast", o.fast, "fast-forward DOSBox's clock, the ticks kept exact (needs libfaketime)");
    command.add_flag("--keep-scratch", o.keep_scratch, "keep the scratch copies and say where they are");
}

// A const at namespace scope is private to its source file unless declared extern, which is why
// the word stands on a definition.
extern const char speeds_help[] =
    "Speeds, as each scales a record's delay (the ticks since the event before it):\n"
    "  maximum  3 ticks a record whatever its delay (slower than four for delays under 12)\n"
    "  four     a quarter of the delay, at least 1 tick\n"
    "  two      half the delay, at least 1 tick\n"
    "  same     the delay as recorded\n"
    "  half     twice the delay\n"
    "  slow     36 ticks a record whatever its delay\n"
    "The 36-tick pause before each further script of a list is scaled alike; the first\n"
    "record's 8 ticks are not. A tick is 1/18.2 s.\n\n"
    "A folder plays every script under it in name order, and each list under it as a\n"
    "list; the scripts a list of it names play in the list only. A list's names are\n"
    "looked for beside it, then in the program's folder. qxdtool.toml (or --config)\n"
    "holds any long option, an [env] and a [dosbox] table: see docs/runner.md.\n";

CLI::App* add_run_command(CLI::App& app, run_options& o) {
    CLI::App* run = app.add_subcommand("run", "play scripts in DOSBox, headless, with a verdict for CI");
    run->set_help_flag("-h,--help", "this help");
    add_run_options(*run, o);
    run->add_flag("--last-failed", o.last_failed,
                  std::string("play again what did not pass in the last run here (") + run::last_run_file + ")");
    run->add_option("--junit", o.junit, "write JUnit XML here")->type_name("FILE");
    run->add_option("--json", o.json, "write JSON here")->type_name("FILE");
    run->add_option("--report", o.report, "write an HTML report with pictures of every screen that differed here")
        ->type_name("DIR");
    run->footer(std::string(speeds_help) +
                "\n"
                "Exit status: 0 every script ran and every comparison passed; 1 a comparison, size or\n"
                "cursor check failed, or a script was missing, could not be opened, was incompatible\n"
                "or timed out; 2 usage error, unreadable input or no DOSBox. See docs/runner.md.");
    return run;
}

// Writes to the standard error stream directly, as it is given no stream of its own.
int run_usage_error(const std::string& message) {
    std::cerr << "qxdtool: run: " << message
              << "\nusage: qxdtool run SCRIPT.QXD|LIST.QXB|FOLDER... [options]; qxdtool run --help\n";
    return exit_usage;
}

// Returns exit_ok in two cases: with everything in `prepared` filled, or with only
// nothing_failed_last set and no scratch made. The caller has to look at that flag before it plays
// or cleans up. On any other status the scratch is already gone or was never made.
int prepare_run(const run_options& o, const char* command, const std::vector<std::string>& outputs,
                const std::string& report, prepared_run& prepared, std::ostream& err) {
    // For failures up to the making of the scratch folder; after it, fail_cleanly takes over.
    auto fail_now = [&](const std::string& message) { return fail(err, message, command); };
    const std::string prefix = std::string("qxdtool: ") + command + ": ";
    run::shard part;
    if (!o.shard.empty() && !parse_shard(o.shard, part))
        return fail_now("--shard needs I/N with 1 <= I <= N, not '" + o.shard + "'");
    // CLI11 takes "nan" and "inf" for numbers.
    if (!std::isfinite(o.timeout) || o.timeout <= 0 || o.timeout > max_timeout) {
        char text[64];
        std::snprintf(text, sizeof text, "%g", o.timeout);
        return fail_now(std::string("--timeout needs seconds above 0 and up to 86400, not ") + text);
    }
    std::vector<run::last_script> last;
    if (o.last_failed) {
        if (!o.targets.empty()) return fail_now("--last-failed plays what the last run named; give no target with it");
        std::string error;
        if (!run::read_last_run(run::last_run_file, last, error)) return fail_now(error);
        // Also true of an empty record, so a run that played nothing counts as having nothing to
        // repeat. That keeps last.front() below valid.
        if (std::none_of(last.begin(), last.end(), [](const auto& s) { return s.verdict != "passed"; })) {
            prepared.nothing_failed_last = true;
            return exit_ok;
        }
    } else if (o.targets.empty()) {
        return fail_now("no target: give scripts, lists or folders to play, or --last-failed");
    }
    const fs::path first = o.last_failed ? last.front().target : fs::path(o.targets.front());
    run::run_setup& setup = prepared.setup;
    std::vector<run::suite>& plans = prepared.plans;
    std::string error;
    if (!prepare_program_setup(o.program, first, command, setup, error)) return fail_now(error);
    // Declared after the set-up succeeded because it removes setup.scratch, which has its value
    // only then.
    auto fail_cleanly = [&](const std::string& message, int status = exit_usage) {
        std::error_code ec;
        fs::remove_all(setup.scratch, ec);
        err << prefix << message << "\n";
        return status;
    };
    const bool planned = o.last_failed ? run::plan_last_failed(last, setup.drive_c, plans, error)
                                       : run::plan_targets(o.targets, setup.drive_c, plans, error);
    if (!planned) return fail_cleanly(error);
    if (!o.keep.empty()) {
        // Runs before keep_shard, so the shards divide the scripts whose names match and not the
        // full list.
        run::keep_named(plans, o.keep);
        // A check failure and not a usage error: the option is well formed, but a run that plays
        // nothing must not look like a pass.
        if (plans.empty())
            return fail_cleanly("-k " + o.keep + ": no script's name holds it; nothing played", exit_check_failed);
    }
    if (!o.shard.empty()) run::keep_shard(plans, part);

    // Checked once the plans have been narrowed, so the comparison is with what this run will
    // read, and before anything is played or written.
    for (const std::string& output : outputs) {
        if (output.empty()) continue;
        if (const std::string input = input_named_by(output, plans); !input.empty())
            return fail_cleanly(output + ": is " + input + ", which the run reads; nothing played");
    }

    // An empty shard is a matrix wider than the list; an empty list is a
    // mistake that must not pass for a clean run.
    for (const auto& plan : plans)
        if (plan.scripts.empty() && o.shard.empty()) {
            // Only noted here. The other targets are still played, and run_run turns the flag into
            // a failing status at the end.
            err << prefix << plan.word << " names no script\n";
            prepared.names_nothing = true;
        }

    bool fast = o.fast;
    // QEMU runs ahead of the clock by itself; DOSBox on libfaketime's.
    if (fast && setup.emulator == run::emulator_kind::dosbox && !run::can_set_clock()) {
        // A missing library costs time, not correctness, so the run goes on at normal speed with a
        // notice.
        err << prefix << "--fast needs libfaketime, which is not installed; playing in real time\n";
        fast = false;
    }
    setup.variable = variable_words(o);
    // hardware_concurrency may return 0 when it cannot tell, and max makes that one job.
    setup.jobs = o.jobs != 0 ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
    // In place, a script played twice at once would append to one NAME.ACT.
    if (o.program.in_place && setup.jobs > 1) {
        // insert reports whether the path was new, so the second plan entry for one file is the
        // one that trips the check. Setting `jobs` to 1 also makes the condition false from then
        // on, which limits the notice to one.
        std::set<fs::path> scripts;
        for (const auto& plan : plans)
            for (const auto& s : plan.scripts)
                if (s.drive == 'C' && !s.host.empty() && !scripts.insert(s.host).second && setup.jobs > 1) {
                    err << prefix << "--in-place: " << s.name
                        << " is played more than once; playing one script at a time\n";
                    setup.jobs = 1;
                }
    }
    // The runner's own outputs, should they lie in the program's folder.
    std::vector<std::string> left_out = outputs;
    left_out.push_back(report);
    left_out.push_back(run::last_run_file);
    // Made absolute so that they can be compared with files in the program's folder wherever that
    // is. Options that were not given are empty and are passed over.
    for (const std::string& output : left_out)
        if (!output.empty()) setup.left_out.push_back(fs::absolute(output));
    for (const auto& plan : plans) setup.left_out.push_back(plan.log);
    setup.timeout = o.timeout;
    setup.fast = fast;
    setup.keep_scratch = o.keep_scratch;
    // A std::function has to be copyable and a once_flag is not, so it sits behind a shared
    // pointer. All copies of the callback share it, and call_once prints the list one time even if
    // jobs call together.
    auto skipped_noted = std::make_shared<std::once_flag>();
    // `prefix` is copied because it ends with this function. `err` is held by reference, so the
    // stream must outlive the set-up.
    setup.skipped_files = [skipped_noted, prefix, &err](const std::vector<std::string>& files) {
        std::call_once(*skipped_noted, [&] {
            for (const auto& file : files) err << prefix << file << ": not a file or folder, left out of the copies\n";
        });
    };
    // A pointer to the flag, not its value, so that playing sees a stop requested later.
    setup.interrupted = &run::stop_requested;
    return exit_ok;
}

// Deletes the scratch folder only; a program's folder used in place is not touched. Errors while
// deleting are ignored and do not change the run's status.
void remove_scratch(const prepared_run& prepared, const char* command, std::ostream& err) {
    std::error_code ec;
    if (prepared.setup.keep_scratch)
        err << "qxdtool: " << command << ": the scratch copies are in " << prepared.setup.scratch.string() << "\n";
    else
        fs::remove_all(prepared.setup.scratch, ec);
}

int run_run(const run_options& o, std::ostream& out, std::ostream& err) {
    prepared_run prepared;
    if (int status = prepare_run(o, "run", {o.junit, o.json}, o.report, prepared, err); status != exit_ok)
        return status;
    // Must come before the watching and remove_scratch, because in this case no scratch folder was
    // made.
    if (prepared.nothing_failed_last) {
        out << "every script passed in the last run; nothing to play\n0 passed, 0 failed\n";
        return exit_ok;
    }
    const std::vector<run::suite>& plans = prepared.plans;
    std::string error;
    run::watch_for_run_ends();

    // Each line is flushed so that a CI log shows progress as it happens. If the output can no
    // longer be written, as with a closed pipe, the run is asked to stop.
    auto results = run::play_suites(plans, prepared.setup, [&](const run::script_result& r) {
        if (!(out << run::progress_text(r) << std::flush)) run::stop_requested = true;
    });
    run::stop_watching();
    // Done before the test for a stop, so an interrupted run cleans up as well.
    remove_scratch(prepared, "run", err);
    // A stopped run writes no logs and no result files, and leaves the record of the last complete
    // run for --last-failed as it was.
    if (run::stop_requested) {
        std::string why;
        const int status = run::stop_status(why);
        err << "qxdtool: run: " << why << "\n";
        return status;
    }

    // From here a failed write sets the status but does not return, so the remaining files are
    // still written.
    int status = exit_ok;
    for (size_t i = 0; i < plans.size(); ++i) {
        std::ofstream log(plans[i].log, std::ios::binary);
        // results_of picks out the results of target i, so each target gets its own merged log.
        log << run::merged_log(plans[i], run::results_of(i, results));
        if (!log.flush()) status = fail(err, plans[i].log.string() + ": cannot write the log");
    }
    if (!o.junit.empty() && !run::write_junit(o.junit, plans, results, error)) status = fail(err, error);
    if (!o.json.empty() && !run::write_json(o.json, plans, results, error)) status = fail(err, error);
    // Written on every completed run, passed or not, since --last-failed, diff and accept read it
    // later.
    if (!run::write_last_run(run::last_run_file, plans, results, error)) status = fail(err, error);
    if (!o.report.empty()) {
        std::vector<report::script_run> runs;
        // The report takes its own record of each script, so the fields must be given in the order
        // script_run declares them.
        for (const auto& r : results) runs.push_back({r.plan.name, r.plan.host, r.log, r.verdict, r.note});
        if (!report::write_report(o.report, runs, error)) status = fail(err, o.report + ": " + error);
    }

    size_t passed = 0;
    // The comparison adds 1 or 0. With 12 results and 9 passed the line reads "9 passed, 3
    // failed".
    for (const auto& r : results) passed += r.verdict == "passed";
    out << passed << " passed, " << results.size() - passed << " failed\n";
    // A file that could not be written outranks failed scripts: the status is then the usage one,
    // whatever the counts say.
    if (status != exit_ok) return status;
    // A target that named no script fails the run even when everything that was played passed.
    return passed == results.size() && !prepared.names_nothing ? exit_ok : exit_check_failed;
}

}  // namespace qxdtool
