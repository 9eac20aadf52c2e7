// Reads and writes for the script formats through the kernel's DOS file services.
#include "vellimar/engine/file_streams.h"

#include "platform/image.h"
#include "vellimar/kernel/dos_services.h"

namespace engine {

namespace {

uint16_t read_handle(void* context, uint8_t* buffer, uint16_t count) {
    const uint16_t read = kernel::read_file(*static_cast<uint16_t*>(context), buffer, count);
    // On failure AX holds the error code, not a count.
    return kernel::dos_error == 0 ? read : 0;
}

OPTIONAL_RESIDENT_SHARED bool write_handle(void* context, const uint8_t* buffer, uint16_t count) {
    const uint16_t written = kernel::write_file(*static_cast<uint16_t*>(context), buffer, count);
    return kernel::dos_error == 0 && written == count;
}

}  // namespace

script::byte_source make_file_source(uint16_t& handle) { return {&handle, read_handle}; }
script::byte_sink make_file_sink(uint16_t& handle) { return {&handle, write_handle}; }

uint16_t open_for_appending(const char* name) {
    uint16_t handle = kernel::open_file(name);
    if (kernel::dos_error != 0) handle = kernel::create_file(name, 0);
    if (kernel::dos_error != 0) return handle;
    kernel::seek_file(handle, 0, 0, kernel::seek_from_end);
    // Writing anywhere but at the end would overwrite what is there.
    if (kernel::dos_error != 0) {
        const uint16_t error = kernel::dos_error;
        kernel::close_file(handle);
        kernel::dos_error = error;
    }
    return handle;
}

}  // namespace engine
