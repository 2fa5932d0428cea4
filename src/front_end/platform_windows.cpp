// The Windows side of the platform seam: wide names under UTF-8 ones, identity by volume serial
// number and file index, outputs shared for deletion, and Ctrl-C, Ctrl-Break and a closed
// console as the ending events.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform.h"

// msvcrt's own splitting of the wide command line, which its startup runs for wmain; its last
// argument is a record of one int.
extern "C" int __wgetmainargs(int* count, wchar_t*** arguments, wchar_t*** environment,
                              int expand_wildcards, int* startup);

namespace lzw12::platform {

namespace {

// What an interrupted console program ends with on Windows.
constexpr UINT INTERRUPTED_EXIT = 0xC000013A; // STATUS_CONTROL_C_EXIT
// The longest path the wide calls take, with the \\?\ that lifts the 260-character limit.
constexpr std::size_t LONGEST_PATH = 32768;
// Below this, a path needs no \\?\ in front.
constexpr std::size_t SHORT_PATH = MAX_PATH - 12;
constexpr std::uint32_t READ_ONLY_BITS = 0444;
// Windows' file systems take names of at most this many UTF-16 units.
constexpr std::size_t LONGEST_NAME = 255;
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

void set_errno_from_last_error() {
  switch (GetLastError()) {
  case ERROR_FILE_NOT_FOUND:
  case ERROR_PATH_NOT_FOUND:
  case ERROR_INVALID_DRIVE:
    errno = ENOENT;
    break;
  case ERROR_ACCESS_DENIED:
  case ERROR_SHARING_VIOLATION:
  case ERROR_LOCK_VIOLATION:
    errno = EACCES;
    break;
  case ERROR_FILE_EXISTS:
  case ERROR_ALREADY_EXISTS:
    errno = EEXIST;
    break;
  case ERROR_DISK_FULL:
  case ERROR_HANDLE_DISK_FULL:
    errno = ENOSPC;
    break;
  case ERROR_INVALID_NAME:
  case ERROR_BAD_PATHNAME:
    errno = EINVAL;
    break;
  case ERROR_FILENAME_EXCED_RANGE:
    errno = ENAMETOOLONG;
    break;
  default:
    errno = EIO;
  }
}

// `name` as the wide calls take it, written into `out` (LONGEST_PATH characters), so that an
// ending event's cleanup needs no memory of the heap. False where it does not fit.
bool to_wide_path(const char* name, wchar_t* out) {
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, out, LONGEST_PATH);
  if (length <= 0) {
    errno = EINVAL;
    return false;
  }
  if (static_cast<std::size_t>(length) < SHORT_PATH || std::wcsncmp(out, L"\\\\?\\", 4) == 0) {
    return true;
  }
  // A long path is made absolute and given the prefix that lifts the limit.
  static wchar_t absolute[LONGEST_PATH];
  const DWORD full = GetFullPathNameW(out, LONGEST_PATH, absolute, nullptr);
  const bool unc = full >= 2 && absolute[0] == L'\\' && absolute[1] == L'\\';
  const wchar_t* const prefix = unc ? L"\\\\?\\UNC" : L"\\\\?\\";
  const wchar_t* const rest = unc ? absolute + 1 : absolute;
  if (full == 0 || full >= LONGEST_PATH - 8) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::wcscpy(out, prefix);
  std::wcscat(out, rest);
  return true;
}

std::wstring wide_path(const char* name, bool& ok) {
  std::vector<wchar_t> path(LONGEST_PATH);
  ok = to_wide_path(name, path.data());
  return ok ? std::wstring(path.data()) : std::wstring();
}

// The last part of `path`: the name of the file it leads to.
const char* name_part(const char* path) {
  const char* name = path;
  for (const char* at = path; *at != '\0'; ++at) {
    if (std::strchr(PATH_SEPARATORS, *at) != nullptr) {
      name = at + 1;
    }
  }
  return name;
}

HANDLE handle_of(int descriptor) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)); // NOLINT(*-reinterpret-cast)
}

file_identity identity_from(const BY_HANDLE_FILE_INFORMATION& information) {
  return {information.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
              information.nFileIndexLow};
}

// What the finer queries tell of a file whose plain query fails, as wine's does on a handle it
// inherited from a POSIX shell's redirection; wine knows no volume for such a handle.
bool information_by_parts(HANDLE handle, BY_HANDLE_FILE_INFORMATION& information,
                          bool& volume_known) {
  FILE_BASIC_INFO basic{};
  FILE_STANDARD_INFO standard{};
  FILE_ID_INFO id{};
  if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) == 0 ||
      GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) == 0 ||
      GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id) == 0) {
    return false;
  }
  std::uint64_t index = 0;
  std::memcpy(&index, id.FileId.Identifier, sizeof index);
  information.dwFileAttributes = basic.FileAttributes;
  information.ftLastWriteTime = {static_cast<DWORD>(basic.LastWriteTime.QuadPart),
                                 static_cast<DWORD>(basic.LastWriteTime.QuadPart >> 32)};
  information.nFileSizeLow = static_cast<DWORD>(standard.EndOfFile.QuadPart);
  information.nFileSizeHigh = static_cast<DWORD>(standard.EndOfFile.QuadPart >> 32);
  information.nFileIndexLow = static_cast<DWORD>(index);
  information.nFileIndexHigh = static_cast<DWORD>(index >> 32);
  information.dwVolumeSerialNumber = static_cast<DWORD>(id.VolumeSerialNumber);
  volume_known = id.VolumeSerialNumber != 0;
  return true;
}

std::optional<file_status> status_of_handle(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
    errno = EBADF;
    return std::nullopt;
  }
  file_status status;
  switch (GetFileType(handle)) {
  case FILE_TYPE_DISK: {
    BY_HANDLE_FILE_INFORMATION information{};
    bool volume_known = true;
    if (GetFileInformationByHandle(handle, &information) == 0) {
      set_errno_from_last_error();
      if (!information_by_parts(handle, information, volume_known)) {
        return std::nullopt;
      }
    }
    const bool directory = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    status.kind = directory ? file_kind::other : file_kind::regular;
    status.identity = identity_from(information);
    status.identity.volume_known = volume_known;
    status.size =
        (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    status.modified = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(information.ftLastWriteTime.dwHighDateTime) << 32) |
        information.ftLastWriteTime.dwLowDateTime);
    status.read_write = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0
                            ? READ_ONLY_BITS
                            : EVERYONE_READ_WRITE;
    return status;
  }
  case FILE_TYPE_CHAR: {
    DWORD mode = 0;
    status.kind =
        GetConsoleMode(handle, &mode) != 0 ? file_kind::terminal : file_kind::keeps_nothing; // NUL
    break;
  }
  default:
    break; // a pipe
  }
  // Without a file index, a handle stands for itself.
  status.identity = {0, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle))};
  return status;
}

// Opens `name` with `access` as CreateFileW does, as a descriptor in binary mode.
int open_descriptor(const char* name, DWORD access, DWORD disposition, DWORD special, int flags) {
  bool ok = false;
  const std::wstring path = wide_path(name, ok);
  if (!ok) {
    return -1;
  }
  HANDLE const handle = CreateFileW(path.c_str(), access, SHARE_ALL, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL | special, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    set_errno_from_last_error();
    return -1;
  }
  const int descriptor =
      _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), flags | _O_BINARY); // NOLINT
  if (descriptor < 0) {
    CloseHandle(handle);
  }
  return descriptor;
}

// The console's code pages for input and output as the command found them (0 without a
// console), put back however it ends: the console is the user's, and outlives the run.
struct code_pages {
  UINT input = 0;
  UINT output = 0;
};
code_pages code_pages_before; // NOLINT(*-avoid-non-const-global-variables)

extern "C" void restore_code_pages() {
  if (code_pages_before.input != 0) {
    SetConsoleCP(code_pages_before.input);
  }
  if (code_pages_before.output != 0) {
    SetConsoleOutputCP(code_pages_before.output);
  }
}

// Before the ending events are watched, an event ends the process the system's way, after this.
BOOL WINAPI restore_code_pages_on_event(DWORD /*event*/) {
  restore_code_pages();
  return FALSE;
}

// The ending events' record: the cleanup, the lock a hold keeps, and the thread that runs
// the command, which is stopped before the cleanup runs beside it.
void (*ending_cleanup)() = nullptr;  // NOLINT(*-avoid-non-const-global-variables)
SRWLOCK endings_lock = SRWLOCK_INIT; // NOLINT(*-avoid-non-const-global-variables)
HANDLE command_thread = nullptr;     // NOLINT(*-avoid-non-const-global-variables)

BOOL WINAPI end_by_event(DWORD event) {
  switch (event) {
  case CTRL_C_EVENT:
  case CTRL_BREAK_EVENT:
  case CTRL_CLOSE_EVENT:
  case CTRL_LOGOFF_EVENT:
  case CTRL_SHUTDOWN_EVENT:
    break;
  default:
    return FALSE;
  }
  AcquireSRWLockExclusive(&endings_lock);
  if (command_thread != nullptr) {
    SuspendThread(command_thread);
  }
  if (ending_cleanup != nullptr) {
    ending_cleanup();
  }
  restore_code_pages();
  TerminateProcess(GetCurrentProcess(), INTERRUPTED_EXIT);
  return TRUE;
}

// The handler, from the first hold on: an event that comes while the output is created then
// waits for the hold's end, as a blocked signal does on POSIX.
void watch_ending_events() {
  if (command_thread == nullptr) {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &command_thread,
                    THREAD_SUSPEND_RESUME, FALSE, 0);
    SetConsoleCtrlHandler(end_by_event, TRUE);
  }
}

} // namespace

std::optional<file_status> status_of(int descriptor) {
  return status_of_handle(handle_of(descriptor));
}

std::optional<file_status> status_of(const char* name) {
  bool ok = false;
  const std::wstring path = wide_path(name, ok);
  if (!ok) {
    return std::nullopt;
  }
  HANDLE const handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    set_errno_from_last_error();
    return std::nullopt;
  }
  std::optional<file_status> status = status_of_handle(handle);
  CloseHandle(handle);
  return status;
}

closed_standard_streams open_missing_standard_streams() {
  closed_standard_streams closed{};
  std::FILE* const streams[] = {stdin, stdout, stderr};
  const char* const modes[] = {"r", "w", "w"};
  for (int descriptor = STANDARD_INPUT; descriptor <= STANDARD_ERROR; ++descriptor) {
    const auto index = static_cast<std::size_t>(descriptor);
    if (_get_osfhandle(descriptor) < 0) {
      closed.at(index) = std::freopen("NUL", modes[index], streams[index]) != nullptr;
    }
  }
  return closed;
}

void use_utf8_console() {
  code_pages_before = {GetConsoleCP(), GetConsoleOutputCP()};
  std::atexit(restore_code_pages);
  SetConsoleCtrlHandler(restore_code_pages_on_event, TRUE);
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
}

void take_answers_as_they_come() {
  if (GetFileType(handle_of(STANDARD_INPUT)) != FILE_TYPE_CHAR) {
    _setmode(STANDARD_INPUT, _O_BINARY);
  }
}

bool reaches_closed_stream(const char* /*name*/, const closed_standard_streams& /*closed*/) {
  return false; // no name leads to a descriptor here: `-` does
}

std::vector<std::string> arguments(int count, char** given) {
  // The wide command line has every name as it was typed; the narrow one only those that the
  // code page holds. msvcrt splits it as it splits the narrow one.
  int wide_count = 0;
  wchar_t** wide = nullptr;
  wchar_t** environment = nullptr;
  int startup = 0;
  if (__wgetmainargs(&wide_count, &wide, &environment, 0, &startup) != 0 || wide == nullptr) {
    return {given, given + count};
  }
  std::vector<std::string> result;
  for (int index = 0; index < wide_count; ++index) {
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, wide[index], -1, nullptr, 0, nullptr, nullptr);
    std::string argument(static_cast<std::size_t>(std::max(bytes, 1)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide[index], -1, argument.data(), bytes, nullptr, nullptr);
    argument.resize(argument.size() - 1);
    result.push_back(std::move(argument));
  }
  return result;
}

bool is_terminal(int descriptor) {
  DWORD mode = 0;
  return GetConsoleMode(handle_of(descriptor), &mode) != 0;
}

int duplicate(int descriptor) {
  // Binary, as every descriptor the command reads or writes data through: a copy of a text
  // mode standard stream would otherwise turn line breaks around.
  const int copy = _dup(descriptor);
  if (copy >= 0) {
    _setmode(copy, _O_BINARY);
  }
  return copy;
}

void close_descriptor(int descriptor) {
  _close(descriptor);
}

std::FILE* stream_over(int descriptor, const char* mode) {
  _setmode(descriptor, _O_BINARY);
  return _fdopen(descriptor, mode);
}

void widen_if_pipe(int /*descriptor*/, std::size_t /*bytes*/) {
  // A Windows pipe's buffer is set when it is made, by whoever makes it.
}

int open_for_reading(const char* name) {
  const int descriptor = open_descriptor(name, GENERIC_READ, OPEN_EXISTING, 0, _O_RDONLY);
  if (descriptor >= 0 || errno != EACCES) {
    return descriptor;
  }
  // A folder opens, as on POSIX, and fails as it is read.
  return open_descriptor(name, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, _O_RDONLY);
}

std::ptrdiff_t read_some(int descriptor, std::span<std::byte> block) {
  const auto size = static_cast<unsigned>(std::min<std::size_t>(block.size(), INT_MAX));
  const int got = _read(descriptor, block.data(), size);
  // A pipe whose writer has gone reads as the end.
  if (got < 0 && GetLastError() == ERROR_BROKEN_PIPE) {
    return 0;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (got < 0 && GetFileInformationByHandle(handle_of(descriptor), &information) != 0 &&
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    errno = EISDIR;
  }
  return got;
}

std::int64_t position(int descriptor) {
  return _lseeki64(descriptor, 0, SEEK_CUR);
}

std::string link_target(const char* name) {
  return name; // the system makes a file through a link itself
}

int create_new(const char* path, std::uint32_t /*read_write*/) {
  return open_descriptor(path, GENERIC_WRITE | DELETE, CREATE_NEW, 0, _O_WRONLY);
}

int open_for_writing(const char* name, std::uint32_t /*read_write*/) {
  return open_descriptor(name, GENERIC_WRITE, OPEN_ALWAYS, 0, _O_WRONLY);
}

output_place place_of(const char* path) {
  bool ok = false;
  const std::wstring wide = wide_path(path, ok);
  if (!ok) {
    return output_place::other;
  }
  HANDLE const handle =
      CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? output_place::absent : output_place::other;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  const bool plain = GetFileType(handle) == FILE_TYPE_DISK &&
                     GetFileInformationByHandle(handle, &information) != 0 &&
                     (information.dwFileAttributes &
                      (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
                     information.nNumberOfLinks == 1;
  CloseHandle(handle);
  return plain ? output_place::plain_file : output_place::other;
}

int open_existing(const char* path) {
  return open_descriptor(path, GENERIC_WRITE, OPEN_EXISTING, 0, _O_WRONLY);
}

int create_temporary(const char* path, std::uint32_t /*read_write*/, int /*like*/) {
  // Wine reports a name too long as one not found, so the caller would never shorten it.
  if (MultiByteToWideChar(CP_UTF8, 0, name_part(path), -1, nullptr, 0) - 1 >
      static_cast<int>(LONGEST_NAME)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  return open_descriptor(path, GENERIC_WRITE | DELETE, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN,
                         _O_WRONLY);
}

bool flush_to_disk(int descriptor) {
  if (FlushFileBuffers(handle_of(descriptor)) == 0) {
    set_errno_from_last_error();
    return false;
  }
  return true;
}

void start_writing_to_disk(int descriptor) {
  // The system has no call that starts the writing without waiting for it: the flush does it.
  static_cast<void>(descriptor);
}

bool move_into_place(const char* temporary, const char* path, bool replacing) {
  bool ok = false;
  const std::wstring from = wide_path(temporary, ok);
  const std::wstring to = ok ? wide_path(path, ok) : std::wstring();
  if (!ok) {
    return false;
  }
  // The file shows as the one it replaces did, or as a new file does.
  const DWORD replaced = replacing ? GetFileAttributesW(to.c_str()) : INVALID_FILE_ATTRIBUTES;
  SetFileAttributesW(from.c_str(),
                     replaced != INVALID_FILE_ATTRIBUTES ? replaced : FILE_ATTRIBUTE_NORMAL);
  const DWORD how = MOVEFILE_WRITE_THROUGH | (replacing ? MOVEFILE_REPLACE_EXISTING : 0);
  if (MoveFileExW(from.c_str(), to.c_str(), how) == 0) {
    set_errno_from_last_error();
    return false;
  }
  return true;
}

void flush_directory_of(const char* /*path*/) {
  // MOVEFILE_WRITE_THROUGH returned only once the rename was on the disk.
}

bool cut_back(int descriptor, std::uint64_t length) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  if (SetFileInformationByHandle(handle_of(descriptor), FileEndOfFileInfo, &end, sizeof end) == 0) {
    set_errno_from_last_error();
    return false;
  }
  return true;
}

bool copy_attributes(int output, int input) {
  FILETIME created{};
  FILETIME accessed{};
  FILETIME written{};
  if (GetFileTime(handle_of(input), &created, &accessed, &written) == 0 ||
      SetFileTime(handle_of(output), nullptr, &accessed, &written) == 0) {
    set_errno_from_last_error();
    return false;
  }
  return true;
}

bool remove_file(const char* path) {
  bool ok = false;
  const std::wstring wide = wide_path(path, ok);
  if (!ok) {
    return false;
  }
  if (DeleteFileW(wide.c_str()) == 0) {
    set_errno_from_last_error();
    return false;
  }
  return true;
}

int open_null_device() {
  return _wopen(L"NUL", _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}

bool is_directory(const char* path) {
  bool ok = false;
  const std::wstring wide = wide_path(path, ok);
  const DWORD attributes = ok ? GetFileAttributesW(wide.c_str()) : INVALID_FILE_ATTRIBUTES;
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<std::vector<std::string>> directory_entries(const char* path) {
  bool ok = false;
  const std::wstring pattern = wide_path((std::string(path) + "\\*").c_str(), ok);
  if (!ok) {
    return std::nullopt;
  }
  WIN32_FIND_DATAW found{};
  HANDLE const search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    set_errno_from_last_error();
    return std::nullopt;
  }
  std::vector<std::string> names;
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") {
      continue;
    }
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(std::max(bytes, 1)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, utf8.data(), bytes, nullptr, nullptr);
    utf8.resize(utf8.size() - 1);
    names.push_back(std::move(utf8));
  } while (FindNextFileW(search, &found) != 0);
  FindClose(search);
  return names;
}

void remove_if_still(const char* path, const file_identity& identity) {
  static wchar_t wide[LONGEST_PATH];
  if (!to_wide_path(path, wide)) {
    return;
  }
  HANDLE const handle =
      CreateFileW(wide, DELETE | FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(handle, &information) != 0 &&
      (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
      identity_from(information) == identity) {
    FILE_DISPOSITION_INFO removal{};
    removal.DeleteFile = TRUE;
    SetFileInformationByHandle(handle, FileDispositionInfo, &removal, sizeof removal);
  }
  CloseHandle(handle);
}

void on_ending_event(void (*cleanup)()) {
  ending_cleanup = cleanup;
  watch_ending_events();
}

void hold_ending_events() {
  watch_ending_events();
  AcquireSRWLockExclusive(&endings_lock);
}

void release_ending_events() {
  ReleaseSRWLockExclusive(&endings_lock);
}

// A broken pipe fails the write here, and ends nothing.
void hold_broken_pipes() {}
void release_broken_pipes() {}

int exit_code(int status) {
  return status & 0xFF; // -1 as 255, as a POSIX system keeps it
}

} // namespace lzw12::platform
