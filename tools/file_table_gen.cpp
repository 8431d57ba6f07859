// placeholder: replaced by the real generator
#include <fstream>
#include <string>
int main(int argc, char** argv) {
  if (argc != 4) return 2;
  std::string out = argv[2], name = argv[3];
  std::ofstream(out + "/" + name + ".bin");
  std::ofstream(out + "/" + name + ".cpp") << "#include \"assets/file_table.hpp\"\nconst vesmire::FileTable& " << name << "() { static const vesmire::FileTable t{}; return t; }\n";
}
