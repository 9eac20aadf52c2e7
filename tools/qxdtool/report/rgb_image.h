// An RGB picture in memory and its PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qxdtool::report {

struct rgb {
    uint8_t red, green, blue;
    bool operator==(const rgb&) const = default;
};

struct rgb_image {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> pixels;  // rows top to bottom, three bytes a pixel

    rgb_image() = default;
    rgb_image(unsigned w, unsigned h) : width(w), height(h), pixels(size_t(w) * h * 3) {}
    rgb at(unsigned x, unsigned y) const {
        const uint8_t* p = &pixels[(size_t(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
    void set(unsigned x, unsigned y, rgb colour) {
        uint8_t* p = &pixels[(size_t(y) * width + x) * 3];
        p[0] = colour.red, p[1] = colour.green, p[2] = colour.blue;
    }
};

// False, with `error` set, when the file cannot be written.
bool write_png(const std::string& path, const rgb_image& image, std::string& error);

}  // namespace qxdtool::report
