// PNG files through libpng's simplified interface.
#include "tools/qxdtool/report/rgb_image.h"

#include <png.h>

namespace qxdtool::report {

// Hands the picture to libpng as 8-bit RGB, top row first; the row stride of 0 tells it that rows
// are packed without padding, as rgb_image stores them.
bool write_png(const std::string& path, const rgb_image& image, std::string& error) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGB;
    if (png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr)) return true;
    error = path + ": cannot write the picture: " + png.message;
    png_image_free(&png);
    return false;
}

}  // namespace qxdtool::report
