// write_png PATH WIDTH HEIGHT: a one-colour RGBA PNG for the end-to-end test.
#include "../support/png_writer.h"

#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  test_png::write(argv[1], std::atoi(argv[2]), std::atoi(argv[3]), 0x3080C0FFu);
  return 0;
}
