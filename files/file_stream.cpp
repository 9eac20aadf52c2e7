// Buffered file streams over the DOS file services.
#include "files/file_stream.h"

#include "files/dos_files.h"

namespace files {

namespace {

// Puts one 512-byte buffer between the caller and the DOS read and write calls. Both open
// functions end here, and the stream's fields are filled in only once the handle proves to be a
// file; it must run straight after the DOS call, whose dos_error it tests. From then on next and
// filled carry the state between calls: reading refills the buffer when next reaches filled,
// writing flushes it when full, and close_stream writes the remainder. A failure sets failed,
// which stops further reads and writes until a successful open clears it.
open_status started(file_stream& stream, uint16_t handle, bool writing) {
    if (dos_error != 0) return open_status::failed;
    // A device would answer a read by waiting at the keyboard or swallow a
    // whole script without a trace.
    if (is_device(handle)) {
        close_file(handle);
        // Set after close_file, which stores its own result in dos_error and would overwrite the
        // reason.
        dos_error = error_access_denied;
        return open_status::is_device;
    }
    stream.handle = handle;
    stream.is_open = true;
    stream.writing = writing;
    stream.failed = false;
    stream.next = 0;
    stream.filled = 0;
    return open_status::ok;
}

bool flush(file_stream& stream) {
    if (!stream.writing || stream.next == 0 || stream.failed) return !stream.failed;
    const uint16_t written = write_file(stream.handle, stream.buffer, stream.next);
    // DOS reports a full disk as a short count without an error.
    if (dos_error != 0 || written != stream.next) stream.failed = true;
    // Emptied after a failed write too, so next cannot stay at the buffer's end and index past it.
    stream.next = 0;
    return !stream.failed;
}

}  // namespace

open_status open_for_reading(file_stream& stream, const char* name) {
    stream.is_open = false;
    uint16_t handle = open_file(name);
    // Each test sees the dos_error of the latest call. A read-only file gives 5 and is retried
    // here; a missing one gives 2, skips the retry and is created below.
    if (dos_error == error_access_denied) handle = open_file_for_reading(name);
    if (dos_error == error_file_not_found) handle = create_file(name, 0);
    return started(stream, handle, false);
}

open_status open_for_writing(file_stream& stream, const char* name) {
    stream.is_open = false;
    const uint16_t handle = create_file(name, 0);
    return started(stream, handle, true);
}

uint32_t stream_length(file_stream& stream) {
    const uint32_t length = seek_file(stream.handle, 0, 0, seek_from_end);
    if (dos_error != 0) {
        stream.failed = true;
        return 0;
    }
    seek_file(stream.handle, 0, 0, seek_from_start);
    stream.next = 0;
    stream.filled = 0;
    return length;
}

uint16_t read_stream(file_stream& stream, void* buffer, uint16_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    uint16_t done = 0;
    while (done < count && !stream.failed) {
        if (stream.next == stream.filled) {
            const uint16_t read = read_file(stream.handle, stream.buffer, stream_buffer_size);
            if (dos_error != 0) stream.failed = true;
            // Zero bytes without an error is the end of the file, so failed stays clear. Reading
            // 600 bytes from a 600-byte file takes fills of 512 and 88.
            if (dos_error != 0 || read == 0) break;
            stream.next = 0;
            stream.filled = read;
        }
        out[done++] = stream.buffer[stream.next++];
    }
    return done;
}

bool write_stream(file_stream& stream, const void* buffer, uint16_t count) {
    const auto* in = static_cast<const uint8_t*>(buffer);
    for (uint16_t i = 0; i < count && !stream.failed; ++i) {
        stream.buffer[stream.next++] = in[i];
        if (stream.next == stream_buffer_size) flush(stream);
    }
    return !stream.failed;
}

bool close_stream(file_stream& stream) {
    if (!stream.is_open) return false;
    bool ok = flush(stream);
    close_file(stream.handle);
    // A close can fail too when DOS writes its last sectors then.
    if (dos_error != 0 && stream.writing) ok = false;
    stream.is_open = false;
    return ok;
}

}  // namespace files
