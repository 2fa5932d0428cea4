/*
 * Takes each name on the command line through one path: run reads the settings, process tells
 * standard input, directories and files apart, and process_file settles the output's name and
 * opens the input. run_one then drives the codec and puts the output in place, while test_one only
 * decodes. Errors and warnings gather in one run_state, so a failing name does not stop the ones
 * after it. An input is removed only after run_one has returned true, which it does only once the
 * output is kept.
 */
#include "run.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../file_codec.h"
#include "../files.h"
#include "../interruption.h"
#include "../messages.h"
#include "../output_file.h"
#include "../platform.h"
#include "../run_settings.h"
#include "lzw12/lzw12.h"
#include "settings.h"

namespace lzw12::z {

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_ERROR = 1;
// A greater number than EXIT_ERROR but a lesser outcome, so statuses must not be ranked by
// comparing them as numbers.
constexpr int EXIT_WARNING = 2;
constexpr double PERCENT = 100.0;

constexpr const char* USAGE =
    "Usage: lzw12z [OPTION]... [FILE]...\n"
    "Compress each FILE into FILE.lzw, or with -d decompress NAME.lzw into NAME, as gzip does;\n"
    "the input is removed once its output is whole. No FILE, or -, is standard input to\n"
    "standard output.\n"
    "\n"
    "  -c, --stdout       write to standard output, keep the inputs\n"
    "  -d, --decompress   decompress (unlzw12 is lzw12z -d, lzw12cat is lzw12z -dc)\n"
    "  -f, --force        replace existing outputs; write compressed data to a terminal\n"
    "  -k, --keep         keep the inputs\n"
    "  -q, --quiet        no warnings\n"
    "  -r, --recursive    the files in directories too\n"
    "  -S, --suffix=SUF   SUF in place of .lzw\n"
    "  -t, --test         decode each FILE and check it, write nothing\n"
    "  -T, --threads=N    compress on N threads (0: one per processor)\n"
    "  -v, --verbose      a line for each file\n"
    "  -h, --help         this text\n"
    "  -V, --version      the version\n"
    "\n"
    "Exit status: 0, 1 after an error, 2 after a warning only.\n";

// How the run goes so far: the worst that happened, and what it prints.
struct run_state {
  // A reference, so the settings must outlive the state; run holds both in its own frame.
  const settings& set;
  int status = EXIT_OK;

  static void say(const std::string& name, const std::string& reason) {
    std::fprintf(stderr, "lzw12z: %s: %s\n", name.c_str(), reason.c_str());
  }
  // Overwrites an earlier warning status, and nothing sets the status back afterwards.
  void error(const std::string& name, const std::string& reason) {
    say(name, reason);
    status = EXIT_ERROR;
  }
  // -q silences only the text: the status still becomes 2, unless an error has already made it 1.
  void warning(const std::string& name, const std::string& reason) {
    if (!set.quiet) {
      say(name, reason);
    }
    if (status == EXIT_OK) {
      status = EXIT_WARNING;
    }
  }
};

// The name must be longer than the suffix, so that stripping it never leaves an empty name: ".lzw"
// alone does not match ".lzw", while "a.lzw" does.
bool ends_with(std::string_view name, std::string_view suffix) {
  return name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

// The codec's own text comes first; without one, the verdict carries an errno value.
std::string reason_of(const verdict& why) {
  return why.problem != nullptr ? why.problem : std::strerror(why.error);
}

// The operation the settings ask for, from `input` into `output`. Compression writes the
// joinable chunked stream, the same bytes on any number of threads, which another stream may
// follow, as gzip's members do: `lzw12z -c a b` and `cat a.lzw b.lzw` decode to both.
verdict code(const settings& set, const input_file& input, std::FILE* output) {
  // Testing decodes whether or not -d was given.
  if (set.decompress || set.test) {
    return decompress_stream(input, output, nullptr);
  }
  return compress_in_chunks(input, output, nullptr, set.threads);
}

// "NAME:\t XX.X% (IN -> OUT bytes)": how much smaller the compressed side is than the plain
// one, and both sizes.
void show_saving(const std::string& name, std::uint64_t in, std::uint64_t out, bool decompress,
                 const std::string& after) {
  // The same pair of files shows the same figure both ways: 1000 bytes packed into 400 give 60.0%
  // when compressing and when decompressing. Where packing made the data larger the figure is
  // negative: 10 into 15 gives -50.0%.
  const std::uint64_t plain = decompress ? out : in;
  const std::uint64_t packed = decompress ? in : out;
  // An empty plain side would divide by zero, so it counts as no saving.
  const double saving =
      plain == 0 ? 0.0 : PERCENT * (1.0 - static_cast<double>(packed) / static_cast<double>(plain));
  std::fprintf(stderr, "%s:\t%5.1f%% (%llu -> %llu bytes)%s\n", name.c_str(), saving,
               static_cast<unsigned long long>(in), static_cast<unsigned long long>(out),
               after.c_str());
}

// Whether the user answers yes to replacing `name`, asked on the terminal; no where there is
// none to ask on.
bool answers_yes(const std::string& name) {
  // Without a terminal on both sides, as in a script, the existing file stays and the run does not
  // wait for an answer.
  if (!platform::is_terminal(platform::STANDARD_INPUT) ||
      !platform::is_terminal(platform::STANDARD_ERROR)) {
    return false;
  }
  std::fprintf(stderr, "lzw12z: %s already exists; do you wish to overwrite (y or n)? ",
               name.c_str());
  const int answer = std::fgetc(stdin);
  // Reads off the rest of the line, so that "yes" leaves nothing behind to answer the next file's
  // question. End of input also ends the loop, and counts as no.
  for (int rest = answer; rest != '\n' && rest != EOF;) {
    rest = std::fgetc(stdin);
  }
  return answer == 'y' || answer == 'Y';
}

// How an output is named in messages.
std::string shown_output(const std::string& output_name) {
  return output_name == STANDARD_STREAM_NAME ? messages::STANDARD_OUTPUT_NAME : output_name;
}

// One input, already open, through the codec into the output `output_name` (STANDARD_STREAM_NAME
// for standard output); false after an error, which it has said. `written` is the output's size.
bool run_one(run_state& state, const std::string& name, const input_file& input,
             const std::string& output_name, std::uint64_t& written) {
  const settings& set = state.set;
  opened_output opened;
  {
    // A signal while the output is created waits until the run may take it back.
    endings_held held;
    // The hold is passed along because open_output lets events through early when it falls back to
    // opening an existing file in place.
    opened = open_output(output_name.c_str(), input, held);
    if (opened.outcome == output_opening::opened) {
      opened.file.arm();
    }
  }
  if (opened.outcome != output_opening::opened) {
    state.error(shown_output(output_name), opened.outcome == output_opening::is_input
                                               ? "is the input file"
                                               : std::strerror(opened.error));
    return false;
  }
  output_file& output = opened.file;
  // Checked before the codec runs, so no compressed byte reaches the terminal.
  if (!set.decompress && !set.force && output.is_terminal()) {
    output.take_back();
    state.error(messages::STANDARD_OUTPUT_NAME,
                "compressed data not written to a terminal (use -f to force compression)");
    return false;
  }
  verdict why = code(set, input, output.stream());
  // Closing writes out what the stream still buffers, so a full disk may show only here. The close
  // comes first in the condition because it must happen after a failed codec too, whose own reason
  // then stands.
  if (!output.close_stream() && why.succeeded()) {
    why = {verdict::side::output, errno, nullptr};
  }
  // Read after the close, when no bytes wait in the buffer, through the claim's own descriptor,
  // which is still open.
  written = output.written();
  // Done before keep, so that a temporary already has the input's attributes when it is renamed to
  // its final name.
  if (why.succeeded() && output_name != STANDARD_STREAM_NAME) {
    platform::copy_attributes(output.descriptor(), input.descriptor());
  }
  // Flushing to disk or renaming can still fail here; the output then counts as failed and is
  // taken back below.
  if (why.succeeded() && !output.keep()) {
    why = {verdict::side::output, errno, nullptr};
  }
  // Does nothing after a successful keep, which settles the output. The errno values were saved in
  // the verdict earlier, since the calls made here may change errno.
  output.take_back();
  if (!why.succeeded()) {
    // The verdict's side decides which file the message names.
    const bool output_side = why.where == verdict::side::output;
    state.error(output_side ? shown_output(output_name) : name, reason_of(why));
    return false;
  }
  return true;
}

// Decodes `name` and checks it, writing nothing.
void test_one(run_state& state, const std::string& name, const input_file& input) {
  // The decoder needs a stream to write to, so the decoded bytes go to the null device.
  file_handle sink(platform::stream_over(platform::open_null_device(), "wb"));
  if (!sink) {
    state.error(name, std::strerror(errno));
    return;
  }
  const verdict why = decompress_stream(input, sink.get(), nullptr);
  if (!why.succeeded()) {
    state.error(name, reason_of(why));
  } else if (state.set.verbose) {
    std::fprintf(stderr, "%s:\t OK\n", name.c_str());
  }
}

void process(run_state& state, const std::string& name);

// A file, or with -r a directory's files, into the output beside it.
void process_file(run_state& state, const std::string& name) {
  const settings& set = state.set;
  const std::optional<platform::file_status> status = platform::status_of(name.c_str());
  if (!status) {
    state.error(name, std::strerror(errno));
    return;
  }
  // Only -f and -c together let something like a named pipe through: there is then no output name
  // to derive and no input to remove.
  if (status->kind != platform::file_kind::regular && !(set.force && set.to_stdout)) {
    state.warning(name, "is not a directory or a regular file -- ignored");
    return;
  }
  std::string output_name = STANDARD_STREAM_NAME;
  // With -c or -t the output name stays that of standard output, and the suffix is not looked at,
  // so -dc takes a file of any name.
  if (!set.to_stdout && !set.test) {
    if (set.decompress) {
      if (!ends_with(name, set.suffix)) {
        state.warning(name, "unknown suffix -- ignored");
        return;
      }
      // "a.txt.lzw" has 9 characters and ".lzw" has 4, so the first 5 remain: "a.txt".
      output_name = name.substr(0, name.size() - set.suffix.size());
    } else {
      // Keeps a second run over the same files from making "a.lzw.lzw".
      if (ends_with(name, set.suffix)) {
        state.warning(name, "already has " + set.suffix + " suffix -- unchanged");
        return;
      }
      output_name = name + set.suffix;
    }
    // The tests run in this order so that the user is asked only when the file exists and -f was
    // not given. A refusal is a warning, not an error.
    if (platform::status_of(output_name.c_str()) && !set.force && !answers_yes(output_name)) {
      state.warning(output_name, "already exists; not overwritten");
      return;
    }
  }
  const input_file input = open_input(name);
  if (!input.is_open()) {
    state.error(name, std::strerror(errno));
    return;
  }
  if (set.test) {
    test_one(state, name, input);
    return;
  }
  std::uint64_t written = 0;
  // Leaving here on failure is what keeps the input from being removed without a whole output.
  if (!run_one(state, name, input, output_name, written)) {
    return;
  }
  const bool replaced = !set.to_stdout && !set.keep;
  // If the removal fails, the finished output stays and both files exist.
  if (replaced && !platform::remove_file(name.c_str())) {
    state.error(name, std::strerror(errno));
    return;
  }
  if (set.verbose) {
    show_saving(name, status->size, written, set.decompress,
                set.to_stdout ? ""
                              : (replaced ? " -- replaced with " : " -- created ") + output_name);
  }
}

void process(run_state& state, const std::string& name) {
  // Tested before anything looks at the file system, so a file named "-" has to be given as "./-".
  if (name == STANDARD_STREAM_NAME) {
    const input_file input = open_input(name);
    std::uint64_t written = 0;
    if (state.set.test) {
      test_one(state, "standard input", input);
    } else {
      // The result can be dropped: an error is already in the state, and there is no input file to
      // remove.
      run_one(state, "standard input", input, STANDARD_STREAM_NAME, written);
    }
    return;
  }
  if (platform::is_directory(name.c_str())) {
    if (!state.set.recursive) {
      state.warning(name, "is a directory -- ignored");
      return;
    }
    std::optional<std::vector<std::string>> names = platform::directory_entries(name.c_str());
    if (!names) {
      state.error(name, std::strerror(errno));
      return;
    }
    // Sorting makes the order of work and messages independent of the file system. The list is
    // complete before the first file is processed, so outputs created in this directory meanwhile
    // are not visited.
    std::sort(names->begin(), names->end());
    // Both "dir" and "dir/" lead to "dir/a" for the entry "a", without a doubled separator.
    const bool separated = std::strchr(platform::PATH_SEPARATORS, name.back()) != nullptr;
    for (const std::string& entry : *names) {
      std::string path = name;
      if (!separated) {
        path += '/';
      }
      // The path carries its directory, so an entry named "-" is a file here and not standard
      // input.
      process(state, path += entry);
    }
    return;
  }
  process_file(state, name);
}

} // namespace

int run(const std::vector<std::string>& arguments) {
  // Comes before any file is opened: a new descriptor takes the lowest free number, which could
  // otherwise be that of a standard stream.
  platform::open_missing_standard_streams();
  platform::use_utf8_console();
  settings set = read_settings(arguments);
  // Tested before help and version, so a bad option met by the parser wins over both.
  if (!set.error.empty()) {
    std::fprintf(stderr, "lzw12z: %s\nTry 'lzw12z --help' for more.\n", set.error.c_str());
    return EXIT_ERROR;
  }
  if (set.help) {
    std::fputs(USAGE, stdout);
    // The flush brings out a write error that buffering would hide, such as a full disk, and turns
    // it into status 1.
    return std::fflush(stdout) == 0 ? EXIT_OK : EXIT_ERROR;
  }
  if (set.version) {
    std::printf("lzw12z %s\n", LZW12_VERSION_STRING);
    return std::fflush(stdout) == 0 ? EXIT_OK : EXIT_ERROR;
  }
  if (set.files.empty()) {
    set.files.emplace_back(STANDARD_STREAM_NAME);
  }
  run_state state{set};
  for (const std::string& name : set.files) {
    process(state, name);
  }
  return state.status;
}

} // namespace lzw12::z
