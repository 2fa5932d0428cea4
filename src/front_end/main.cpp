#include "front_end.h"

int main(int argc, char** argv) {
  return lzw12::run_front_end(argc, argv);
}
