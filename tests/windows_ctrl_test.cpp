// On Windows, Ctrl-C and Ctrl-Break in the middle of a run take its output back, as a signal
// does on Linux, and the run ends as Windows reports an interrupted console program; a run
// ended by TerminateProcess, which nothing can follow, leaves its hidden temporary and the
// output's name as it was. The test
// makes a console of its own, starts the command on it with a pipe for its input, and sends the
// event to every program on that console but itself. However a run ends, the console's code
// pages are left as they were.
// Usage: lzw12_windows_ctrl_test PROGRAM
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr DWORD INTERRUPTED_EXIT = 0xC000013A; // STATUS_CONTROL_C_EXIT
constexpr DWORD TIME_LIMIT_MS = 20000;

// The test's own answer to the events it sends: it goes on.
BOOL WINAPI go_on(DWORD /*event*/) {
  return TRUE;
}

// Not UTF-8, which the command sets while it runs.
constexpr UINT USERS_CODE_PAGE = 437;

void set_users_code_pages() {
  SetConsoleCP(USERS_CODE_PAGE);
  SetConsoleOutputCP(USERS_CODE_PAGE);
}

// Whether the console's code pages are still the user's after `run`; they are set again.
bool code_pages_kept(const char* run) {
  const UINT input = GetConsoleCP();
  const UINT output = GetConsoleOutputCP();
  set_users_code_pages();
  if (input == USERS_CODE_PAGE && output == USERS_CODE_PAGE) {
    return true;
  }
  std::printf("after %s the console's code pages are %u and %u, not %u\n", run, input, output,
              USERS_CODE_PAGE);
  return false;
}

// Runs `program --version` on the console to its end.
bool ran_to_its_end(const std::string& program) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  std::string command = "\"" + program + "\" --version";
  PROCESS_INFORMATION child{};
  if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &startup, &child) == 0) {
    return false;
  }
  const bool ended = WaitForSingleObject(child.hProcess, TIME_LIMIT_MS) == WAIT_OBJECT_0;
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);
  return ended;
}

enum class outcome { taken_back, not_taken_back, not_sent };

const std::string OLD_CONTENT = "old content";

void write_old_content() {
  HANDLE const old =
      CreateFileA("out", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(old, OLD_CONTENT.data(), static_cast<DWORD>(OLD_CONTENT.size()), &written, nullptr);
  CloseHandle(old);
}

bool holds_old_content() {
  HANDLE const out = CreateFileA("out", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  char content[64] = {};
  DWORD got = 0;
  const bool read = ReadFile(out, content, sizeof content, &got, nullptr) != 0;
  CloseHandle(out);
  return read && std::string(content, got) == OLD_CONTENT;
}

// Whether a run left its hidden temporary; it is removed.
bool temporary_left() {
  WIN32_FIND_DATAA found{};
  HANDLE const search = FindFirstFileA(".out.lzw12-*", &found);
  if (search == INVALID_HANDLE_VALUE) {
    return false;
  }
  FindClose(search);
  SetFileAttributesA(found.cFileName, FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(found.cFileName);
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) == 0) {
    std::printf("%s is not hidden\n", found.cFileName);
  }
  return (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

// Stands for TerminateProcess among the console's events.
constexpr DWORD TERMINATED = MAXDWORD;
constexpr DWORD TERMINATED_EXIT = 9;

// Runs `program -c - out`, feeds it, sends `event` while it waits for more; taken_back when the
// run ended by the event and left `out` as it was (absent, or holding OLD_CONTENT if it was
// there) with its temporary taken back, or left behind where it was terminated.
outcome interrupted_run(const std::string& program, DWORD event, bool out_existed) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE input_read = nullptr;
  HANDLE input_write = nullptr;
  if (CreatePipe(&input_read, &input_write, &inherited, 0) == 0) {
    return outcome::not_taken_back;
  }
  SetHandleInformation(input_write, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input_read;
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::string command = "\"" + program + "\" -c - out";
  PROCESS_INFORMATION child{};
  // Ctrl-Break goes to a process group: the command's own. Ctrl-C can only go to all.
  const bool breaking = event == CTRL_BREAK_EVENT;
  const BOOL started =
      CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE,
                     breaking ? CREATE_NEW_PROCESS_GROUP : 0, nullptr, nullptr, &startup, &child);
  CloseHandle(input_read);
  if (started == 0) {
    std::printf("cannot start %s: %lu\n", program.c_str(), GetLastError());
    CloseHandle(input_write);
    return outcome::not_taken_back;
  }
  // Less than the pipe holds after the command's first read, so that the run waits for more.
  std::vector<char> data(std::size_t{1} << 15);
  for (std::size_t index = 0; index < data.size(); ++index) {
    data[index] = static_cast<char>(index * 7 + index / 13);
  }
  DWORD written = 0;
  WriteFile(input_write, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
  // The command reads what it was given and waits for more: then it is certainly running.
  Sleep(500);
  const bool terminating = event == TERMINATED;
  const BOOL sent = terminating ? TerminateProcess(child.hProcess, TERMINATED_EXIT)
                                : GenerateConsoleCtrlEvent(event, breaking ? child.dwProcessId : 0);
  const DWORD waited = WaitForSingleObject(child.hProcess, sent != 0 ? TIME_LIMIT_MS : 0);
  DWORD code = 0;
  GetExitCodeProcess(child.hProcess, &code);
  if (waited != WAIT_OBJECT_0) {
    TerminateProcess(child.hProcess, 1);
  }
  CloseHandle(input_write);
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);
  const bool out_there = GetFileAttributesA("out") != INVALID_FILE_ATTRIBUTES;
  const bool out_right =
      (out_existed ? holds_old_content() : !out_there) && temporary_left() == terminating;
  std::printf("event %lu: sent %d, ended %d with %lx, out %s\n", event, sent,
              waited == WAIT_OBJECT_0, code, out_there ? "there" : "removed");
  if (sent == 0) {
    return outcome::not_sent;
  }
  const DWORD expected = terminating ? TERMINATED_EXIT : INTERRUPTED_EXIT;
  return waited == WAIT_OBJECT_0 && code == expected && out_right ? outcome::taken_back
                                                                  : outcome::not_taken_back;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    return 2;
  }
  // A Unix path, as CTest gives it under wine, is on the drive wine maps to /.
  std::string program = argv[1];
  if (program.starts_with('/')) {
    program = "Z:" + program;
  }
  // The console the test was started on where it has code pages (wine's on a terminal), else
  // one of its own; its events reach the command, and the test ignores them.
  if (GetConsoleOutputCP() == 0) {
    FreeConsole();
    if (AllocConsole() == 0) {
      std::printf("no console to send events on: %lu\n", GetLastError());
      return 2;
    }
  }
  // A handler rather than ignoring Ctrl-C outright, which the command would inherit.
  SetConsoleCtrlHandler(go_on, TRUE);
  set_users_code_pages();
  bool passed = ran_to_its_end(program) && code_pages_kept("a run to its end");
  DeleteFileA("out");
  passed = interrupted_run(program, CTRL_C_EVENT, false) == outcome::taken_back && passed;
  passed = code_pages_kept("Ctrl-C") && passed;
  DeleteFileA("out");
  const outcome broken = interrupted_run(program, CTRL_BREAK_EVENT, false);
  if (broken == outcome::not_sent) {
    std::printf("Ctrl-Break not tested: this console sends it to no process group (wine)\n");
    set_users_code_pages(); // the test ended that run itself
  } else {
    passed = code_pages_kept("Ctrl-Break") && passed;
  }
  passed = passed && broken != outcome::not_taken_back;
  // An output that was there keeps its old bytes.
  write_old_content();
  passed = interrupted_run(program, CTRL_C_EVENT, true) == outcome::taken_back && passed;
  passed = interrupted_run(program, TERMINATED, true) == outcome::taken_back && passed;
  DeleteFileA("out");
  passed = interrupted_run(program, TERMINATED, false) == outcome::taken_back && passed;
  return passed ? 0 : 1;
}
