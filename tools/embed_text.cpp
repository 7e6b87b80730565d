// Build-time tool: writes a C++ source that defines one std::string_view holding a file's bytes.
// Usage: embed_text SYMBOL INPUT OUTPUT
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: embed_text SYMBOL INPUT OUTPUT\n";
    return 2;
  }
  const std::string symbol = argv[1];
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::cerr << "embed_text: cannot read " << argv[2] << "\n";
    return 1;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out << "// Generated from " << argv[2] << "; do not edit.\n#include <string_view>\n"
      << "namespace playnook::embedded {\nnamespace {\nconstexpr char data[] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 16 == 0) out << "\n";
    out << static_cast<int>(static_cast<signed char>(bytes[i])) << ",";
  }
  out << "0};\n}  // namespace\nextern const std::string_view " << symbol << ";\n"
      << "const std::string_view " << symbol << "{data, " << bytes.size() << "};\n}  // namespace playnook::embedded\n";
  if (!out) {
    std::cerr << "embed_text: cannot write " << argv[3] << "\n";
    return 1;
  }
  return 0;
}
