// Reads and writes for the script formats through the kernel's DOS file services.
#include "vellimar/engine/file_streams.h"

#include "vellimar/kernel/dos_services.h"

namespace engine {

namespace {

uint16_t read_handle(void* context, uint8_t* buffer, uint16_t count) {
    const uint16_t read = kernel::read_file(*static_cast<uint16_t*>(context), buffer, count);
    // On failure AX holds the error code, not a count.
    return kernel::dos_error == 0 ? read : 0;
}

bool write_handle(void* context, const uint8_t* buffer, uint16_t count) {
    const uint16_t written = kernel::write_file(*static_cast<uint16_t*>(context), buffer, count);
    return kernel::dos_error == 0 && written == count;
}

}  // namespace

script::byte_source make_file_source(uint16_t& handle) { return {&handle, read_handle}; }
script::byte_sink make_file_sink(uint16_t& handle) { return {&handle, write_handle}; }

}  // namespace engine
