// Reads and writes for the script formats through the kernel's DOS file services.
#include "vellimar/engine/handle_streams.h"

#include "files/dos_files.h"
#include "platform/image.h"
#include "vellimar/kernel/dos_services.h"

namespace engine {

namespace {

uint16_t read_handle(void* context, uint8_t* buffer, uint16_t count) {
    const uint16_t read = files::read_file(*static_cast<uint16_t*>(context), buffer, count);
    // On failure AX holds the error code, not a count.
    return files::dos_error == 0 ? read : 0;
}

OPTIONAL_RESIDENT_SHARED bool write_handle(void* context, const uint8_t* buffer, uint16_t count) {
    const uint16_t written = files::write_file(*static_cast<uint16_t*>(context), buffer, count);
    return files::dos_error == 0 && written == count;
}

}  // namespace

script::byte_source make_file_source(uint16_t& handle) { return {&handle, read_handle}; }
script::byte_sink make_file_sink(uint16_t& handle) { return {&handle, write_handle}; }

uint16_t open_for_appending(const char* name) {
    uint16_t handle = files::open_file(name);
    if (files::dos_error != 0) handle = files::create_file(name, 0);
    if (files::dos_error != 0) return handle;
    files::seek_file(handle, 0, 0, files::seek_from_end);
    // Writing anywhere but at the end would overwrite what is there.
    if (files::dos_error != 0) {
        const uint16_t error = files::dos_error;
        files::close_file(handle);
        files::dos_error = error;
    }
    return handle;
}

}  // namespace engine
