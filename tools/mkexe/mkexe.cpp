// mkexe: turns a linked real-mode ELF image into a DOS MZ executable with no
// relocations. The load image is the ELF's loadable bytes by load address;
// entry, stack and memory size come from the __mz_* symbols that the
// linker script defines.
#include <elf.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// Reads a 32-bit ELF file into memory, copies its loadable segments into a zero-filled image and
// writes that image behind a 32-byte MZ header. The symbol table is read first, because the image
// size that bounds the copies and the header's entry, stack and memory values are symbol values.
// Errors end the process through fail(), and the output is opened only once header and image are
// complete, so a rejected input leaves an existing output file as it was. main fills this struct
// by position, so the order of its fields matters.
struct layout {
    uint32_t entry = 0, data_paragraph = 0, image_size = 0, memory_size = 0, stack_top = 0;
};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "mkexe: %s\n", what.c_str());
    std::exit(1);
}

// Copies the value out instead of casting a pointer, so the offset needs no alignment.
template <typename T>
T read_at(const std::vector<uint8_t>& file, size_t offset) {
    if (offset + sizeof(T) > file.size()) fail("truncated ELF file");
    T value;
    std::memcpy(&value, file.data() + offset, sizeof(T));
    return value;
}

// A later symbol of the same name replaces an earlier one in the map.
std::map<std::string, uint32_t> read_symbols(const std::vector<uint8_t>& file, const Elf32_Ehdr& eh) {
    std::map<std::string, uint32_t> symbols;
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        auto sh = read_at<Elf32_Shdr>(file, eh.e_shoff + i * sizeof(Elf32_Shdr));
        if (sh.sh_type != SHT_SYMTAB) continue;
        // sh_link of a symbol table section is the index of the section that holds its names.
        auto strtab = read_at<Elf32_Shdr>(file, eh.e_shoff + sh.sh_link * sizeof(Elf32_Shdr));
        for (size_t off = 0; off + sizeof(Elf32_Sym) <= sh.sh_size; off += sizeof(Elf32_Sym)) {
            auto sym = read_at<Elf32_Sym>(file, sh.sh_offset + off);
            size_t name = strtab.sh_offset + sym.st_name;
            if (name >= file.size()) fail("bad symbol name");
            symbols[reinterpret_cast<const char*>(file.data() + name)] = sym.st_value;
        }
    }
    return symbols;
}

// Stores the low byte first, so 0x1234 becomes 34 12. The parameter is 32 bits wide so that a
// value too large for the field ends the program instead of losing its upper bits.
void put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    if (v > 0xFFFF) fail("MZ header field out of range");
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

}  // namespace

int main(int argc, char** argv) {
    bool whole_memory = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--whole-memory")
            whole_memory = true;
        else
            files.push_back(a);
    }
    if (files.size() != 2) fail("usage: mkexe [--whole-memory] IN.elf OUT.EXE");

    std::ifstream in(files[0], std::ios::binary);
    if (!in) fail("cannot open " + files[0]);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto eh = read_at<Elf32_Ehdr>(file, 0);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS32)
        fail(files[0] + " is not a 32-bit ELF file");

    auto symbols = read_symbols(file, eh);
    auto symbol = [&](const char* name) {
        auto it = symbols.find(name);
        if (it == symbols.end()) fail(std::string("symbol ") + name + " missing: link with platform/dos/program.ld");
        return it->second;
    };
    layout l{symbol("__mz_entry"), symbol("__mz_data_paragraph"), symbol("__mz_image_size"), symbol("__mz_memory_size"),
             symbol("__mz_stack_top")};

    std::vector<uint8_t> image(l.image_size, 0);
    for (unsigned i = 0; i < eh.e_phnum; ++i) {
        auto ph = read_at<Elf32_Phdr>(file, eh.e_phoff + i * sizeof(Elf32_Phdr));
        if (ph.p_type != PT_LOAD || ph.p_filesz == 0) continue;
        if (ph.p_paddr + ph.p_filesz > image.size()) fail("loadable segment beyond the image size");
        if (ph.p_offset + ph.p_filesz > file.size()) fail("truncated ELF segment");
        std::memcpy(image.data() + ph.p_paddr, file.data() + ph.p_offset, ph.p_filesz);
    }

    constexpr size_t header_size = 32;
    const size_t file_size = header_size + image.size();
    const uint32_t extra_paragraphs = (l.memory_size - l.image_size + 15) / 16;
    std::vector<uint8_t> header(header_size, 0);
    header[0] = 'M';
    header[1] = 'Z';
    put16(header, 2, file_size % 512);
    put16(header, 4, uint32_t((file_size + 511) / 512));
    put16(header, 6, 0);                  // relocations
    put16(header, 8, header_size / 16);   // header paragraphs
    put16(header, 10, extra_paragraphs);  // minimum allocation beyond the image
    put16(header, 12, whole_memory ? 0xFFFF : extra_paragraphs);
    put16(header, 14, l.data_paragraph);      // SS, relative to the load segment
    put16(header, 16, l.stack_top & 0xFFFF);  // 64 KiB stack top wraps to 0
    put16(header, 20, l.entry);               // IP
    put16(header, 22, 0);                     // CS
    put16(header, 24, 0x1C);                  // relocation table offset

    std::ofstream out(files[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data()), header.size());
    out.write(reinterpret_cast<const char*>(image.data()), image.size());
    if (!out) fail("cannot write " + files[1]);
    return 0;
}
