// Child processes on Windows: CreateProcessW with pipes for standard input and output, and a
// time limit after which the child is ended.
#include <windows.h>

#include <string>
#include <thread>

#include "child_process.h"

namespace lzw12::testing {

namespace {

constexpr DWORD TIME_LIMIT_MS = 20000;

std::wstring wide(const std::string& text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, result.data(), length);
  result.resize(result.size() - 1);
  return result;
}

// One argument as the child's runtime splits the command line back: in quotes, a quote or
// the backslashes before one escaped.
std::string quoted(const std::string& argument) {
  std::string result = "\"";
  std::size_t backslashes = 0;
  for (const char character : argument) {
    if (character == '\\') {
      ++backslashes;
      continue;
    }
    result.append(character == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    result += character;
  }
  result.append(2 * backslashes, '\\');
  return result + "\"";
}

} // namespace

std::vector<std::string> program_command() {
  // CTest names the program by its path on the machine that runs wine, whose drive Z: is /.
  const std::string program = LZW12_PROGRAM;
  return {program.starts_with('/') ? "Z:" + program : program};
}

program_run run_program(const std::string& directory, const std::vector<std::string>& arguments,
                        const std::string& answers, bool keep_input_open) {
  std::string command;
  for (const std::string& word : program_command()) {
    command += quoted(word) + " ";
  }
  for (const std::string& argument : arguments) {
    command += quoted(argument) + " ";
  }
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE input_read = nullptr;
  HANDLE input_write = nullptr;
  HANDLE output_read = nullptr;
  HANDLE output_write = nullptr;
  if (CreatePipe(&input_read, &input_write, &inherited, 0) == 0 ||
      CreatePipe(&output_read, &output_write, &inherited, 0) == 0) {
    return {};
  }
  SetHandleInformation(input_write, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(output_read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input_read;
  startup.hStdOutput = output_write;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::wstring command_line = wide(command);
  const std::wstring folder = wide(directory);
  PROCESS_INFORMATION child{};
  const BOOL started = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, folder.c_str(), &startup, &child);
  CloseHandle(input_read);
  CloseHandle(output_write);
  if (started == 0) {
    CloseHandle(input_write);
    CloseHandle(output_read);
    return {};
  }
  // The answers go in beside the reading, so that neither side waits for the other.
  std::thread feeder([&] {
    DWORD written = 0;
    if (!answers.empty()) {
      WriteFile(input_write, answers.data(), static_cast<DWORD>(answers.size()), &written, nullptr);
    }
    if (!keep_input_open) {
      CloseHandle(input_write);
    }
  });
  bool timed_out = false;
  std::thread watchdog([&] {
    if (WaitForSingleObject(child.hProcess, TIME_LIMIT_MS) == WAIT_TIMEOUT) {
      timed_out = true;
      TerminateProcess(child.hProcess, 1);
    }
  });
  program_run run;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(output_read, chunk, sizeof chunk, &got, nullptr) != 0 && got > 0) {
    run.output.append(chunk, got);
  }
  watchdog.join();
  feeder.join();
  if (keep_input_open) {
    CloseHandle(input_write);
  }
  CloseHandle(output_read);
  DWORD code = 0;
  GetExitCodeProcess(child.hProcess, &code);
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);
  run.exited = !timed_out;
  run.exit_status = run.exited ? static_cast<int>(code) : -1;
  return run;
}

} // namespace lzw12::testing
