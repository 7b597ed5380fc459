// Writes the type library's IDL and the interface's C++ declaration:
//   audioinfo_idl <out.idl> <out.h> <base.idl name>
#include <cstdio>
#include <fstream>

#include "server/idl_writer.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s OUT.idl OUT.h BASE.idl\n", argv[0]);
    return 2;
  }
  std::ofstream idl(argv[1], std::ios::binary);
  idl << audioinfo::server::GenerateIdl(argv[3]);
  std::ofstream header(argv[2], std::ios::binary);
  header << audioinfo::server::GenerateComHeader();
  idl.close();
  header.close();
  return idl && header ? 0 : 1;
}
