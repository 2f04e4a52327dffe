// Writes what follows from IVorn's description in the IDL, so that the members are listed in
// one place only: the component's and the COM object's declarations, the COM object's calls
// into the component and the host's member table (files of the build), and the generated
// blocks of the page library and its types (files of the tree, which pages use as they are).
//
//   make_interface IDL component|com-declarations|com-definitions|host OUT
//   make_interface IDL page-members|page-types FILE [--check]
//
// A block is rewritten in place; with --check nothing is written, and the exit status is 1
// when the block differs from what the IDL gives.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "generated_block.h"
#include "interface_description.h"
#include "writers.h"

namespace {

using namespace kolvane::tools;

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("cannot read ") + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const char* path, const std::string& text) {
  // Unchanged text leaves the file alone, so that what includes it is not rebuilt.
  std::ifstream existing(path, std::ios::binary);
  if (existing) {
    std::ostringstream old;
    old << existing.rdbuf();
    if (old.str() == text) return;
  }
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + path);
}

int Usage() {
  std::fprintf(stderr,
               "usage: make_interface IDL component|com-declarations|com-definitions|host OUT\n"
               "       make_interface IDL page-members|page-types FILE [--check]\n");
  return 2;
}

int Run(int argc, char** argv) {
  if (argc < 4 || argc > 5) return Usage();
  const std::string kind = argv[2];
  const char* target = argv[3];
  const bool check = argc == 5 && std::strcmp(argv[4], "--check") == 0;
  if (argc == 5 && !check) return Usage();
  const auto members = ReadInterface(ReadFile(argv[1]), "IVorn");

  if (kind == "page-members" || kind == "page-types") {
    const std::string block = kind == "page-members" ? PageMembers(members) : PageTypes(members);
    const std::string file = ReadFile(target);
    auto replaced = ReplaceBlock(file, block);
    if (!replaced) {
      std::fprintf(stderr, "make_interface: %s has no single block between '%s' and '%s'\n", target,
                   kBlockOpen, kBlockClose);
      return 1;
    }
    if (!check) {
      WriteFile(target, *replaced);
      return 0;
    }
    if (*replaced == file) return 0;
    std::fprintf(stderr,
                 "make_interface: the generated block of %s is not what %s gives; the target "
                 "update-interface-blocks rewrites it\n",
                 target, argv[1]);
    return 1;
  }
  if (check) return Usage();
  std::string text;
  if (kind == "component")
    text = ComponentDeclarations(members);
  else if (kind == "com-declarations")
    text = ComDeclarations(members);
  else if (kind == "com-definitions")
    text = ComDefinitions(members);
  else if (kind == "host")
    text = HostTable(members);
  else
    return Usage();
  WriteFile(target, text);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_interface: %s: %s\n", argv[1], e.what());
    return 1;
  }
}
