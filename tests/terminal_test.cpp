// The dialogue on a real pseudo-terminal: the prompt without a line break must show before
// the answer is typed, which only holds if the console output is not held back in a buffer.
#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"

namespace lzw12::testing {
namespace {

// Reads from the terminal until `expected` has appeared or the time is up.
bool wait_for(int terminal, const std::string& expected, std::string& seen) {
  constexpr int TIME_LIMIT_MS = 10000;
  while (seen.find(expected) == std::string::npos) {
    pollfd readable{terminal, POLLIN, 0};
    if (poll(&readable, 1, TIME_LIMIT_MS) <= 0) {
      return false;
    }
    char chunk[256];
    const ssize_t got = read(terminal, chunk, sizeof chunk);
    if (got <= 0) {
      return false;
    }
    seen.append(chunk, static_cast<std::size_t>(got));
  }
  return true;
}

void type(int terminal, const std::string& text) {
  ASSERT_EQ(write(terminal, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// Starts the program in `directory` with a new pseudo-terminal as its console; its process id,
// and the terminal's other end in `terminal`.
pid_t start_on_terminal(const scratch_directory& directory,
                        const std::vector<std::string>& arguments, int& terminal) {
  std::vector<std::string> command = program_command();
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (const std::string& word : command) {
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  argv.push_back(nullptr);
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) {
    if (chdir(directory.path().c_str()) == 0) {
      execvp(argv[0], argv.data());
    }
    _exit(127);
  }
  return child;
}

// The exit status of a child that has printed all it will, or -1 where it had to be killed.
int ended(pid_t child, int terminal) {
  int wait_status = 0;
  if (waitpid(child, &wait_status, WNOHANG) == 0) {
    sleep(1);
    if (waitpid(child, &wait_status, WNOHANG) == 0) {
      kill(child, SIGKILL);
      waitpid(child, &wait_status, 0);
    }
  }
  close(terminal);
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

TEST(terminal, each_prompt_shows_before_its_answer_is_typed) {
  const scratch_directory directory;
  std::ofstream(directory.file("a.txt")) << "abababababab";
  int terminal = -1;
  const pid_t child = start_on_terminal(directory, {}, terminal);
  ASSERT_GE(child, 0);
  std::string seen;
  EXPECT_TRUE(wait_for(terminal, "(c - compressing; d - decompressing):", seen)) << seen;
  type(terminal, "c\n");
  EXPECT_TRUE(wait_for(terminal, "Enter name of Input File:", seen)) << seen;
  type(terminal, "a.txt\n");
  EXPECT_TRUE(wait_for(terminal, "Enter name of Output File:", seen)) << seen;
  type(terminal, "a.lzw\n");
  EXPECT_TRUE(wait_for(terminal, "Compressing finished successfully!", seen)) << seen;
  EXPECT_EQ(ended(child, terminal), 0);
}

// Compressed bytes are never written to a terminal, by whatever name: the run is refused before
// it reads anything and says how to redirect. Decompressed bytes may go there, alone, as on
// any output that is the console.
TEST(terminal, compressed_data_is_refused_and_plain_data_shown) {
  const scratch_directory directory;
  std::ofstream(directory.file("a.txt")) << "abababababab";
  std::ofstream(directory.file("a.lzw"), std::ios::binary) << PACKED;
  for (const char* name : {"-", "/dev/stdout", "/dev/tty"}) {
    SCOPED_TRACE(name);
    int terminal = -1;
    const pid_t child = start_on_terminal(directory, {"-c", "a.txt", name}, terminal);
    ASSERT_GE(child, 0);
    std::string seen;
    EXPECT_TRUE(wait_for(terminal, "redirect standard output (> FILE or | COMMAND)", seen)) << seen;
    EXPECT_NE(seen.find("Error: can't open file with name " + std::string(name) + "!.."),
              std::string::npos)
        << seen;
    EXPECT_EQ(ended(child, terminal), 255);
    EXPECT_EQ(seen.find("Compressing finished"), std::string::npos) << seen;
  }
  int terminal = -1;
  const pid_t child = start_on_terminal(directory, {"-d", "a.lzw", "-"}, terminal);
  ASSERT_GE(child, 0);
  std::string seen;
  EXPECT_TRUE(wait_for(terminal, "abababababab", seen)) << seen;
  EXPECT_EQ(ended(child, terminal), 0);
}

} // namespace
} // namespace lzw12::testing
