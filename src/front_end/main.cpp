#include "front_end.h"
#include "platform.h"

int main(int argc, char** argv) {
  return lzw12::platform::exit_code(lzw12::run_front_end(argc, argv));
}
