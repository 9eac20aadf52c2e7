// DOS (INT 21h) over a host folder as drive C:: files, renaming, directory search,
// directories, memory blocks, PSP, exec as a recorded call and termination.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "platform/sim/dos_state.h"

namespace platform::sim {
namespace {

namespace fs = std::filesystem;

// DOS error codes answered in AX with CF set.
constexpr uint16_t error_invalid_function = 0x01;
constexpr uint16_t error_file_not_found = 0x02;
constexpr uint16_t error_path_not_found = 0x03;
constexpr uint16_t error_too_many_handles = 0x04;
constexpr uint16_t error_access_denied = 0x05;
constexpr uint16_t error_invalid_handle = 0x06;
constexpr uint16_t error_chain_destroyed = 0x07;
constexpr uint16_t error_insufficient_memory = 0x08;
constexpr uint16_t error_invalid_block = 0x09;
constexpr uint16_t error_invalid_access = 0x0C;
constexpr uint16_t error_invalid_drive = 0x0F;
constexpr uint16_t error_no_more_files = 0x12;

// Thrown inside the services and turned into CF and AX by serve_dos.
struct dos_failure {
    // Goes into AX unchanged, so it must be one of the error constants above.
    uint16_t code;
};

constexpr uint8_t attribute_read_only = 0x01;
constexpr uint8_t attribute_hidden_system = 0x06;
constexpr uint8_t attribute_directory = 0x10;
constexpr uint8_t attribute_archive = 0x20;

// reset_dos sizes the handle table with this, so handles run from 0 to 19 and 15 of them are left
// for opened files and devices.
constexpr size_t handle_limit = 20;
constexpr size_t first_file_handle = 5;  // 0-4 are the standard devices
// Counts the characters before the closing zero: a name of exactly 128 passes read_asciiz, one of
// 129 is refused.
constexpr size_t path_limit = 128;
constexpr size_t console_line_limit = 127;

// The memory chain and DOS's own data.
constexpr uint16_t first_mcb_segment = environment_block_segment - 1;
constexpr uint16_t in_dos_offset = 0x0001;
constexpr uint16_t list_of_lists_offset = 0x0010;
constexpr uint16_t environment_paragraphs = program_psp_segment - environment_block_segment - 1;
// The system block at the top of conventional memory that links the upper
// blocks into the chain, and the owner DOS gives it.
constexpr uint16_t upper_link_segment = memory_top_segment - 1;
constexpr uint16_t system_owner = 0x0008;
constexpr uint16_t chain_top_linked = bios_code_segment;
// INT 21h AX=5801h strategy bits: upper memory only, upper memory first.
constexpr uint16_t strategy_upper_only = 0x40;
constexpr uint16_t strategy_upper_first = 0x80;

// The DTA's private part, where find next picks up.
constexpr uint16_t dta_search_position = 0x0D;
// Which list in dos_state::searches the DTA belongs to; the position before it is the next entry
// in that list. Both are 16-bit words.
constexpr uint16_t dta_search_index = 0x0F;
// The first public field, and so also the length of the private part that find_first clears.
constexpr uint16_t dta_attribute = 0x15;
constexpr uint16_t dta_time = 0x16;
constexpr uint16_t dta_date = 0x18;
constexpr uint16_t dta_size = 0x1A;
constexpr uint16_t dta_name = 0x1E;

// Character devices, which DOS finds under any extension in any directory.
constexpr std::string_view device_names[] = {"CON",  "NUL",  "PRN",  "AUX",  "CLOCK$", "COM1",
                                             "COM2", "COM3", "COM4", "LPT1", "LPT2",   "LPT3"};

// The dot is absent because to_fcb_name splits at it first. '*' and '?' are listed, so they are
// refused wherever wildcards are not allowed.
constexpr std::string_view invalid_name_characters = " \"*+,/:;<=>?[\\]|";

// Changes ASCII letters only; bytes above 0x7F stay as they are, whatever the host's locale.
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = upper(c);
    return u;
}

// An 8.3 name in the 11-character form of a directory entry, '?' for
// wildcards; nullopt when the text is no valid name.
std::optional<std::string> to_fcb_name(std::string_view name, bool wildcards) {
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    // A second dot makes the name invalid, but a trailing one does not: "NAME." has an empty
    // extension and gives the same result as "NAME".
    if (base.empty() || ext.find('.') != std::string_view::npos) return std::nullopt;
    std::string fcb(11, ' ');
    // Copies one part into its blank-padded field and returns false on a forbidden character.
    // Characters beyond the field's width are not looked at, so a bad character there does not
    // refuse the name.
    auto fill = [&](std::string_view part, size_t at, size_t width) {
        // DOS cuts over-long parts to 8 and 3 characters.
        for (size_t i = 0; i < part.size() && i < width; ++i) {
            char c = upper(part[i]);
            if (wildcards && c == '*') {
                // A '*' fills the rest of its field and ends the part, so "A*B.C" becomes 'A',
                // seven '?' and then "C" with two blanks.
                std::fill(fcb.begin() + long(at + i), fcb.begin() + long(at + width), '?');
                return true;
            }
            if (wildcards && c == '?') {
                fcb[at + i] = '?';
                continue;
            }
            // The cast matters where char is signed: without it bytes from 0x80 up would be
            // negative and count as control characters.
            if (uint8_t(c) < 0x20 || invalid_name_characters.find(c) != std::string_view::npos) return false;
            fcb[at + i] = c;
        }
        return true;
    };
    if (!fill(base, 0, 8) || !fill(ext, 8, 3)) return std::nullopt;
    return fcb;
}

// Undoes the padding of to_fcb_name: "README  TXT" has its last non-blank at 10, so three
// characters from 8 on follow the dot and give "README.TXT". Without an extension no dot is added.
// The base must not be blank, which to_fcb_name ensures.
std::string from_fcb_name(const std::string& fcb) {
    std::string name = fcb.substr(0, fcb.find_last_not_of(' ', 7) + 1);
    size_t ext_end = fcb.find_last_not_of(' ');
    if (ext_end >= 8) name += "." + fcb.substr(8, ext_end - 7);
    return name;
}

// The DOS name under which a host entry shows, if it has one: names that
// are already 8.3 without cutting, and never links, which could lead out.
std::optional<std::string> dos_name_of(const fs::directory_entry& entry) {
    std::error_code error;
    if (entry.is_symlink(error)) return std::nullopt;
    std::string name = entry.path().filename().string();
    auto fcb = to_fcb_name(name, false);
    // The round trip finds names that would be cut: "longfilename.txt" comes back as
    // "LONGFILE.TXT", differs from its own upper-case form and stays hidden. Lower-case host names
    // pass, because the comparison is made in upper case.
    if (!fcb || from_fcb_name(*fcb) != upper(name)) return std::nullopt;
    return from_fcb_name(*fcb);
}

// Both strings must be in the 11-character form. A '?' also matches the blank padding, which is
// how "A*" finds a file named just "A".
bool fcb_matches(const std::string& pattern, const std::string& fcb) {
    for (size_t i = 0; i < 11; ++i)
        if (pattern[i] != '?' && pattern[i] != fcb[i]) return false;
    return true;
}

// Leaves both words untouched when the host gives no time, so the caller's initial values stand.
void dos_time_of(const fs::path& path, uint16_t& time, uint16_t& date) {
    std::error_code error;
    auto written = fs::last_write_time(path, error);
    if (error) return;
    std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
    std::tm local{};
    localtime_r(&t, &local);
    // Hours start at bit 11, minutes at bit 5, and seconds are counted in twos: 13:45:30 gives 13
    // << 11 | 45 << 5 | 15 = 0x6DAF.
    time = uint16_t(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    // DOS years count from 1980 and tm_year from 1900, hence the 80; earlier years are held at
    // 1980 so that the shift never gets a negative number. tm_mon starts at 0, DOS months at 1.
    date = uint16_t(std::max(0, local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
}

// Looks at the owner's write bit alone. A path that does not exist is not read-only, so
// create_file can ask about a new name.
bool is_read_only(const fs::path& path) {
    std::error_code error;
    auto permissions = fs::status(path, error).permissions();
    return !error && fs::exists(path, error) && (permissions & fs::perms::owner_write) == fs::perms::none;
}

}  // namespace

// The INT 21h services, with the machine's private parts at hand.
class dos_services {
public:
    // An object lives for one call and holds only references. Whatever must last between calls
    // belongs in dos_state or in the machine's memory.
    dos_services(machine& m, biosregs& r) : m_(m), d_(*m.dos_), r_(r) {}

    void serve();
    void offer_upper_memory(uint16_t paragraphs);

private:
    // A memory block header, decoded. segment is that of the header itself; the memory handed out
    // starts one paragraph later. kind is 'M' when another block follows and 'Z' for the last,
    // owner 0 means free, and size counts paragraphs without the header.
    struct mcb {
        uint16_t segment;
        uint8_t kind;
        uint16_t owner;
        uint16_t size;
    };

    std::string read_asciiz(far_ptr p, size_t limit);
    void read_bytes(far_ptr p, void* into, uint16_t bytes);
    void write_bytes(far_ptr p, const void* from, uint16_t bytes);
    std::vector<std::string> parse_path(const std::string& dos_path, bool wildcards);
    fs::path host_path_of(const std::vector<std::string>& components, bool last_may_be_missing);
    fs::path resolve(far_ptr name, bool last_may_be_missing = true);
    dos_state::open_file& file_of(uint16_t handle);
    uint16_t free_handle();

    void create_file();
    void open_file();
    void close_file();
    void read_file();
    std::string console_keys(size_t limit);
    void read_console_line();
    void buffered_input();
    void write_file();
    void delete_file();
    void rename_file();
    void seek_file();
    void file_attributes();
    void device_information();
    bool open_device(far_ptr name, bool readable, bool writable);
    void find_first();
    void find_next();
    void change_directory();
    void current_directory();

    mcb read_mcb(uint16_t segment);
    void write_mcb(const mcb& block);
    std::vector<mcb> walk_chain();
    void merge_free_after(mcb& block);
    void split(mcb& block, uint16_t paragraphs);
    mcb find_block(uint16_t segment);
    bool allocate_first_fit(bool upper_only, uint16_t& largest);
    void allocate_memory();
    void memory_strategy();
    void link_upper_memory(bool linked);
    void free_memory();
    void resize_memory();
    void exec();
    void parse_file_name();
    void get_time();

    machine& m_;
    dos_state& d_;
    // Input and answer at once: services overwrite the caller's registers in place, and what they
    // set before throwing a dos_failure stays set. allocate_memory and resize_memory use this to
    // return a size in BX.
    biosregs& r_;
};

void machine::reset_dos(const fs::path& dos_root) {
    dos_ = std::make_unique<dos_state>();
    dos_->root = dos_root;
    dos_->files.resize(handle_limit);
    set_vector(0x21, install_code([this](biosregs& r) { dos_services(*this, r).serve(); }));

    // The list of lists has the first memory block just before it.
    far_ptr lists{list_of_lists_offset, dos_data_segment};
    write8({uint16_t(lists.off - 2), lists.seg}, uint8_t(first_mcb_segment));
    write8({uint16_t(lists.off - 1), lists.seg}, uint8_t(first_mcb_segment >> 8));

    // Environment block, then the program's PSP and image, then free memory.
    auto put_word = [this](far_ptr p, uint16_t v) {
        write8(p, uint8_t(v));
        write8(p.advanced(1), uint8_t(v >> 8));
    };
    auto put_mcb = [&](uint16_t segment, uint8_t kind, uint16_t owner, uint16_t size, const char* name) {
        write8({0, segment}, kind);
        put_word({1, segment}, owner);
        put_word({3, segment}, size);
        for (uint16_t i = 0; i < 8 && name[i]; ++i) write8({uint16_t(8 + i), segment}, uint8_t(name[i]));
    };
    put_mcb(first_mcb_segment, 'M', program_psp_segment, environment_paragraphs, "");
    put_mcb(program_psp_segment - 1, 'M', program_psp_segment, program_paragraphs, "PROGRAM");
    uint16_t free_segment = program_psp_segment + program_paragraphs;
    put_mcb(free_segment, 'Z', 0, uint16_t(memory_top_segment - free_segment - 1), "");

    static constexpr char environment[] = "COMSPEC=C:\\COMMAND.COM\0\0\1\0C:\\PROGRAM.EXE";
    for (uint16_t i = 0; i < sizeof environment; ++i) write8({i, environment_block_segment}, uint8_t(environment[i]));

    far_ptr psp{0, program_psp_segment};
    put_word(psp, 0x20CD);  // INT 20h
    put_word(psp.advanced(0x02), memory_top_segment);
    put_word(psp.advanced(0x2C), environment_block_segment);
    write8(psp.advanced(0x80), 0);
    write8(psp.advanced(0x81), '\r');
}

void machine::set_disk_space(uint64_t bytes) { dos_->disk_space = bytes; }
void machine::set_lost_writes_reported_whole(bool whole) { dos_->lost_writes_reported_whole = whole; }

void machine::offer_upper_memory(uint16_t paragraphs) {
    biosregs r{};
    dos_services(*this, r).offer_upper_memory(paragraphs);
}

// Writes the byte whose address AH=34h gives to programs.
void machine::set_in_dos(uint8_t value) { write8({in_dos_offset, dos_data_segment}, value); }

void machine::end_program_inside_call(uint8_t exit_code) {
    const far_ptr psp{0, dos_->current_psp};
    auto word_at = [this](far_ptr p) { return uint16_t(read8(p) | read8(p.advanced(1)) << 8); };
    const far_ptr terminate_address{word_at(psp.advanced(0x0A)), word_at(psp.advanced(0x0C))};
    set_vector(0x22, terminate_address);
    biosregs r{};
    if (has_code_at(terminate_address)) call_far(terminate_address, r);
    throw program_ended{exit_code, false};
}

std::string dos_services::read_asciiz(far_ptr p, size_t limit) {
    std::string s;
    for (uint16_t i = 0;; ++i) {
        char c = char(m_.read8(p.advanced(i)));
        if (c == 0) return s;
        // A name that does not end within the limit is no path.
        if (s.size() == limit) throw dos_failure{error_path_not_found};
        s += c;
    }
}

void dos_services::read_bytes(far_ptr p, void* into, uint16_t bytes) {
    auto* out = static_cast<uint8_t*>(into);
    for (uint16_t i = 0; i < bytes; ++i) out[i] = m_.read8(p.advanced(i));
}

void dos_services::write_bytes(far_ptr p, const void* from, uint16_t bytes) {
    auto* in = static_cast<const uint8_t*>(from);
    for (uint16_t i = 0; i < bytes; ++i) m_.write8(p.advanced(i), in[i]);
}

std::vector<std::string> dos_services::parse_path(const std::string& dos_path, bool wildcards) {
    std::string_view rest = dos_path;
    if (rest.size() >= 2 && rest[1] == ':') {
        if (upper(rest[0]) != 'C') throw dos_failure{error_path_not_found};
        // Only the drive is removed, so "C:FILE" without a separator is still relative to the
        // current directory.
        rest.remove_prefix(2);
    }
    std::vector<std::string> components;
    if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/'))
        rest.remove_prefix(1);
    else
        components = d_.current_directory;
    while (!rest.empty()) {
        size_t end = rest.find_first_of("\\/");
        std::string_view part = rest.substr(0, end);
        // A single trailing separator does not add a component: in "DIR\" the part "DIR" is the
        // last one. An empty part, as between doubled separators, is no valid name and ends in
        // path not found.
        bool last = end == std::string_view::npos || end + 1 == rest.size();
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (part == ".") continue;
        if (part == "..") {
            // Above the root lies the host, which DOS must never reach.
            if (components.empty()) throw dos_failure{error_path_not_found};
            // Works on the text alone; whether the component left behind exists on the host is not
            // checked.
            components.pop_back();
            continue;
        }
        auto fcb = to_fcb_name(part, wildcards && last);
        if (!fcb) throw dos_failure{error_path_not_found};
        components.push_back(from_fcb_name(*fcb));
        if (wildcards && last) components.back() = *fcb;
    }
    return components;
}

// Walks down from the root one component at a time and compares DOS names, so host files are found
// whatever their case and entries without a DOS name cannot be reached. No components give the
// root folder itself.
fs::path dos_services::host_path_of(const std::vector<std::string>& components, bool last_may_be_missing) {
    if (d_.root.empty()) throw dos_failure{error_path_not_found};
    fs::path path = d_.root;
    for (size_t i = 0; i < components.size(); ++i) {
        bool last = i + 1 == components.size();
        std::optional<fs::path> found;
        std::error_code error;
        // If the folder cannot be opened the iterator is empty, and the component counts as
        // missing.
        for (const auto& entry : fs::directory_iterator(path, error))
            if (dos_name_of(entry) == components[i]) found = entry.path();
        if (!found) {
            // The two errors differ: a missing directory on the way is path not found, a missing
            // last name is file not found. With last_may_be_missing the caller gets a path it can
            // create instead.
            if (!last) throw dos_failure{error_path_not_found};
            if (!last_may_be_missing) throw dos_failure{error_file_not_found};
            // New files get upper-case names on the host.
            return path / components[i];
        }
        if (!last && !fs::is_directory(*found)) throw dos_failure{error_path_not_found};
        path = *found;
    }
    return path;
}

fs::path dos_services::resolve(far_ptr name, bool last_may_be_missing) {
    auto components = parse_path(read_asciiz(name, path_limit), false);
    if (components.empty()) throw dos_failure{error_access_denied};  // the root is no file
    return host_path_of(components, last_may_be_missing);
}

// A slot is in use when it has a stream or is marked as a device. Slots 0-4 are never filled, so
// services that accept the standard handles must deal with them before calling this.
dos_state::open_file& dos_services::file_of(uint16_t handle) {
    if (handle >= d_.files.size() || !(d_.files[handle].stream || d_.files[handle].device))
        throw dos_failure{error_invalid_handle};
    return d_.files[handle];
}

// Gives the lowest free handle but does not reserve it; the slot counts as taken once the caller
// has filled it.
uint16_t dos_services::free_handle() {
    for (size_t h = first_file_handle; h < d_.files.size(); ++h)
        if (!d_.files[h].stream && !d_.files[h].device) return uint16_t(h);
    throw dos_failure{error_too_many_handles};
}

void dos_services::create_file() {
    // Device names are tried first, since otherwise creating "CON" would make a host file of that
    // name.
    if (open_device({r_.dx, r_.ds}, true, true)) return;
    fs::path path = resolve({r_.dx, r_.ds});
    // The host's permissions stand for the read-only attribute, also for a
    // test run by root, whom the host would let write.
    if (fs::is_directory(path) || is_read_only(path)) throw dos_failure{error_access_denied};
    // The handle first, so that a refused create leaves the file alone.
    uint16_t handle = free_handle();
    std::FILE* stream = std::fopen(path.c_str(), "w+b");
    if (!stream) throw dos_failure{error_access_denied};
    d_.files[handle] = {stream, path, true, true};
    r_.ax = handle;
}

void dos_services::open_file() {
    // The low three bits select reading (0), writing (1) or both (2); the remaining bits of AL are
    // ignored.
    uint8_t access = r_.al & 7;
    if (access > 2) throw dos_failure{error_invalid_access};
    if (open_device({r_.dx, r_.ds}, access != 1, access != 0)) return;
    fs::path path = resolve({r_.dx, r_.ds}, false);
    if (fs::is_directory(path) || (access != 0 && is_read_only(path))) throw dos_failure{error_access_denied};
    uint16_t handle = free_handle();
    // Write-only also opens with "r+b", because "wb" would empty the file. The readable flag
    // stored below is what makes read_file refuse such a handle.
    std::FILE* stream = std::fopen(path.c_str(), access == 0 ? "rb" : "r+b");
    if (!stream) throw dos_failure{error_access_denied};
    d_.files[handle] = {stream, path, access != 1, access != 0};
    r_.ax = handle;
}

void dos_services::close_file() {
    if (r_.bx < first_file_handle && r_.bx < d_.files.size()) return;  // the devices stay open
    auto& file = file_of(r_.bx);
    if (file.stream) std::fclose(file.stream);
    // Clearing the slot is what makes the handle available to free_handle again.
    file = {};
}

// The keys of one console line up to its Enter, at most `limit` of them kept.
std::string dos_services::console_keys(size_t limit) {
    // DOS reads the console a key at a time through the INT 16h vector, so
    // hooks on it see every key.
    std::string line;
    for (;;) {
        biosregs key{};
        key.ah = 0x10;
        m_.raise(0x16, key);
        if (key.al == '\r') break;
        if (key.al == '\b') {
            if (!line.empty()) line.pop_back();
        } else if (key.al != 0 && key.al != 0xE0 && line.size() < limit) {
            line += char(key.al);
        }
    }
    return line;
}

void dos_services::read_console_line() { d_.console_line = console_keys(console_line_limit) + "\r\n"; }

// AH=0Ah: DS:DX holds the room (Enter included) in its first byte; the
// count read goes to the second, the line and its Enter after it.
void dos_services::buffered_input() {
    const far_ptr buffer{r_.dx, r_.ds};
    uint8_t room = 0;
    read_bytes(buffer, &room, 1);
    if (room == 0) return;
    const std::string line = console_keys(size_t(room - 1)) + "\r";
    const uint8_t count = uint8_t(line.size() - 1);
    write_bytes(buffer.advanced(1), &count, 1);
    write_bytes(buffer.advanced(2), line.data(), uint16_t(line.size()));
}

void dos_services::read_file() {
    // Answered before the handle is looked at, so an empty read from the console does not wait for
    // a line.
    if (r_.cx == 0) {
        r_.ax = 0;
        return;
    }
    if (r_.bx <= 2) {
        // A new line is asked for only when the last one is used up. After typing "DIR", which is
        // held as 5 bytes, reads with CX=2 return 2, 2 and 1 bytes, and the next read waits for
        // keys again.
        if (d_.console_line.empty()) read_console_line();
        uint16_t count = uint16_t(std::min<size_t>(r_.cx, d_.console_line.size()));
        write_bytes({r_.dx, r_.ds}, d_.console_line.data(), count);
        d_.console_line.erase(0, count);
        r_.ax = count;
        return;
    }
    if (r_.bx < first_file_handle) {
        // Handles 3 and 4 have no input here and answer as if at the end of the file.
        r_.ax = 0;
        return;
    }
    auto& file = file_of(r_.bx);
    if (!file.readable) throw dos_failure{error_access_denied};
    if (file.device) {
        r_.ax = 0;
        return;
    }
    std::vector<uint8_t> data(r_.cx);
    std::fseek(file.stream, 0, SEEK_CUR);  // a read after a write needs a positioning call
    size_t count = std::fread(data.data(), 1, data.size(), file.stream);
    write_bytes({r_.dx, r_.ds}, data.data(), uint16_t(count));
    // Fewer bytes than asked for, or 0, is how the program learns of the end of the file; it is no
    // error and CF stays clear.
    r_.ax = uint16_t(count);
}

void dos_services::write_file() {
    std::string data(r_.cx, '\0');
    read_bytes({r_.dx, r_.ds}, data.data(), r_.cx);
    if (r_.bx < first_file_handle) {
        if (r_.bx <= 2) {
            m_.console_output_ += data;
            // The console is the screen: DOS writes it through the BIOS teletype.
            for (char c : data) m_.teletype(uint8_t(c));
        }
        if (r_.bx == 4) m_.printer_output_ += data;
        r_.ax = r_.cx;
        return;
    }
    auto& file = file_of(r_.bx);
    if (!file.writable) throw dos_failure{error_access_denied};
    if (file.device) {
        r_.ax = r_.cx;
        return;
    }
    std::fseek(file.stream, 0, SEEK_CUR);
    if (r_.cx == 0) {
        // A write of nothing cuts the file at the current position.
        long position = std::ftell(file.stream);
        std::fflush(file.stream);
        std::error_code error;
        fs::resize_file(file.path, uintmax_t(position), error);
        if (error) throw dos_failure{error_access_denied};
        r_.ax = 0;
        return;
    }
    if (d_.disk_space) {
        // Rewriting bytes takes no new room; growing the file does.
        long position = std::ftell(file.stream);
        std::error_code error;
        uint64_t size = fs::file_size(file.path, error);
        uint64_t growth =
            position + data.size() > size ? position + data.size() - std::max<uint64_t>(size, position) : 0;
        if (growth > *d_.disk_space) data.resize(data.size() - size_t(growth - *d_.disk_space));
        *d_.disk_space -= std::min(growth, *d_.disk_space);
    }
    r_.ax = uint16_t(std::fwrite(data.data(), 1, data.size(), file.stream));
    std::fflush(file.stream);
    if (d_.lost_writes_reported_whole) r_.ax = r_.cx;
}

void dos_services::delete_file() {
    fs::path path = resolve({r_.dx, r_.ds}, false);
    std::error_code error;
    if (fs::is_directory(path) || is_read_only(path) || !fs::remove(path, error))
        throw dos_failure{error_access_denied};
    d_.kept_attributes.erase(path);
}

void dos_services::rename_file() {
    fs::path from = resolve({r_.dx, r_.ds}, false);
    fs::path to = resolve({r_.di, r_.es});
    std::error_code error;
    // DOS renames only onto a free name.
    if (fs::exists(to, error)) throw dos_failure{error_access_denied};
    fs::rename(from, to, error);
    if (error) throw dos_failure{error_access_denied};
    if (auto kept = d_.kept_attributes.extract(from)) {
        kept.key() = to;
        d_.kept_attributes.insert(std::move(kept));
    }
}

void dos_services::seek_file() {
    auto& file = file_of(r_.bx);
    if (r_.al > 2) throw dos_failure{error_invalid_function};
    // CX is the high word and DX the low one: FFFFh and FFF6h mean -10 from the current position
    // or the end, but 4294967286 from the start.
    int32_t distance = int32_t(uint32_t(r_.cx) << 16 | r_.dx);
    int whence = r_.al == 0 ? SEEK_SET : r_.al == 1 ? SEEK_CUR : SEEK_END;
    // From the start the distance is unsigned, from elsewhere signed.
    long offset = r_.al == 0 ? long(uint32_t(distance)) : long(distance);
    if (std::fseek(file.stream, offset, whence) != 0) throw dos_failure{error_invalid_function};
    long position = std::ftell(file.stream);
    r_.ax = uint16_t(position);
    r_.dx = uint16_t(position >> 16);
}

void dos_services::file_attributes() {
    if (r_.al > 1) throw dos_failure{error_invalid_function};
    fs::path path = resolve({r_.dx, r_.ds}, false);
    // Hidden and system are kept beside the host's file; the rest is the host's.
    if (r_.al == 1) {
        if (uint8_t kept = r_.cx & attribute_hidden_system)
            d_.kept_attributes[path] = kept;
        else
            d_.kept_attributes.erase(path);
        return;
    }
    auto kept = d_.kept_attributes.find(path);
    r_.cx = fs::is_directory(path) ? attribute_directory
                                   : uint16_t(attribute_archive | (is_read_only(path) ? attribute_read_only : 0) |
                                              (kept == d_.kept_attributes.end() ? 0 : kept->second));
}

// Opens the name as a device if its last component, cut at the first dot, is in device_names:
// "C:\TEMP\con.txt" is CON. Otherwise it returns false with no handle taken and AX unchanged, and
// the caller goes on with a file.
bool dos_services::open_device(far_ptr name, bool readable, bool writable) {
    std::string path = read_asciiz(name, path_limit);
    size_t start = path.find_last_of("\\/:");
    std::string base = upper(path.substr(start == std::string::npos ? 0 : start + 1));
    base = base.substr(0, base.find('.'));
    if (std::find(std::begin(device_names), std::end(device_names), base) == std::end(device_names)) return false;
    uint16_t handle = free_handle();
    d_.files[handle] = {nullptr, {}, readable, writable, true};
    r_.ax = handle;
    return true;
}

void dos_services::device_information() {
    if (r_.al != 0) throw dos_failure{error_invalid_function};
    // Handles 0-4 are the standard devices; bit 7 marks a device, a file
    // has its drive number (C: = 2) in the low bits.
    if (r_.bx < first_file_handle) {
        r_.dx = 0x80;
        return;
    }
    r_.dx = file_of(r_.bx).device ? 0x80 : 0x02;
}

// Gathers and sorts all matches at once, keeps them in dos_state and lets find_next deliver the
// first. Files created or deleted later do not change a search that is under way.
void dos_services::find_first() {
    auto components = parse_path(read_asciiz({r_.dx, r_.ds}, path_limit), true);
    if (components.empty()) throw dos_failure{error_no_more_files};
    std::string pattern = components.back();
    components.pop_back();
    // A missing last directory is let through here so that the check below reports path not found;
    // with false it would be file not found.
    fs::path directory = host_path_of(components, true);
    if (!fs::is_directory(directory)) throw dos_failure{error_path_not_found};

    std::vector<dos_state::found_entry> matches;
    auto add = [&](const std::string& name, const fs::path& path, bool is_directory) {
        dos_state::found_entry e;
        e.name = name;
        e.attribute = is_directory ? attribute_directory : attribute_archive;
        std::error_code error;
        if (!is_directory) e.size = uint32_t(fs::file_size(path, error));
        dos_time_of(path, e.time, e.date);
        matches.push_back(e);
    };
    // Directories appear only when CX asks for them. Files are listed whatever the other attribute
    // bits say.
    bool with_directories = (r_.cx & attribute_directory) != 0;
    // Below the root DOS lists "." and ".." first.
    if (with_directories && !components.empty())
        for (std::string dots : {".", ".."})
            if (fcb_matches(pattern, (dots + "          ").substr(0, 11))) add(dots, directory, true);
    std::vector<std::pair<std::string, fs::directory_entry>> entries;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(directory, error))
        if (auto name = dos_name_of(entry)) entries.emplace_back(*name, entry);
    // The host lists a folder in no particular order; sorting gives programs the same sequence on
    // every run.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, entry] : entries) {
        bool is_directory = entry.is_directory(error);
        if (is_directory && !with_directories) continue;
        // The name came from dos_name_of, so converting it back to the 11-character form has a
        // result.
        if (fcb_matches(pattern, *to_fcb_name(name, false))) add(name, entry.path(), is_directory);
    }
    // Thrown before the DTA is touched, so a search without matches leaves the previous one there
    // usable.
    if (matches.empty()) throw dos_failure{error_no_more_files};

    far_ptr dta = d_.dta;
    for (uint16_t i = 0; i < dta_attribute; ++i) m_.write8(dta.advanced(i), 0);
    m_.write8(dta, 3);  // drive C:
    write_bytes(dta.advanced(1), pattern.data(), 11);
    m_.write8(dta.advanced(0x0C), r_.cl);
    // Each search gets a list of its own at the end, so a program that walks directories with one
    // DTA per level can go on with the outer search after the inner one.
    uint16_t index = uint16_t(d_.searches.size());
    d_.searches.push_back(std::move(matches));
    write_bytes(dta.advanced(dta_search_index), &index, 2);
    uint16_t position = 0;
    write_bytes(dta.advanced(dta_search_position), &position, 2);
    find_next();
}

void dos_services::find_next() {
    far_ptr dta = d_.dta;
    uint16_t index = 0, position = 0;
    read_bytes(dta.advanced(dta_search_index), &index, 2);
    read_bytes(dta.advanced(dta_search_position), &position, 2);
    if (index >= d_.searches.size() || position >= d_.searches[index].size()) throw dos_failure{error_no_more_files};
    const auto& e = d_.searches[index][position];
    ++position;
    write_bytes(dta.advanced(dta_search_position), &position, 2);
    m_.write8(dta.advanced(dta_attribute), e.attribute);
    write_bytes(dta.advanced(dta_time), &e.time, 2);
    write_bytes(dta.advanced(dta_date), &e.date, 2);
    write_bytes(dta.advanced(dta_size), &e.size, 4);
    char name[13] = {};
    e.name.copy(name, sizeof name - 1);
    write_bytes(dta.advanced(dta_name), name, sizeof name);
}

void dos_services::change_directory() {
    auto components = parse_path(read_asciiz({r_.dx, r_.ds}, path_limit), false);
    if (!fs::is_directory(host_path_of(components, true))) throw dos_failure{error_path_not_found};
    // Stored only after the directory was found, so a failed change keeps the old one.
    d_.current_directory = components;
}

void dos_services::current_directory() {
    // Here drives count from 1, with 0 for the current one, so C: is 3; AH=19h counts from 0 and
    // answers 2.
    if (r_.dl != 0 && r_.dl != 3) throw dos_failure{error_invalid_drive};
    std::string path;
    for (const auto& c : d_.current_directory) path += (path.empty() ? "" : "\\") + c;
    // The path has no drive and no leading backslash, as in "GAME\SAVE"; for the root only the
    // closing zero is written.
    write_bytes({r_.si, r_.ds}, path.c_str(), uint16_t(path.size() + 1));
    r_.ax = 0x0100;
}

dos_services::mcb dos_services::read_mcb(uint16_t segment) {
    uint8_t header[5];
    read_bytes({0, segment}, header, sizeof header);
    return {segment, header[0], uint16_t(header[1] | header[2] << 8), uint16_t(header[3] | header[4] << 8)};
}

// Rewrites the first five bytes only, so a name stored at offset 8 stays.
void dos_services::write_mcb(const mcb& block) {
    uint8_t header[5] = {block.kind, uint8_t(block.owner), uint8_t(block.owner >> 8), uint8_t(block.size),
                         uint8_t(block.size >> 8)};
    write_bytes({0, block.segment}, header, sizeof header);
}

std::vector<dos_services::mcb> dos_services::walk_chain() {
    std::vector<mcb> chain;
    for (uint32_t segment = first_mcb_segment;;) {
        if (segment >= (d_.upper_memory_linked ? chain_top_linked : memory_top_segment))
            throw dos_failure{error_chain_destroyed};
        mcb block = read_mcb(uint16_t(segment));
        if (block.kind != 'M' && block.kind != 'Z') throw dos_failure{error_chain_destroyed};
        chain.push_back(block);
        if (block.kind == 'Z') return chain;
        segment += block.size + 1u;
    }
}

// Takes in the free blocks that directly follow, whether or not the block itself is free, and
// writes the result back. Each one also yields its header's paragraph: 10 and 5 paragraphs make
// 16. Taking over the kind keeps the end of the chain marked.
void dos_services::merge_free_after(mcb& block) {
    while (block.kind == 'M') {
        mcb next = read_mcb(uint16_t(block.segment + block.size + 1));
        if (next.owner != 0 || (next.kind != 'M' && next.kind != 'Z')) break;
        block.size = uint16_t(block.size + next.size + 1);
        block.kind = next.kind;
    }
    write_mcb(block);
}

// Cuts the block to the given paragraphs and makes the rest a free block. From 100 cut to 40, the
// new header lies 41 above the old one and has size 59. The rest inherits the old kind, so it is
// written before the block becomes 'M'. The block must be at least as large as asked for; at equal
// size it is just written back.
void dos_services::split(mcb& block, uint16_t paragraphs) {
    if (block.size > paragraphs) {
        write_mcb({uint16_t(block.segment + paragraphs + 1), block.kind, 0, uint16_t(block.size - paragraphs - 1)});
        block.kind = 'M';
        block.size = paragraphs;
    }
    write_mcb(block);
}

// Takes the segment a program was given, one above the header. Searching the chain means that a
// segment which starts no block gets an error instead of being read as a header.
dos_services::mcb dos_services::find_block(uint16_t segment) {
    for (const mcb& block : walk_chain())
        if (block.segment + 1 == segment) return block;
    throw dos_failure{error_invalid_block};
}

bool dos_services::allocate_first_fit(bool upper_only, uint16_t& largest) {
    for (mcb block : walk_chain()) {
        if (block.owner != 0 || (upper_only && block.segment < memory_top_segment)) continue;
        // Freed neighbours merge when memory is next asked for.
        merge_free_after(block);
        if (block.size >= r_.bx) {
            block.owner = d_.current_psp;
            split(block, r_.bx);
            r_.ax = uint16_t(block.segment + 1);
            return true;
        }
        largest = std::max(largest, block.size);
    }
    return false;
}

// The strategy's fit variants are all first fit here; only where it looks
// first matters to the tests.
void dos_services::allocate_memory() {
    uint16_t largest = 0;
    const bool upper =
        d_.upper_memory_linked && (d_.allocation_strategy & (strategy_upper_only | strategy_upper_first));
    if (upper && allocate_first_fit(true, largest)) return;
    if (!(upper && (d_.allocation_strategy & strategy_upper_only)) && allocate_first_fit(false, largest)) return;
    r_.bx = largest;
    throw dos_failure{error_insufficient_memory};
}

void dos_services::memory_strategy() {
    switch (r_.al) {
    case 0x00: r_.ax = d_.allocation_strategy; break;
    case 0x01: d_.allocation_strategy = r_.bx; break;
    case 0x02: r_.al = d_.upper_memory_linked ? 1 : 0; break;
    case 0x03:
        // DOS without upper memory refuses the link.
        if (!d_.upper_memory) throw dos_failure{error_invalid_function};
        link_upper_memory(r_.bx != 0);
        break;
    default: throw dos_failure{error_invalid_function};
    }
}

// The last conventional block ends the chain while the upper blocks are
// not linked.
void dos_services::link_upper_memory(bool linked) {
    for (mcb block : walk_chain())
        if (block.segment + block.size + 1 == upper_link_segment) {
            block.kind = linked ? 'M' : 'Z';
            write_mcb(block);
        }
    d_.upper_memory_linked = linked;
}

void dos_services::offer_upper_memory(uint16_t paragraphs) {
    mcb last = walk_chain().back();
    if (last.segment + last.size + 1 != memory_top_segment || last.owner != 0)
        throw std::logic_error("sim: upper memory needs conventional memory ending free at its top");
    last.size = uint16_t(last.size - 1);
    write_mcb(last);
    write_mcb({upper_link_segment, 'M', system_owner, uint16_t(upper_memory_segment - upper_link_segment - 1)});
    write_bytes({8, upper_link_segment}, "SC\0\0\0\0\0\0", 8);
    write_mcb({upper_memory_segment, 'Z', 0, paragraphs});
    d_.upper_memory = true;
}

// Only marks the block as free; joining it with its neighbours is left to merge_free_after.
void dos_services::free_memory() {
    mcb block = find_block(r_.es);
    block.owner = 0;
    write_mcb(block);
}

void dos_services::resize_memory() {
    mcb block = find_block(r_.es);
    // Merging comes first for shrinking too, so the part split off already includes the free
    // memory behind the block.
    merge_free_after(block);
    // The resized block belongs to whoever resizes it.
    block.owner = d_.current_psp;
    if (block.size < r_.bx) {
        // On failure the block keeps the space it merged, and BX reports that size, so a second
        // call with this BX succeeds.
        write_mcb(block);
        r_.bx = block.size;
        throw dos_failure{error_insufficient_memory};
    }
    split(block, r_.bx);
}

// Runs nothing: the program name and command tail are recorded in exec_calls_, and a later AH=4Dh
// reads return code 0.
void dos_services::exec() {
    if (r_.al != 0) throw dos_failure{error_invalid_function};
    exec_call call;
    call.program = read_asciiz({r_.dx, r_.ds}, path_limit);
    far_ptr parameters{r_.bx, r_.es};
    uint16_t tail_pointer[2];
    // The word at 0 of the parameter block is skipped; the tail's offset and segment follow at 2
    // and 4. The tail starts with its length byte.
    read_bytes(parameters.advanced(2), tail_pointer, sizeof tail_pointer);
    far_ptr tail{tail_pointer[0], tail_pointer[1]};
    uint8_t length = m_.read8(tail);
    call.tail.resize(length);
    read_bytes(tail.advanced(1), call.tail.data(), length);
    m_.exec_calls_.push_back(call);
    d_.child_return_code = 0;
    // The child's PSP would lie in the first free block; DOS leaves the DTA
    // pointing into it, so callers must set theirs again.
    for (const mcb& block : walk_chain())
        if (block.owner == 0) {
            d_.dta = {0x0080, uint16_t(block.segment + 1)};
            break;
        }
}

// Enough of AH=29h for a program's command tail: leading separators are
// skipped and the next word is put into the FCB as a blank-padded name.
void dos_services::parse_file_name() {
    far_ptr text{r_.si, r_.ds};
    uint16_t at = 0;
    auto separator = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '=' || c == '+'; };
    if (r_.al & 0x01)
        while (separator(char(m_.read8(text.advanced(at))))) ++at;
    far_ptr fcb{r_.di, r_.es};
    m_.write8(fcb, 0);
    for (uint16_t i = 1; i < 12; ++i) m_.write8(fcb.advanced(i), ' ');
    // Up to 11 characters are copied straight through, without splitting at a dot. With bit 0 of
    // AL set, " play now" gives "PLAY" padded with blanks, and SI moves on by 5 to the blank after
    // the word.
    for (uint16_t i = 1; i < 12; ++i) {
        const char c = char(m_.read8(text.advanced(at)));
        if (c == 0 || c == '\r' || separator(c)) break;
        m_.write8(fcb.advanced(i), uint8_t(upper(c)));
        ++at;
    }
    r_.si = uint16_t(r_.si + at);
    r_.al = 0;
}

void dos_services::get_time() {
    // 1,193,180 / 65,536 ticks per second.
    uint64_t hundredths = uint64_t(m_.tick_count()) * 6553600 / 1193180;
    r_.ch = uint8_t(hundredths / 360000 % 24);
    r_.cl = uint8_t(hundredths / 6000 % 60);
    r_.dh = uint8_t(hundredths / 100 % 60);
    r_.dl = uint8_t(hundredths % 100);
}

void dos_services::serve() {
    try {
        switch (r_.ah) {
        case 0x0A: buffered_input(); break;
        case 0x0E:
            r_.al = 3;  // drives A: to C:, of which C: is the only one
            break;
        case 0x19: r_.al = 2; break;
        case 0x1A: d_.dta = {r_.dx, r_.ds}; break;
        case 0x2F:
            r_.bx = d_.dta.off;
            r_.es = d_.dta.seg;
            break;
        case 0x25: m_.set_vector(r_.al, {r_.dx, r_.ds}); break;
        case 0x35: {
            far_ptr v = m_.vector(r_.al);
            r_.bx = v.off;
            r_.es = v.seg;
            break;
        }
        case 0x2C: get_time(); break;
        case 0x30:
            r_.ax = 0x0005;
            r_.bx = 0;
            r_.cx = 0;
            break;
        case 0x33:
            if (r_.al == 0)
                r_.dl = d_.break_flag;
            else if (r_.al == 1)
                d_.break_flag = r_.dl & 1;
            else if (r_.al == 5)
                r_.dl = 3;
            else if (r_.al == 6) {
                r_.bx = 0x0005;
                r_.dx = 0;
            } else
                r_.al = 0xFF;
            break;
        case 0x34:
            r_.es = dos_data_segment;
            r_.bx = in_dos_offset;
            break;
        case 0x3B: change_directory(); break;
        case 0x3C: create_file(); break;
        case 0x3D: open_file(); break;
        case 0x3E: close_file(); break;
        case 0x3F: read_file(); break;
        case 0x40: write_file(); break;
        case 0x41: delete_file(); break;
        case 0x42: seek_file(); break;
        case 0x43: file_attributes(); break;
        case 0x44: device_information(); break;
        case 0x47: current_directory(); break;
        case 0x48: allocate_memory(); break;
        case 0x49: free_memory(); break;
        case 0x4A: resize_memory(); break;
        case 0x58: memory_strategy(); break;
        case 0x29: parse_file_name(); break;
        case 0x4B: exec(); break;
        case 0x4C: throw program_ended{r_.al, false};
        case 0x31: {
            biosregs keep = r_;
            keep.ah = 0x4A;
            keep.es = d_.current_psp;
            keep.bx = r_.dx;
            dos_services(m_, keep).serve();
            throw program_ended{r_.al, true};
        }
        case 0x4D: r_.ax = d_.child_return_code; break;
        case 0x56: rename_file(); break;
        case 0x4E: find_first(); break;
        case 0x4F: find_next(); break;
        case 0x50: d_.current_psp = r_.bx; break;
        case 0x51:
        case 0x62: r_.bx = d_.current_psp; break;
        case 0x52:
            r_.es = dos_data_segment;
            r_.bx = list_of_lists_offset;
            break;
        default: {
            char text[48];
            std::snprintf(text, sizeof text, "sim: INT 21h AH=%02Xh is not simulated", r_.ah);
            throw std::runtime_error(text);
        }
        }
        r_.eflags &= ~flag_carry;
    } catch (const dos_failure& failure) {
        r_.ax = failure.code;
        r_.eflags |= flag_carry;
    }
}

}  // namespace platform::sim
