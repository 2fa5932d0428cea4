// The lzw12 command run as a child process: standard output byte for byte, exit status, files.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

#include "child_process.h"
#include "data_kinds.h"
#include "lzw12/lzw12.h"
#include "lzw12/lzw12.hpp"
#include "reference_model.h"

namespace lzw12::testing {
namespace {

// The three prompts run on from one another because the answers come through standard input and
// are not echoed into the captured output. The cases expect all three even when the operation is
// unknown or the input has already ended, so an error line is looked for after the whole dialogue
// and not after the prompt it concerns.
const std::string DIALOGUE =
    "Enter the first letter of the operation (c - compressing; d - "
    "decompressing):Enter name of Input File:\nEnter name of Output File:\n";
const std::string COMPRESSED_OK = "Compressing finished successfully!\n";
const std::string COMPRESSED_BADLY = "Compressing finished UNsuccessfully!\n";
const std::string DECOMPRESSED_OK = "Decompressing finished successfully!\n";
const std::string DECOMPRESSED_BADLY = "Decompressing finished UNsuccessfully!\n";
const std::string UNKNOWN_OPERATION = "Error: can't recognize this operation!..\n";
// Goes with the two UNsuccessfully lines: the operation was started and then went wrong. REFUSED
// goes with the lines that begin with `Error:`, where no operation was started.
constexpr int FAILED = 1;
constexpr int REFUSED = 255; // -1 as the system keeps it

// Console text as the program prints it: with CR LF on Windows.
std::string console(const std::string& text) {
#if defined(_WIN32)
  std::string lines;
  for (const char character : text) {
    // A carriage return that stands alone passes through as it is, so the ones that end the
    // progress lines are not doubled. Only console text goes through here; the contents of files
    // are compared as they are.
    lines += character == '\n' ? std::string("\r\n") : std::string(1, character);
  }
  return lines;
#else
  return text;
#endif
}

// The same line serves an input and an output that cannot be opened, so only the name in it tells
// which one was meant. The name is printed as it was given, however long.
std::string cannot_open(const std::string& name) {
  return "Error: can't open file with name " + name + "!..\n";
}
// The name is the output's as the user spelled it, `./a.lzw` for instance, even where the input
// was given as `a.lzw`.
std::string names_the_input(const std::string& name) {
  return "Error: output file with name " + name + " is the input file!..\n";
}

using file_set = std::map<std::string, std::optional<std::string>>; // nullopt: must not exist

// One run of the command with the files it finds and the files it must leave. Each entry of
// `before` needs content, since the test calls value() on it and a nullopt would throw. `after` is
// no full listing: a file that is not named there goes unchecked, so an output that must not
// appear has to be listed with nullopt.
struct command_case {
  // Becomes the end of the test's name in GoogleTest, so it must be unique within its suite and
  // made of letters, digits and underscores.
  const char* name;
  std::vector<std::string> arguments;
  std::string answers; // standard input, closed after
  file_set before;
  // Written with plain line feeds on every platform; the test passes it through console() before
  // comparing.
  std::string output;
  int exit_status;
  file_set after;
};

// GoogleTest finds this by the type's namespace and uses it to describe the parameter. Without it,
// a failure would show the raw bytes of the struct.
void PrintTo(const command_case& c, std::ostream* os) {
  *os << c.name;
}

// Two suites are made from this one fixture: command_line, whose cases give a full command line,
// and dialogue, whose cases make the command ask.
class command : public ::testing::TestWithParam<command_case> {};

// Lays out the files of `before`, runs the command once with the answers as its standard input,
// then compares output, exit status and files. The output is compared whole, so a stray or missing
// line fails a case even if its files are right.
TEST_P(command, prints_exits_and_writes_as_expected) {
  const command_case& c = GetParam();
#if defined(_WIN32)
  if (std::find(c.arguments.begin(), c.arguments.end(), "/dev/full") != c.arguments.end()) {
    GTEST_SKIP() << "Windows has no /dev/full (wine lends its own)";
  }
#endif
  // A new directory for each case. Names in the arguments are relative to it, and a file that must
  // not exist cannot be a leftover of another case.
  const scratch_directory directory;
  for (const auto& [name, content] : c.before) {
    write_file(directory.file(name), content.value());
  }
  const program_run run = run_program(directory.path(), c.arguments, c.answers);
  // Stops the case here if the command did not end by exiting, as its output and status would then
  // say nothing about the expected ones.
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.output, console(c.output));
  EXPECT_EQ(run.exit_status, c.exit_status);
  for (const auto& [name, content] : c.after) {
    // read_file gives an optional too, so one comparison covers both wishes: content must match
    // content, and nullopt matches only a file that could not be read.
    EXPECT_EQ(read_file(directory.file(name)), content) << name;
  }
}

// The two usual starting points. PACKED is the stream that PLAIN compresses to, so the same pair
// serves as input and expected output in both directions.
const file_set PLAIN_FILE{{"a.txt", PLAIN}};
const file_set PACKED_FILE{{"a.lzw", PACKED}};

// Three arguments with a known switch run at once, so no output here holds the dialogue. The 2100
// bytes of `big` are two whole Kb and 52 bytes more, hence two progress lines and none for the
// rest. The failures differ by stage: a name that cannot be opened, or that is the input, is
// REFUSED, while /dev/full opens and fails only when written to, and a directory only when read,
// which gives FAILED. A failed decompression still leaves `out`, here empty because the first code
// was already wrong.
INSTANTIATE_TEST_SUITE_P(command_line, command,
                         ::testing::Values(command_case{"compress",
                                                        {"-c", "a.txt", "a.lzw"},
                                                        "",
                                                        PLAIN_FILE,
                                                        COMPRESSED_OK,
                                                        0,
                                                        {{"a.lzw", PACKED}}},
                                           command_case{"decompress",
                                                        {"-d", "a.lzw", "b.txt"},
                                                        "",
                                                        PACKED_FILE,
                                                        DECOMPRESSED_OK,
                                                        0,
                                                        {{"b.txt", PLAIN}}},
                                           command_case{"further_arguments_ignored",
                                                        {"-c", "a.txt", "a.lzw", "x", "y"},
                                                        "",
                                                        PLAIN_FILE,
                                                        COMPRESSED_OK,
                                                        0,
                                                        {{"a.lzw", PACKED}, {"x", std::nullopt}}},
                                           command_case{"progress_lines_then_outcome",
                                                        {"-c", "big", "big.lzw"},
                                                        "",
                                                        {{"big", std::string(2100, 'z')}},
                                                        "         1 Kb compressed..." +
                                                            std::string(28, '\r') +
                                                            "         2 Kb compressed..." +
                                                            std::string(28, '\r') + COMPRESSED_OK,
                                                        0,
                                                        {}},
                                           command_case{"decompress_empty_file",
                                                        {"-d", "empty", "out"},
                                                        "",
                                                        {{"empty", ""}},
                                                        DECOMPRESSED_OK,
                                                        0,
                                                        {{"out", ""}}},
                                           command_case{"missing_input",
                                                        {"-c", "missing.txt", "out.lzw"},
                                                        "",
                                                        {},
                                                        cannot_open("missing.txt"),
                                                        REFUSED,
                                                        {{"out.lzw", std::nullopt}}},
                                           command_case{"output_in_missing_directory",
                                                        {"-c", "a.txt", "no/such/out.lzw"},
                                                        "",
                                                        PLAIN_FILE,
                                                        cannot_open("no/such/out.lzw"),
                                                        REFUSED,
                                                        {}},
                                           command_case{"output_names_input",
                                                        {"-c", "a.txt", "a.txt"},
                                                        "",
                                                        PLAIN_FILE,
                                                        names_the_input("a.txt"),
                                                        REFUSED,
                                                        {{"a.txt", PLAIN}}},
                                           command_case{"output_names_input_by_another_path",
                                                        {"-d", "a.lzw", "./a.lzw"},
                                                        "",
                                                        PACKED_FILE,
                                                        names_the_input("./a.lzw"),
                                                        REFUSED,
                                                        {{"a.lzw", PACKED}}},
                                           // Its first code, 0x261, is no single byte.
                                           command_case{"decompress_a_file_never_compressed",
                                                        {"-d", "a.txt", "out"},
                                                        "",
                                                        PLAIN_FILE,
                                                        DECOMPRESSED_BADLY,
                                                        FAILED,
                                                        {{"out", ""}}},
                                           command_case{"input_is_a_directory",
                                                        {"-c", ".", "out.lzw"},
                                                        "",
                                                        {},
                                                        COMPRESSED_BADLY,
                                                        FAILED,
                                                        {{"out.lzw", std::nullopt}}},
                                           command_case{"compress_to_full_disk",
                                                        {"-c", "a.txt", "/dev/full"},
                                                        "",
                                                        PLAIN_FILE,
                                                        COMPRESSED_BADLY,
                                                        FAILED,
                                                        {}},
                                           command_case{"decompress_to_full_disk",
                                                        {"-d", "a.lzw", "/dev/full"},
                                                        "",
                                                        PACKED_FILE,
                                                        DECOMPRESSED_BADLY,
                                                        FAILED,
                                                        {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Fewer than three arguments, or an unknown switch before them, bring up the dialogue. The
// operation is one character, and each name is a word that ends at white space: `compress` gives
// operation c and input `ompress`, and `my file.txt` fills both names. Answers go before what the
// command line gave; where the input ends early, the command line's values stay, so `-d a.lzw`
// decompresses a.lzw into output.txt. With no operation from either side, the result is
// UNKNOWN_OPERATION. In each refused case the output must not come into being where its name is
// listed.
INSTANTIATE_TEST_SUITE_P(
    dialogue, command,
    ::testing::Values(command_case{"no_arguments",
                                   {},
                                   "c\na.txt\na.lzw\n",
                                   PLAIN_FILE,
                                   DIALOGUE + COMPRESSED_OK,
                                   0,
                                   {{"a.lzw", PACKED}}},
                      command_case{"answers_replace_an_incomplete_command_line",
                                   {"-d", "a.lzw"},
                                   "c\na.txt\nz.lzw\n",
                                   {{"a.txt", PLAIN}, {"a.lzw", PACKED}},
                                   DIALOGUE + COMPRESSED_OK,
                                   0,
                                   {{"z.lzw", PACKED}, {"a.lzw", PACKED}}},
                      command_case{"ended_input_keeps_command_line_and_default",
                                   {"-d", "a.lzw"},
                                   "",
                                   PACKED_FILE,
                                   DIALOGUE + DECOMPRESSED_OK,
                                   0,
                                   {{"output.txt", PLAIN}}},
                      command_case{"ended_input_leaves_operation_unset",
                                   {},
                                   "",
                                   {},
                                   DIALOGUE + UNKNOWN_OPERATION,
                                   REFUSED,
                                   {}},
                      command_case{"upper_case_switch_is_no_operation",
                                   {"-C", "a.txt", "a.lzw"},
                                   "",
                                   PLAIN_FILE,
                                   DIALOGUE + UNKNOWN_OPERATION,
                                   REFUSED,
                                   {{"a.lzw", std::nullopt}}},
                      command_case{"longer_switch_is_no_operation",
                                   {"-cx", "a.txt", "a.lzw"},
                                   "",
                                   PLAIN_FILE,
                                   DIALOGUE + UNKNOWN_OPERATION,
                                   REFUSED,
                                   {{"a.lzw", std::nullopt}}},
                      command_case{"switch_l_asks",
                                   {"-l"},
                                   "c a.txt a.lzw",
                                   PLAIN_FILE,
                                   DIALOGUE + COMPRESSED_OK,
                                   0,
                                   {{"a.lzw", PACKED}}},
                      command_case{"answers_line_by_line",
                                   {},
                                   "d\nin.lzw\nout.txt\n",
                                   {{"in.lzw", PACKED}},
                                   DIALOGUE + DECOMPRESSED_OK,
                                   0,
                                   {{"out.txt", PLAIN}}},
                      // One raw character is the operation; the rest of the word is the input name.
                      command_case{"word_at_operation_prompt",
                                   {},
                                   "compress\nout.lzw\n",
                                   {{"ompress", PLAIN}},
                                   DIALOGUE + COMPRESSED_OK,
                                   0,
                                   {{"out.lzw", PACKED}}},
                      command_case{"enter_alone_is_no_operation",
                                   {},
                                   "\na.txt\nb.lzw\n",
                                   PLAIN_FILE,
                                   DIALOGUE + UNKNOWN_OPERATION,
                                   REFUSED,
                                   {{"b.lzw", std::nullopt}}},
                      command_case{"name_ends_at_a_blank",
                                   {},
                                   "c\nmy file.txt\n",
                                   {{"my", PLAIN}},
                                   DIALOGUE + COMPRESSED_OK,
                                   0,
                                   {{"file.txt", PACKED}}},
                      command_case{"unknown_letter_opens_nothing",
                                   {},
                                   "x\na.txt\nb.lzw\n",
                                   PLAIN_FILE,
                                   DIALOGUE + UNKNOWN_OPERATION,
                                   REFUSED,
                                   {{"b.lzw", std::nullopt}}},
                      // Only the first of several errors is reported.
                      command_case{"operation_error_comes_first",
                                   {},
                                   "x\nmissing\nno/out\n",
                                   {},
                                   DIALOGUE + UNKNOWN_OPERATION,
                                   REFUSED,
                                   {}},
                      command_case{"input_error_comes_before_output_error",
                                   {},
                                   "c\nmissing\nno/out\n",
                                   {},
                                   DIALOGUE + cannot_open("missing"),
                                   REFUSED,
                                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A hard link and a symbolic link both reach the input under a name that differs as text, so
// comparing the two arguments would not be enough to notice them. Opening such an output for
// writing would empty the input before it was read, which is why the input's content is checked
// after each run as well as the message.
TEST(command_errors, the_output_never_overwrites_the_input_through_a_link) {
  const scratch_directory directory;
  write_file(directory.file("a.txt"), PLAIN);
  std::filesystem::create_hard_link(directory.file("a.txt"), directory.file("hard"));
  // Where the test cannot make a symbolic link (mingw's runtime under wine), windows_command.sh
  // makes one outside.
  std::error_code no_symbolic_link;
  // This overload reports failure through the error code and does not throw, so the hard link is
  // still tested where symbolic links cannot be made. The target is relative to the link's own
  // directory.
  std::filesystem::create_symlink("a.txt", directory.file("soft"), no_symbolic_link);
  for (const std::string name : {"hard", "soft"}) {
    if (name == "soft" && no_symbolic_link) {
      continue;
    }
    const program_run run = run_program(directory.path(), {"-c", "a.txt", name});
    EXPECT_EQ(run.output, console(names_the_input(name)));
    EXPECT_EQ(run.exit_status, REFUSED);
    EXPECT_EQ(read_file(directory.file("a.txt")), PLAIN);
  }
}

// Standard input stays open, so any read past the answers would wait until the time limit.
TEST(command_errors, reads_nothing_past_the_answers) {
  const scratch_directory directory;
  write_file(directory.file("a.txt"), PLAIN);
  // Like command_case but without files, since these cases are about how much the command reads.
  // An operation that succeeds is recognised by its output line and status.
  struct open_input_case {
    std::vector<std::string> arguments;
    std::string answers;
    std::string output;
    int exit_status;
  };
  const std::vector<open_input_case> cases{
      // Errors in a dialogue take the line break left after the last answer, and no more.
      {{}, "x\na.txt\nb\n", DIALOGUE + UNKNOWN_OPERATION, REFUSED},
      {{}, "c\nmissing\nb\n", DIALOGUE + cannot_open("missing"), REFUSED},
      {{}, "c\na.txt\na.txt\n", DIALOGUE + names_the_input("a.txt"), REFUSED},
      // Errors without a dialogue read nothing at all.
      {{"-c", "missing", "b"}, "", cannot_open("missing"), REFUSED},
      // Once an operation has run, nothing more is read.
      {{}, "c\na.txt\nb\n", DIALOGUE + COMPRESSED_OK, 0},
  };
  // All cases share one directory. a.txt has to survive the case that names it as its own output,
  // because the last case compresses it.
  for (const open_input_case& c : cases) {
    // The final argument keeps the command's standard input open after the answers are sent, so a
    // surplus read meets no end of file and blocks. After `x`, `a.txt` and `b`, one line feed is
    // still there to be taken; reading one character more would hang.
    const program_run run = run_program(directory.path(), c.arguments, c.answers, true);
    // This is the check that matters most here: a command that waits for more input does not exit
    // by itself. The answers are printed to tell which case it was.
    ASSERT_TRUE(run.exited) << c.answers;
    EXPECT_EQ(run.output, console(c.output));
    EXPECT_EQ(run.exit_status, c.exit_status);
  }
}

TEST(command_names, names_of_a_thousand_characters_and_more) {
#if defined(_WIN32)
  GTEST_SKIP() << "the test's own file calls take no path of 260 characters or more on "
                  "Windows; windows_command.sh gives the program one";
#endif
  const scratch_directory directory;
  std::string deep;
  // Each level is 200 letters and a slash, so six levels make 1206 characters. They are made one
  // at a time because create_directory makes only the last part of a path.
  for (int level = 0; level < 6; ++level) {
    deep += std::string(200, static_cast<char>('a' + level)) + "/";
    ASSERT_TRUE(std::filesystem::create_directory(directory.file(deep)));
  }
  // With 250 letters more, each full name has 1456 characters, while each single part stays within
  // the 255 bytes that common file systems allow. The length therefore lies in the path as a
  // whole, and the system itself still accepts it.
  const std::string plain = deep + std::string(250, 'p');
  const std::string packed = deep + std::string(250, 'q');
  const std::string restored = deep + std::string(250, 'r');
  // Guards the test itself: if the lengths above are ever reduced, it fails here and does not
  // quietly stop testing long names.
  ASSERT_GT(plain.size(), 1000U);
  write_file(directory.file(plain), PLAIN);

  // Names taken from the command line. The expected output needs no console() in this test, which
  // is skipped on Windows.
  const program_run compressed = run_program(directory.path(), {"-c", plain, packed});
  EXPECT_EQ(compressed.output, COMPRESSED_OK);
  EXPECT_EQ(read_file(directory.file(packed)), PACKED);

  // The same lengths again, now typed at the prompts, as names read from standard input reach the
  // command by another way than arguments do.
  const program_run asked =
      run_program(directory.path(), {}, "d\n" + packed + "\n" + restored + "\n");
  EXPECT_EQ(asked.output, DIALOGUE + DECOMPRESSED_OK);
  EXPECT_EQ(read_file(directory.file(restored)), PLAIN);

  // One part of 3000 letters is longer than a file name may be, so opening it has to fail. The
  // error line must then hold the entire name of 4206 characters, neither cut nor left out.
  const std::string missing = deep + std::string(3000, 'm');
  const program_run refused = run_program(directory.path(), {"-c", missing, packed});
  EXPECT_EQ(refused.output, cannot_open(missing));
  EXPECT_EQ(refused.exit_status, REFUSED);
}

// Kinds of data that once made the compressor write wrong codes, and the inputs it got wrong,
// through the command both ways: the model's stream, and every byte back.
TEST(command_data, kinds_of_data_come_back_exactly) {
  const scratch_directory directory;
  std::vector<std::pair<std::string, std::string>> inputs;
  // Every file in the data directory becomes a case without being listed here. Their order does
  // not matter, since each input is checked on its own and the generator below is created only
  // after this loop.
  for (const auto& entry : std::filesystem::directory_iterator(LZW12_TEST_DATA)) {
    inputs.emplace_back(entry.path().filename().string(), read_file(entry.path().string()).value());
  }
  // One generator with a fixed seed runs through all the kinds, so each kind's data also depends
  // on those before it. Reordering or inserting a kind changes the data of every later one.
  generator64 random(15);
  for (const data_kind kind : {data_kind::sparse, data_kind::de_bruijn_pairs, data_kind::pairs_once,
                               data_kind::runs, data_kind::words}) {
    const bytes generated = generate(kind, random, 300000);
    inputs.emplace_back(name_of(kind), std::string(generated.begin(), generated.end()));
  }
  for (const auto& [name, content] : inputs) {
    SCOPED_TRACE(name);
    // The three file names are used again in each round, so each run writes over the files of the
    // round before.
    write_file(directory.file("in"), content);
    const program_run compressed = run_program(directory.path(), {"-c", "in", "in.lzw"});
    // Only the end is compared, because inputs of this size print progress lines before the
    // outcome.
    EXPECT_TRUE(compressed.output.ends_with(console(COMPRESSED_OK)));
    // The expected stream comes from the model and not from the library, so a mistake in the fast
    // encoder cannot hide by being on both sides. The round trip alone would miss a stream that is
    // wrong in form but still decodes.
    const bytes model = model_pack(model_encode(bytes(content.begin(), content.end())).codes);
    EXPECT_EQ(read_file(directory.file("in.lzw")), std::string(model.begin(), model.end()));
    const program_run restored = run_program(directory.path(), {"-d", "in.lzw", "out"});
    EXPECT_TRUE(restored.output.ends_with(console(DECOMPRESSED_OK)));
    // Compared inside EXPECT_TRUE so that a mismatch reports false and does not print two texts of
    // 300000 bytes.
    EXPECT_TRUE(read_file(directory.file("out")) == content);
  }
}

// --threads=N before the operation: the parallel encoder's joinable stream, the same for any N
// and as the library makes it, read back by -d, and after another; the rest of the command line
// as ever. A value that is not a number is an argument the command does not know: the dialogue.
TEST(command_threads, compress_to_the_parallel_stream_for_any_count) {
  const scratch_directory directory;
  generator64 random(16);
  // Three chunks and a bit, on threads that each take one at a time.
  const bytes content = generate(data_kind::words, random, 3 * LZW12_CHUNK_BYTES + 5000);
  write_file(directory.file("in"), std::string(content.begin(), content.end()));
  std::vector<std::byte> expected;
  // One reference stream, made in this process, is enough for all the parallel counts, as the
  // stream must not depend on the number of threads. The assertion stops the test before an empty
  // reference could be compared with anything.
  ASSERT_EQ(lzw12::compress_parallel(std::as_bytes(std::span(content)), expected, 2, 0, true),
            lzw12::result::ok);
  for (const char* const threads : {"--threads=1", "--threads=2", "--threads=3", "--threads=0"}) {
    SCOPED_TRACE(threads);
    const program_run compressed = run_program(directory.path(), {threads, "-c", "in", "in.lzw"});
    EXPECT_EQ(compressed.exit_status, 0);
    EXPECT_TRUE(compressed.output.ends_with(console(COMPRESSED_OK)));
    const std::string stream = read_file(directory.file("in.lzw")).value();
    // The value 1 is the exception: it gives the ordinary stream, which the model can predict. The
    // other values, 0 included, must all match the library's parallel stream.
    if (std::string_view(threads) == "--threads=1") {
      const bytes model = model_pack(model_encode(content).codes);
      EXPECT_EQ(stream, std::string(model.begin(), model.end())) << "the one-thread stream";
    } else {
      // With both ends given for both ranges, std::equal also compares the lengths; without the
      // second end, a stream that stops early could pass as equal.
      EXPECT_TRUE(std::equal(stream.begin(), stream.end(),
                             reinterpret_cast<const char*>(expected.data()),
                             reinterpret_cast<const char*>(expected.data() + expected.size())));
    }
    // The option is given to -d as well, which must accept it and restore the same bytes with any
    // count.
    const program_run restored = run_program(directory.path(), {threads, "-d", "in.lzw", "out"});
    EXPECT_TRUE(restored.output.ends_with(console(DECOMPRESSED_OK)));
    EXPECT_TRUE(read_file(directory.file("out")) == std::string(content.begin(), content.end()));
  }
  // Joinable: one stream after another decodes to both inputs.
  write_file(directory.file("short"), "and a short one\n");
  // Sixteen bytes, far less than a chunk, still compressed with the option, so that the short
  // stream is joinable too.
  ASSERT_EQ(run_program(directory.path(), {"--threads=2", "-c", "short", "short.lzw"}).exit_status,
            0);
  // This is the file left by the last round of the loop, --threads=0, and so a joinable stream.
  // With --threads=1 moved to the end of that list, the ordinary stream would be joined here
  // instead.
  const std::string stream = read_file(directory.file("in.lzw")).value();
  // The short stream stands between two long ones, so the decoder has to pass from long to short
  // and from short to long.
  write_file(directory.file("both.lzw"),
             stream + read_file(directory.file("short.lzw")).value() + stream);
  const program_run both = run_program(directory.path(), {"-d", "both.lzw", "both"});
  EXPECT_TRUE(both.output.ends_with(console(DECOMPRESSED_OK)));
  const std::string text(content.begin(), content.end());
  EXPECT_TRUE(read_file(directory.file("both")) == text + "and a short one\n" + text);
  const program_run unknown =
      run_program(directory.path(), {"--threads=two", "-c", "in", "in.lzw"}, "q\n");
  // Searching backwards from position 0 can match only at the start, so this asks whether the
  // output begins with the first prompt, up to and including its colon. What follows that prompt
  // is left open.
  EXPECT_EQ(unknown.output.rfind(DIALOGUE.substr(0, DIALOGUE.find(':') + 1), 0), 0U)
      << unknown.output;
}

// A stream cut at each of its offsets, a line break added, padding bits set: the command ends
// as the model says, keeps under a new name every byte the model decodes, and gives the reason.
TEST(command_data, an_end_that_no_compressor_writes_fails_with_every_whole_code_kept) {
  const scratch_directory directory;
  std::vector<std::string> streams;
  // The bound is included, so the list runs from the empty stream to the whole one. With codes of
  // 12 bits, one byte holds only 8 bits of a code, two bytes one code and 4 bits over, and three
  // bytes exactly two codes, so the cuts meet each of these ends.
  for (std::size_t cut = 0; cut <= PACKED.size(); ++cut) {
    streams.push_back(PACKED.substr(0, cut));
  }
  streams.push_back(PACKED + "\n");
  // The length is given because the text holds a zero byte, at which a plain string literal would
  // end. Two bytes are one code and 4 bits of padding: this one has them all clear, the next one
  // all set, with the same code in both.
  streams.emplace_back("\x61\x00", 2);
  streams.emplace_back("\x61\xf0", 2);
  for (const std::string& stream : streams) {
    // PrintToString escapes the bytes that cannot be printed, so a failure shows which stream it
    // was.
    SCOPED_TRACE(::testing::PrintToString(stream));
    // The model alone decides what is right for each stream: its verdict gives the outcome line
    // and the status, and its output the bytes that must be in the file.
    const model_decoding model = model_decompress(bytes(stream.begin(), stream.end()));
    const bool decoded = model.verdict == model_verdict::decoded;
    // Without this, a run that wrote nothing could pass on the file of the round before. Removing
    // a file that is not there, as in the first round, is no error.
    std::filesystem::remove(directory.file("out"));
    write_file(directory.file("s"), stream);
    const program_run run = run_program(directory.path(), {"-d", "s", "out"});
    EXPECT_EQ(run.output, console(decoded ? DECOMPRESSED_OK : DECOMPRESSED_BADLY));
    EXPECT_EQ(run.exit_status, decoded ? 0 : FAILED);
    // Checked for failed runs too: the bytes decoded before the bad end must be there. The file
    // has to exist even when the model decodes nothing, since a missing one gives nullopt, which
    // equals no string.
    EXPECT_EQ(read_file(directory.file("out")),
              std::string(model.output.begin(), model.output.end()));
#if !defined(_WIN32)
    // A second run, because the reason goes to standard error, which the first kind of run does
    // not hand back. Its standard output is of no interest here and goes to /dev/null.
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const child_run reasons =
        run_with_streams(directory.path(), {"-d", "s", "other"}, STDIN_FILENO, nowhere);
    close(nowhere);
    const std::map<model_verdict, std::string> reason{
        {model_verdict::decoded, ""},
        {model_verdict::no_code, "lzw12: s: no whole code in it\n"},
        {model_verdict::bad_end, "lzw12: s: ends inside a code: cut short, or with bytes added\n"}};
    // at() throws for a verdict that is not in the map, so a verdict without an expected reason
    // fails the test and is not compared with an empty text.
    EXPECT_EQ(reasons.standard_error, reason.at(model.verdict));
    // Leaves the name free again, so that the next stream is also decompressed to a new file.
    std::filesystem::remove(directory.file("other"));
#endif
  }
}

// Only these two exact first words print text about the command instead of running it.
TEST(command_information, help_and_version_print_and_exit_with_0) {
  const scratch_directory directory;
  // The second list shows that the first word alone decides: what follows --help is ignored, where
  // it might otherwise look like a command line of three arguments.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"--help", "a", "b"}}) {
    const program_run help = run_program(directory.path(), arguments);
    EXPECT_EQ(help.exit_status, 0);
    // Only the beginning and two later passages are checked, so the rest of the help text can be
    // reworded without touching this test.
    EXPECT_EQ(help.output.rfind("Usage: lzw12 -c INPUT OUTPUT", 0), 0U) << help.output;
    EXPECT_NE(help.output.find("Exit status"), std::string::npos);
#if defined(_WIN32)
    EXPECT_NE(help.output.find("The manual: lzw12.txt"), std::string::npos);
#else
    EXPECT_NE(help.output.find("The manual: man lzw12"), std::string::npos);
#endif
  }
  const program_run version = run_program(directory.path(), {"--version"});
  EXPECT_EQ(version.exit_status, 0);
  // The expected number comes from the public header, so the command and the library's header have
  // to agree on it.
  EXPECT_EQ(version.output, console(std::string("lzw12 ") + LZW12_VERSION_STRING + "\n"));
  // One letter more makes it an unknown switch. With no answers to read, the dialogue runs through
  // and ends without an operation.
  const program_run other = run_program(directory.path(), {"--helpx"});
  EXPECT_EQ(other.output, console(DIALOGUE + UNKNOWN_OPERATION));
  EXPECT_EQ(other.exit_status, REFUSED);
}

// `producer | lzw12 -c - - | consumer`: the data alone on standard output.
TEST(command_names, a_dash_is_standard_input_or_output) {
  const scratch_directory directory;
  // The expected text is the bare data, with no outcome line after it, since that line would
  // become part of the stream. console() is left out on purpose: on Windows, too, no line feed in
  // the data may be turned into two characters.
  EXPECT_EQ(run_program(directory.path(), {"-c", "-", "-"}, PLAIN).output, PACKED);
  EXPECT_EQ(run_program(directory.path(), {"-d", "-", "-"}, PACKED).output, PLAIN);
  // A file that is really named `-` can still be reached as `./-`, because only the exact argument
  // `-` stands for a stream. Here the output is a named file, so the outcome line is back on
  // standard output.
  write_file(directory.file("-"), PLAIN);
  const program_run named = run_program(directory.path(), {"-c", "./-", "out"});
  EXPECT_EQ(named.output, console(COMPRESSED_OK));
  EXPECT_EQ(read_file(directory.file("out")), PACKED);
}

} // namespace
} // namespace lzw12::testing
