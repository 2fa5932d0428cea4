#include "front_end.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "command_line.h"
#include "dialogue.h"
#include "file_codec.h"
#include "interruption.h"
#include "messages.h"
#include "output_file.h"
#include "standard_streams.h"

namespace lzw12 {

namespace {

constexpr int EXIT_SUCCEEDED = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_REFUSED = -1;

// On a terminal all text shows at once, the prompt without a line break included;
// redirected, the text is buffered.
void set_console_buffering() {
  if (isatty(STDOUT_FILENO) != 0) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
  }
}

// Where the text of the operation goes: standard error when the output is standard output
// itself (`lzw12 -c notes.txt /dev/stdout > notes.lzw`, or into a pipe), so that the output
// holds nothing but data; standard output everywhere else. A device that keeps nothing, as
// /dev/null, mixes nothing, so it is left alone.
std::FILE* console_beside(std::FILE* output) {
  struct stat output_status {};
  struct stat console_status {};
  if (fstat(fileno(output), &output_status) != 0 || fstat(STDOUT_FILENO, &console_status) != 0) {
    return stdout;
  }
  const bool same_file = output_status.st_dev == console_status.st_dev &&
                         output_status.st_ino == console_status.st_ino;
  const bool keeps_bytes = !S_ISCHR(output_status.st_mode) || isatty(fileno(output)) != 0;
  return same_file && keeps_bytes ? stderr : stdout;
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
  open_missing_standard_streams();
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
  opened_output output = open_output(settings.output_name.c_str(), input.get());
  if (output.outcome != output_opening::opened) {
    const char* const message = output.outcome == output_opening::is_input
                                    ? messages::OUTPUT_IS_INPUT
                                    : messages::CANNOT_OPEN;
    return refuse(settings, message, settings.output_name.c_str());
  }

  if (output.regular) {
    remove_output_on_signal(settings.output_name.c_str());
  }
  std::FILE* const console = console_beside(output.file.get());
  const status result = compressing ? compress_stream(input.get(), output.file.get(), console)
                                    : decompress_stream(input.get(), output.file.get(), console);
  keep_output();
  // A write that only fails when the stream is closed is a failed operation too.
  const bool closed = std::fclose(output.file.release()) == 0;
  const bool ok = result >= 0 && closed;
  if (compressing) {
    std::fputs(ok ? messages::COMPRESS_SUCCEEDED : messages::COMPRESS_FAILED, console);
  } else {
    std::fputs(ok ? messages::DECOMPRESS_SUCCEEDED : messages::DECOMPRESS_FAILED, console);
  }
  return ok ? EXIT_SUCCEEDED : EXIT_FAILED;
}

} // namespace lzw12
