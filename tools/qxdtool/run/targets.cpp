/*
 * Turns the targets of a command line into one flat vector of suites, then thins it out in place.
 * Each script or list goes through plan_suite, and a folder is first expanded into the files below
 * it. The narrowing functions drop the suites they empty and work on whatever is left, so a name
 * filter applied before the shard changes which scripts the shard counts.
 */
#include "tools/qxdtool/run/targets.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "tools/qxdtool/host/host_files.h"
#include "tools/qxdtool/run/host_names.h"
#include "tools/qxdtool/run/scratch_copy.h"

namespace qxdtool::run {

namespace fs = std::filesystem;

namespace {

bool has_extension(const fs::path& file, const char* extension) {
    return equal_ignoring_case(file.extension().string(), extension);
}

// Suites gather in a local vector first, so a file that fails to plan leaves `suites` without any
// of this folder's.
bool plan_folder(const fs::path& folder, const std::string& shown, const fs::path& drive_c, std::vector<suite>& suites,
                 std::string& error) {
    std::vector<fs::path> files;
    std::error_code ec;
    fs::recursive_directory_iterator entry(folder, ec), end;
    for (; !ec && entry != end; entry.increment(ec)) {
        if (entry->is_directory(ec) && is_version_control_folder(entry->path())) {
            entry.disable_recursion_pending();
            continue;
        }
        if (entry->is_regular_file(ec) &&
            (has_extension(entry->path(), ".QXD") || has_extension(entry->path(), ".QXB")))
            files.push_back(entry->path());
    }
    if (ec) {
        error = folder.string() + ": cannot read: " + ec.message();
        return false;
    }
    // The directory walk has no specified order; sorting keeps the plan, and with it the shards,
    // the same from run to run.
    std::sort(files.begin(), files.end());
    std::vector<suite> planned;
    // Filled from every list before any script is dropped, since a list can sort after the scripts
    // it names.
    std::set<fs::path> in_lists;
    for (const fs::path& file : files) {
        suite plan;
        // Shown as the tester would type it from where the folder was named.
        const std::string name = (fs::path(shown) / file.lexically_relative(folder)).string();
        if (!plan_suite(name, drive_c, {}, plan, error)) return false;
        if (plan.is_list)
            for (const auto& s : plan.scripts)
                if (!s.host.empty()) in_lists.insert(fs::weakly_canonical(s.host, ec));
        planned.push_back(std::move(plan));
    }
    for (auto& plan : planned)
        if (plan.is_list || !in_lists.contains(plan.target)) suites.push_back(std::move(plan));
    return true;
}

}  // namespace

bool plan_targets(const std::vector<std::string>& targets, const fs::path& drive_c, std::vector<suite>& suites,
                  std::string& error) {
    suites.clear();
    for (const std::string& target : targets) {
        std::error_code ec;
        if (fs::is_directory(target, ec)) {
            if (!plan_folder(target, target, drive_c, suites, error)) return false;
            continue;
        }
        suite plan;
        if (!plan_suite(target, drive_c, {}, plan, error)) return false;
        suites.push_back(std::move(plan));
    }
    return true;
}

void keep_named(std::vector<suite>& suites, const std::string& text) {
    // An empty text is found in every name, so it removes no script.
    const std::string wanted = upper_case(text);
    for (auto& plan : suites)
        std::erase_if(plan.scripts,
                      [&](const planned_script& s) { return upper_case(s.name).find(wanted) == std::string::npos; });
    std::erase_if(suites, [](const suite& plan) { return plan.scripts.empty(); });
}

void keep_shard(std::vector<suite>& suites, const shard& part) {
    // The position runs on across suites, and part.count must not be zero. With suites of 3 and 2
    // scripts and shard 2 of 2, positions 1 and 3 stay: the second script of the first suite and
    // the first of the second.
    size_t at = 0;
    for (auto& plan : suites)
        std::erase_if(plan.scripts, [&](const planned_script&) { return at++ % part.count != part.index - 1; });
    std::erase_if(suites, [](const suite& plan) { return plan.scripts.empty(); });
}

size_t script_count(const std::vector<suite>& suites) {
    size_t count = 0;
    for (const auto& plan : suites) count += plan.scripts.size();
    return count;
}

}  // namespace qxdtool::run
