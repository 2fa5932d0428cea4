#include "front_end/front_end.h"

#include <unistd.h>

#include <cstdio>

#include "codec/lzw.h"
#include "front_end/command_line.h"
#include "front_end/dialogue.h"
#include "front_end/interruption.h"
#include "front_end/messages.h"
#include "front_end/output_file.h"
#include "front_end/standard_streams.h"

namespace lzw12 {

namespace {

constexpr int EXIT_SUCCEEDED = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_REFUSED = -1;

// On a terminal every piece of text shows at once, the prompt without a line break included;
// redirected, the text is buffered.
void set_console_buffering() {
  if (isatty(STDOUT_FILENO) != 0) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
  }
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
  const status result = compressing ? compress_stream(input.get(), output.file.get())
                                    : decompress_stream(input.get(), output.file.get());
  keep_output();
  // A write that only fails when the stream is closed is a failed operation too.
  const bool closed = std::fclose(output.file.release()) == 0;
  const bool ok = result >= 0 && closed;
  if (compressing) {
    std::fputs(ok ? messages::COMPRESS_SUCCEEDED : messages::COMPRESS_FAILED, stdout);
  } else {
    std::fputs(ok ? messages::DECOMPRESS_SUCCEEDED : messages::DECOMPRESS_FAILED, stdout);
  }
  return ok ? EXIT_SUCCEEDED : EXIT_FAILED;
}

} // namespace lzw12
