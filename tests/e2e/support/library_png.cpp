#include "e2e/support/library_png.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace keytoy {

bool readPngThroughLibpng(const std::string& path, RgbImage& image) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  // Eight bits a channel, red, green, blue and alpha, as the file has them: not
  // premultiplied.
  png.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) {
    png_image_free(&png);
    return false;
  }
  image = RgbImage{};
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
    image.pixels.push_back(
        static_cast<uint32_t>(bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2]));
    image.alpha.push_back(bytes[i + 3]);
  }
  return true;
}

}  // namespace keytoy
