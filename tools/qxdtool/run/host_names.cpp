/*
 * Matches DOS names to host files by listing a folder and comparing names without regard to letter
 * case. resolve_dos_path walks a DOS path one part at a time through find_ignoring_case, which
 * also does companion_file's lookup; dos_name_problem splits a path the same way but judges only
 * its spelling and does not look at the disk. Errors while listing are not reported, so a folder
 * that cannot be read looks like one without a match.
 */
#include "tools/qxdtool/run/host_names.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "tools/qxdtool/host/host_files.h"

namespace qxdtool::run {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> case_variants(const fs::path& folder, const std::string& name) {
    std::vector<fs::path> found;
    std::error_code error;
    // An empty `folder` is listed as ".", but the paths found are built on `folder` itself, so a
    // relative name stays as the caller wrote it.
    for (fs::directory_iterator entry(folder.empty() ? "." : folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (equal_ignoring_case(entry->path().filename().string(), name))
            found.push_back(folder / entry->path().filename());
    }
    // A directory is listed in no particular order; sorting makes the first match the same on
    // every call.
    std::sort(found.begin(), found.end());
    return found;
}

// Why DOS cannot open a file by this one part of a path, or "" when it can.
// Bytes above 7Fh are left to DOS, which upper-cases some of them.
std::string name_part_problem(const std::string& name) {
    if (name.find(' ') != std::string::npos) return "holds a blank, where DOS ends a name";
    for (char c : name) {
        // Without the cast, a byte above 7Fh would be negative where char is signed, and be
        // refused as a control character.
        if (static_cast<unsigned char>(c) < ' ' || std::string("\"*+,/:;<=>?[\\]|").find(c) != std::string::npos)
            return "holds a character DOS does not allow in a name";
    }
    const size_t dot = name.find('.');
    const std::string base = name.substr(0, dot), extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    // The name is split at its first dot, so "A.B.C" has the extension "B.C": three characters
    // long, and refused only for the dot in it.
    if (base.empty() || base.size() > 8 || extension.size() > 3 || extension.find('.') != std::string::npos)
        return "is a long name (DOS opens only 8.3 names)";
    return "";
}

}  // namespace

fs::path find_ignoring_case(const fs::path& folder, const std::string& name) {
    std::error_code error;
    if (fs::exists(folder / name, error)) return folder / name;
    auto found = case_variants(folder, name);
    return found.empty() ? folder / name : found.front();
}

void remove_ignoring_case(const fs::path& path) {
    std::error_code error;
    for (const auto& variant : case_variants(path.parent_path(), path.filename().string())) fs::remove(variant, error);
}

std::string upper_case(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

fs::path resolve_dos_path(const fs::path& drive_c, const std::string& dos_path, std::string& problem) {
    std::string rest = dos_path;
    if (rest.size() >= 2 && rest[1] == ':') {
        if (upper_case(rest.substr(0, 1)) != "C") {
            problem = "names drive " + upper_case(rest.substr(0, 2)) + ", where only C: holds the program's folder";
            return {};
        }
        rest = rest.substr(2);
    }
    fs::path at = drive_c;
    size_t start = 0;
    // `<=` lets the loop end by itself: after the last part `start` is one past the size. A
    // leading, doubled or trailing separator gives an empty part, which is skipped.
    while (start <= rest.size()) {
        size_t end = rest.find_first_of("\\/", start);
        if (end == std::string::npos) end = rest.size();
        const std::string part = rest.substr(start, end - start);
        if (part == "..") {
            // At the root ".." changes nothing, so "..\A.TXT" names the same file as "A.TXT".
            if (at != drive_c) at = at.parent_path();
        } else if (!part.empty() && part != ".") {
            // A part that does not exist is appended as it stands; the check after the loop then
            // finds no file.
            at = find_ignoring_case(at, part);
        }
        start = end + 1;
    }
    std::error_code error;
    if (!fs::is_regular_file(at, error)) {
        problem = "no such file in " + drive_c.string();
        return {};
    }
    return at;
}

std::string dos_name_problem(const std::string& dos_path) {
    std::string rest = dos_path.size() >= 2 && dos_path[1] == ':' ? dos_path.substr(2) : dos_path;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find_first_of("\\/", start);
        if (end == std::string::npos) end = rest.size();
        const std::string part = rest.substr(start, end - start);
        if (!part.empty() && part != "." && part != "..") {
            const std::string problem = name_part_problem(part);
            if (!problem.empty()) return "'" + part + "' " + problem;
        }
        start = end + 1;
    }
    return "";
}

std::string dos_path_of(const fs::path& relative) {
    std::string result;
    for (const auto& part : relative) result += (result.empty() ? "" : "\\") + upper_case(part.string());
    return result;
}

fs::path companion_file(const fs::path& file, const std::string& extension) {
    // With "LOG", test1.qxd gives TEST1.LOG, or test1.log when that is what stands beside it.
    const std::string name = upper_case(file.stem().string()) + "." + extension;
    return find_ignoring_case(file.parent_path(), name);
}

}  // namespace qxdtool::run
