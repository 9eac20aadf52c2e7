#include "tools/qxdtool/run/suite.h"

#include <system_error>

#include "script/batch_list.h"
#include "script/companion_names.h"
#include "tools/qxdtool/host/host_files.h"
#include "tools/qxdtool/run/host_names.h"

namespace qxdtool::run {

namespace fs = std::filesystem;

namespace {

const char* refusal(script::name_problem problem) {
    switch (problem) {
    case script::name_problem::device: return "names a device";
    case script::name_problem::wild_cards: return "holds a wild card";
    case script::name_problem::no_extension: return "has no three-letter extension";
    case script::name_problem::none: break;
    }
    return "";
}

planned_script refused(planned_script s, const std::string& problem) {
    s.problem = problem;
    s.refused_log = "Can't open " + s.name;
    return s;
}

// The script drive's path of a script found there, as the one-entry list names it.
std::string on_script_drive(const fs::path& relative) {
    return std::string(1, script_drive) + ":\\" + dos_path_of(relative);
}

// As the batch player picks a name: a device, a pattern, a missing file and
// an existing one whose name gives no companion names are refused with the
// same line. A name DOS cannot open is refused too, before the host, which
// would find it, is asked. Beside a list outside the program's folder, a
// name without a drive is looked for first.
planned_script plan_list_entry(const std::string& name, const fs::path& drive_c, const fs::path& beside) {
    planned_script s;
    s.name = name;
    s.word = name;
    const script::name_problem problem = script::check_playable_name(name.c_str());
    if (problem == script::name_problem::device || problem == script::name_problem::wild_cards)
        return refused(s, refusal(problem));
    if (const std::string dos = dos_name_problem(name); !dos.empty()) return refused(s, "DOS cannot open it: " + dos);
    std::string missing;
    fs::path host;
    const bool has_drive = name.size() >= 2 && name[1] == ':';
    if (!beside.empty() && !has_drive) host = resolve_dos_path(beside, name, missing);
    if (!host.empty()) {
        s.drive = script_drive;
        s.root = beside;
        s.relative = host.lexically_relative(beside);
        s.word = on_script_drive(s.relative);
    } else {
        host = resolve_dos_path(drive_c, name, missing);
        if (host.empty()) {
            if (!beside.empty() && !has_drive)
                missing = "no such file in " + beside.string() + " or " + drive_c.string();
            return refused(s, missing);
        }
        s.root = drive_c;
        s.relative = host.lexically_relative(drive_c);
    }
    if (problem != script::name_problem::none) return refused(s, refusal(problem));
    s.host = host;
    return s;
}

// Blank names are dropped before sharding, so they take up no place in the count.
std::vector<std::string> list_names(const bytes& list) {
    script::memory_source memory{list.data(), list.size(), 0};
    script::batch_reader reader;
    script::start_batch_list(reader, script::make_byte_source(memory));
    char name[script::batch_name_max + 1];
    std::vector<std::string> names;
    while (script::read_batch_name(reader, name) == script::batch_read::name)
        if (name[0] != 0) names.push_back(name);
    return names;
}

}  // namespace

bool lies_inside(const fs::path& folder, const fs::path& file) {
    const fs::path relative = file.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

bool plan_suite(const fs::path& target, const fs::path& drive_c, const shard& part, suite& plan, std::string& error) {
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(drive_c, ec);
    const fs::path file = fs::weakly_canonical(fs::absolute(target), ec);
    plan = suite{};
    // As the command word is read: a name with a dot but no ".QXD" is a list.
    const std::string extension = target.extension().string();
    plan.is_list = !extension.empty() && !equal_ignoring_case(extension, ".QXD");
    plan.word = upper_case(target.filename().string());
    plan.given = target.string();
    plan.target = file;
    plan.log = companion_file(file, "LOG");
    const bool on_c = lies_inside(folder, file);

    if (!plan.is_list) {
        planned_script s;
        if (on_c) {
            s.root = folder;
            s.relative = file.lexically_relative(folder);
            s.name = dos_path_of(s.relative);
            s.word = s.name;
            plan.word = s.name;
        } else {
            // Only its own name reaches DOS: the drive holds it alone.
            s.drive = script_drive;
            s.root = file.parent_path();
            s.relative = file.filename();
            s.name = target.string();
            s.word = on_script_drive(s.relative);
        }
        const std::string dos = dos_name_problem(dos_path_of(s.relative));
        if (!fs::is_regular_file(file, ec))
            s = refused(s, "no such file");
        else if (!dos.empty())
            s = refused(s, "DOS cannot open it: " + dos);
        else if (script::check_playable_name(s.word.c_str()) != script::name_problem::none)
            s = refused(s, refusal(script::check_playable_name(s.word.c_str())));
        else
            s.host = file;
        // One script is the first of a list of one, in the first shard only.
        if (part.index == 1) plan.scripts.push_back(s);
        return true;
    }

    bytes list;
    const int read_error = read_file(target.string(), list);
    if (read_error != 0) {
        error = file_error(target.string(), "read", read_error);
        return false;
    }
    const auto names = list_names(list);
    for (size_t i = 0; i < names.size(); ++i) {
        if (i % part.count != part.index - 1) continue;
        plan.scripts.push_back(plan_list_entry(names[i], folder, on_c ? fs::path() : file.parent_path()));
        plan.scripts.back().index = i;
    }
    return true;
}

}  // namespace qxdtool::run
