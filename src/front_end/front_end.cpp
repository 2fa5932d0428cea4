#include "front_end/front_end.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "codec/lzw.h"
#include "front_end/command_line.h"
#include "front_end/dialogue.h"
#include "front_end/messages.h"

namespace lzw12 {

namespace {

constexpr int EXIT_RAN = 0;
constexpr int EXIT_REFUSED = -1;

// On a terminal every piece of text shows at once, the prompt without a line break included;
// redirected, the text is buffered.
void set_console_buffering() {
  if (isatty(STDOUT_FILENO) != 0) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
  }
}

// True when `input` is a regular file and `output_name` names that same file, by any path:
// opening it for writing would truncate the input before it is read.
bool names_input_file(std::FILE* input, const char* output_name) {
  struct stat input_status {};
  struct stat output_status {};
  if (fstat(fileno(input), &input_status) != 0 || !S_ISREG(input_status.st_mode)) {
    return false;
  }
  if (stat(output_name, &output_status) != 0) {
    return false;
  }
  return input_status.st_dev == output_status.st_dev && input_status.st_ino == output_status.st_ino;
}

// Prints an error and ends the run; in a dialogue, the line break left after the last answer
// is taken first, so the console is left as it was found.
int refuse(const run_settings& settings, const char* message, const char* name = nullptr) {
  std::printf(message, name);
  if (settings.interactive) {
    read_raw_character(stdin);
  }
  return EXIT_REFUSED;
}

} // namespace

int run_front_end(int argument_count, const char* const* arguments) {
  set_console_buffering();
  run_settings settings = read_command_line(argument_count, arguments);
  if (settings.interactive) {
    run_dialogue(settings, stdin, stdout);
  }

  const bool compressing = settings.operation == OPERATION_COMPRESS;
  if (!compressing && settings.operation != OPERATION_DECOMPRESS) {
    return refuse(settings, messages::UNKNOWN_OPERATION);
  }
  file_handle input(std::fopen(settings.input_name.c_str(), "rb"));
  if (!input) {
    return refuse(settings, messages::CANNOT_OPEN, settings.input_name.c_str());
  }
  if (names_input_file(input.get(), settings.output_name.c_str())) {
    return refuse(settings, messages::OUTPUT_IS_INPUT, settings.output_name.c_str());
  }
  file_handle output(std::fopen(settings.output_name.c_str(), "wb"));
  if (!output) {
    return refuse(settings, messages::CANNOT_OPEN, settings.output_name.c_str());
  }

  if (compressing) {
    const bool ok = compress_stream(input.get(), output.get()) >= 0;
    std::fputs(ok ? messages::COMPRESS_SUCCEEDED : messages::COMPRESS_FAILED, stdout);
  } else {
    const bool ok = decompress_stream(input.get(), output.get()) >= 0;
    std::fputs(ok ? messages::DECOMPRESS_SUCCEEDED : messages::DECOMPRESS_FAILED, stdout);
  }
  input.reset();
  output.reset();
  return EXIT_RAN;
}

} // namespace lzw12
