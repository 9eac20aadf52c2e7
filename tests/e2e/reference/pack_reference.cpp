// Host reference for PACKTEST: writes each pack case's packed bytes into the
// folder given as argument, with the same packer the DOS programs link.
#include <cstdio>
#include <string>

#include "tests/target/pack_cases.h"

namespace {

bool write_to_file(void* context, const uint8_t* buffer, uint16_t count) {
    return std::fwrite(buffer, 1, count, static_cast<std::FILE*>(context)) == count;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pack_reference FOLDER\n");
        return 2;
    }
    for (unsigned i = 0; i < target::pack_case_count; ++i) {
        const target::pack_case& c = target::pack_case_table[i];
        const std::string path = std::string(argv[1]) + "/" + c.file_name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || !target::pack_case_into(c, {file, write_to_file})) {
            std::fprintf(stderr, "pack_reference: cannot write %s\n", path.c_str());
            return 1;
        }
        std::fclose(file);
    }
    return 0;
}
