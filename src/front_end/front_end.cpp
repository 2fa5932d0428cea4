#include "front_end.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "command_line.h"
#include "dialogue.h"
#include "file_codec.h"
#include "interruption.h"
#include "lzw12/lzw12.h"
#include "messages.h"
#include "output_file.h"
#include "platform.h"

namespace lzw12 {

namespace {

constexpr int EXIT_SUCCEEDED = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_REFUSED = -1;

// On a terminal all text shows at once, the prompt without a line break included;
// redirected, the text is buffered.
void set_console_buffering() {
  if (platform::is_terminal(platform::STANDARD_OUTPUT)) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
  }
}

// Whether bytes written to `descriptor` stay there; a device that keeps nothing, as
// /dev/null, mixes nothing.
bool keeps_bytes(int descriptor) {
  const std::optional<platform::file_status> status = platform::status_of(descriptor);
  return status && status->kind != platform::file_kind::keeps_nothing;
}

// Where the run's text goes, settled before anything is printed. The outcome, the errors and
// the progress go to standard output, or to standard error when the output is standard output
// itself (`lzw12 -c notes.txt /dev/stdout > notes.lzw`, or into a pipe), so that the output
// holds nothing but data; the reasons for a refusal or a failure go to standard error. Where
// the output is standard error too, nothing is printed there.
struct consoles {
  std::FILE* text;
  std::FILE* reasons;
};

// Whether the output `name` is the file open on `descriptor`, with bytes that stay there;
// `-` is standard output whatever that is.
bool output_is(const char* name, int descriptor) {
  const bool dash_for_standard_output =
      std::string_view(name) == STANDARD_STREAM_NAME && descriptor == platform::STANDARD_OUTPUT;
  return names_descriptor(name, descriptor) &&
         (dash_for_standard_output || keeps_bytes(descriptor));
}

consoles consoles_for(const run_settings& settings) {
  // Compressed data never goes to a terminal, where the run is refused, so text still may.
  const auto takes_data = [&](int descriptor) {
    return output_is(settings.output_name.c_str(), descriptor) &&
           !(settings.operation == operation_kind::compress && platform::is_terminal(descriptor));
  };
  const bool into_output = takes_data(platform::STANDARD_OUTPUT);
  const bool into_error = takes_data(platform::STANDARD_ERROR);
  return {into_output ? (into_error ? nullptr : stderr) : stdout, into_error ? nullptr : stderr};
}

// "lzw12: NAME: REASON", or "lzw12: REASON" without a name.
void explain(const consoles& console, const char* name, const char* reason) {
  if (console.reasons == nullptr) {
    return;
  }
  if (name != nullptr) {
    std::fprintf(console.reasons, "lzw12: %s: %s\n", name, reason);
  } else {
    std::fprintf(console.reasons, "lzw12: %s\n", reason);
  }
}

// Prints an error line and its reason and ends the run; in a dialogue, the line break left
// after the last answer is taken first, so the console is left as it was found.
int refuse(const run_settings& settings, const consoles& console, messages::error_line line,
           const char* name, const char* reason) {
  const broken_pipes_held text_only;
  if (console.text != nullptr) {
    std::fputs(line.before, console.text);
    if (name != nullptr) {
      std::fputs(name, console.text);
    }
    std::fputs(line.after, console.text);
  }
  explain(console, name, reason);
  if (settings.interactive) {
    read_raw_character(stdin);
  }
  return EXIT_REFUSED;
}

// The errno that lost text on standard output, or 0 when all of it was written. A broken pipe
// there stays held until the process ends, whose own flush would otherwise meet it again.
int standard_output_error() {
  platform::hold_broken_pipes();
  const int error = std::fflush(stdout) != 0 ? errno : 0;
  return error != 0 || std::ferror(stdout) == 0 ? error : EIO;
}

// "lzw12: standard output: REASON" on `reasons` (none when it is null).
void explain_lost_text(std::FILE* reasons, int error) {
  if (reasons != nullptr) {
    std::fprintf(reasons, "lzw12: %s: %s\n", messages::STANDARD_OUTPUT_NAME, std::strerror(error));
  }
}

// `--help` or `--version`: the text, and a failure where it could not be written.
int print_information(information asked, const platform::closed_standard_streams& closed) {
  if (asked == information::help) {
    std::fputs(messages::USAGE, stdout);
    std::fputs(messages::USAGE_MANUAL, stdout);
  } else {
    std::printf("%s%s\n", messages::VERSION_PREFIX, LZW12_VERSION_STRING);
  }
  const int error = closed[platform::STANDARD_OUTPUT] ? EBADF : standard_output_error();
  if (error == 0) {
    return EXIT_SUCCEEDED;
  }
  explain_lost_text(stderr, error);
  return EXIT_FAILED;
}

// A run whose text on standard output was lost (a full disk, a reader gone) keeps what it did
// with the data, says so and fails; text elsewhere, or on the data's own stream, is not checked.
int after_text(const consoles& console, int exit_status) {
  if (console.text != stdout) {
    return exit_status;
  }
  const int error = standard_output_error();
  if (error == 0) {
    return exit_status;
  }
  explain_lost_text(console.reasons, error);
  return exit_status == EXIT_SUCCEEDED ? EXIT_FAILED : exit_status;
}

// Whether `name` stands for a standard stream the command was started without: `-` for
// `dash_stream`, or a name that reaches any closed one.
bool names_closed_stream(const std::string& name, int dash_stream,
                         const platform::closed_standard_streams& closed) {
  return name == STANDARD_STREAM_NAME ? closed.at(static_cast<std::size_t>(dash_stream))
                                      : platform::reaches_closed_stream(name.c_str(), closed);
}

// Runs the operation from `input` into the opened output and closes its stream; a write that
// only fails as the stream is closed fails the operation too.
verdict run_operation(const run_settings& settings, const input_file& input, output_file& output,
                      const consoles& console) {
  verdict why{};
  if (settings.operation == operation_kind::decompress) {
    why = decompress_stream(input, output.stream(), console.text);
  } else if (settings.threads == 1) {
    why = compress_stream(input, output.stream(), console.text);
  } else {
    why = compress_in_chunks(input, output.stream(), console.text, settings.threads);
  }
  if (!output.close_stream() && why.succeeded()) {
    why = {verdict::side::output, errno, nullptr};
  }
  return why;
}

// How a run ended once its output is settled: why it failed, if it did, and, for a stream's
// fault over a file that keeps its old bytes, how many bytes decoded before the fault.
struct settled_run {
  verdict why;
  bool old_bytes_kept = false;
  std::uint64_t salvaged = 0;
};

// Keeps or takes back the output. Only a fault of the stream leaves bytes worth keeping, those
// decoded before it, and only where the name held no file: over one, the old bytes are worth
// more. A failed output and an input that could not be read whole leave nothing. An output
// that cannot be kept fails a run that went well.
settled_run settle(output_file& output, const verdict& why) {
  const bool salvage = why.where == verdict::side::stream;
  settled_run settled{why, salvage && output.replaces_a_file()};
  if (settled.old_bytes_kept) {
    settled.salvaged = output.written();
  }
  const bool keeping = why.succeeded() || (salvage && !settled.old_bytes_kept);
  if (keeping && !output.keep() && why.succeeded()) {
    settled.why = {verdict::side::output, errno, nullptr};
  }
  output.take_back();
  return settled;
}

// Why a run failed, for standard error; a stream's fault over a file that keeps its old bytes
// says so, and how to get the bytes decoded before the fault.
std::string reason_of(const run_settings& settings, const settled_run& settled) {
  const verdict& why = settled.why;
  std::string reason = why.problem != nullptr ? why.problem : std::strerror(why.error);
  if (settled.old_bytes_kept) {
    reason += "; " + settings.output_name + messages::REASON_OLD_BYTES_KEPT;
    if (settled.salvaged > 0) {
      reason += messages::REASON_SALVAGE_BEFORE + std::to_string(settled.salvaged) +
                messages::REASON_SALVAGE_AFTER;
    }
  }
  return reason;
}

// Says why a run failed and prints its outcome line.
int report(const run_settings& settings, const consoles& console, const settled_run& settled) {
  const broken_pipes_held text_only;
  const bool ok = settled.why.succeeded();
  if (!ok) {
    const std::string& name =
        settled.why.where == verdict::side::output ? settings.output_name : settings.input_name;
    explain(console, name.c_str(), reason_of(settings, settled).c_str());
  }
  if (console.text != nullptr) {
    if (settings.operation == operation_kind::compress) {
      std::fputs(ok ? messages::COMPRESS_SUCCEEDED : messages::COMPRESS_FAILED, console.text);
    } else {
      std::fputs(ok ? messages::DECOMPRESS_SUCCEEDED : messages::DECOMPRESS_FAILED, console.text);
    }
  }
  return ok ? EXIT_SUCCEEDED : EXIT_FAILED;
}

// What a run works on once it is settled: its input and its output, or the exit status it
// was refused with, its reason already printed.
struct opened_run {
  input_file input;
  opened_output output;
  std::optional<int> refusal;
};

// Checks the operation, then opens the input and the output, in that order: a refusal at any
// step leaves what follows unopened.
opened_run open_run(const run_settings& settings, const consoles& console,
                    const platform::closed_standard_streams& closed) {
  opened_run opened;
  const auto refused = [&](const messages::error_line& message, const char* name,
                           const char* reason) {
    opened.refusal = refuse(settings, console, message, name, reason);
    return std::move(opened);
  };
  if (settings.operation == operation_kind::unset) {
    return refused(messages::UNKNOWN_OPERATION, nullptr, messages::REASON_UNKNOWN_OPERATION);
  }
  const char* const input_name = settings.input_name.c_str();
  if (names_closed_stream(settings.input_name, platform::STANDARD_INPUT, closed)) {
    return refused(messages::CANNOT_OPEN, input_name, std::strerror(EBADF));
  }
  opened.input = open_input(settings.input_name);
  if (!opened.input.is_open()) {
    return refused(messages::CANNOT_OPEN, input_name, std::strerror(errno));
  }
  const char* const output_name = settings.output_name.c_str();
  if (names_closed_stream(settings.output_name, platform::STANDARD_OUTPUT, closed)) {
    return refused(messages::CANNOT_OPEN, output_name, std::strerror(EBADF));
  }
  {
    // A signal while the output is created waits until the run may take it back.
    endings_held held;
    opened.output = open_output(output_name, opened.input, held);
    if (opened.output.outcome == output_opening::opened) {
      opened.output.file.arm();
    }
  }
  if (opened.output.outcome == output_opening::is_input) {
    return refused(messages::OUTPUT_IS_INPUT, output_name, messages::REASON_OUTPUT_IS_INPUT);
  }
  if (opened.output.outcome != output_opening::opened) {
    return refused(messages::CANNOT_OPEN, output_name, std::strerror(opened.output.error));
  }
  // Compressed bytes on a terminal are of no use to anyone, and can upset it.
  if (settings.operation == operation_kind::compress && opened.output.file.is_terminal()) {
    opened.output.file.take_back();
    return refused(messages::CANNOT_OPEN, output_name, messages::REASON_TERMINAL);
  }
  return opened;
}

} // namespace

int run_front_end(int argument_count, const char* const* arguments) {
  const platform::closed_standard_streams closed = platform::open_missing_standard_streams();
  platform::use_utf8_console();
  set_console_buffering();
  run_settings settings = read_command_line(argument_count, arguments);
  if (settings.asked != information::none) {
    return print_information(settings.asked, closed);
  }
  if (settings.interactive) {
    platform::take_answers_as_they_come();
    run_dialogue(settings, stdin, stdout);
  }
  const consoles console = consoles_for(settings);
  opened_run opened = open_run(settings, console, closed);
  if (opened.refusal) {
    return after_text(console, *opened.refusal);
  }
  const verdict why = run_operation(settings, opened.input, opened.output.file, console);
  return after_text(console, report(settings, console, settle(opened.output.file, why)));
}

} // namespace lzw12
