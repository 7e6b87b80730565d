// Build-time tool: decodes a PNG to straight 8-bit RGBA and writes a C++ source that defines
// the pixels as `const std::uint8_t playnook::generated::SYMBOL[WIDTH * HEIGHT * 4]`.
// Usage: png_to_rgba INPUT.png OUTPUT.cpp SYMBOL WIDTH HEIGHT
// The expected size is given so that a resized icon fails the build instead of the program.
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct ImageGuard {
  png_image image{};
  ImageGuard() { image.version = PNG_IMAGE_VERSION; }
  ~ImageGuard() { png_image_free(&image); }
  ImageGuard(const ImageGuard&) = delete;
  ImageGuard& operator=(const ImageGuard&) = delete;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: png_to_rgba INPUT.png OUTPUT.cpp SYMBOL WIDTH HEIGHT\n";
    return 2;
  }
  const std::string input = argv[1];
  const std::string output = argv[2];
  const std::string symbol = argv[3];
  const unsigned long want_width = std::strtoul(argv[4], nullptr, 10);
  const unsigned long want_height = std::strtoul(argv[5], nullptr, 10);

  ImageGuard guard;
  png_image& image = guard.image;
  if (png_image_begin_read_from_file(&image, input.c_str()) == 0) {
    std::cerr << "png_to_rgba: " << input << ": " << image.message << "\n";
    return 1;
  }
  if (image.width != want_width || image.height != want_height) {
    std::cerr << "png_to_rgba: " << input << " is " << image.width << "x" << image.height << ", expected " << want_width
              << "x" << want_height << "\n";
    return 1;
  }
  // 8-bit RGBA output from the simplified API keeps alpha straight (not premultiplied).
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    std::cerr << "png_to_rgba: " << input << ": " << image.message << "\n";
    return 1;
  }

  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << "// Generated from " << input << " by png_to_rgba; do not edit.\n#include <cstdint>\n"
      << "namespace playnook::generated {\n"
      << "extern const std::uint8_t " << symbol << "[" << pixels.size() << "];\n"
      << "alignas(4) const std::uint8_t " << symbol << "[" << pixels.size() << "] = {";
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    out << (i % 16 == 0 ? "\n" : "") << static_cast<unsigned>(pixels[i]) << ",";
  }
  out << "\n};\n}  // namespace playnook::generated\n";
  if (!out) {
    std::cerr << "png_to_rgba: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}
