/*
 * Runs the front end on the arguments as the platform layer gives them.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "front_end.h"
#include "platform.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = lzw12::platform::arguments(argc, argv);
  // These point into the strings of `arguments`, which must stay unchanged until the run returns.
  std::vector<const char*> pointers(arguments.size());
  std::transform(arguments.begin(), arguments.end(), pointers.begin(),
                 [](const std::string& argument) { return argument.c_str(); });
  return lzw12::platform::exit_code(
      lzw12::run_front_end(static_cast<int>(pointers.size()), pointers.data()));
}
