/*
 * Runs the command on the platform's argument list and returns its status as exit code.
 */
#include <string>
#include <vector>

#include "../platform.h"
#include "run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = lzw12::platform::arguments(argc, argv);
  return lzw12::platform::exit_code(lzw12::z::run(arguments));
}
