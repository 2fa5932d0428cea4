// platform: every call the command makes into the operating system, in the command's own
// terms. platform_posix.cpp and platform_windows.cpp are its two sides; nothing else in the
// front end knows which one it runs on.
//
// Files are C runtime descriptors on both sides (a Windows handle sits behind each), and
// names are UTF-8. Calls that fail leave their reason in errno.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lzw12::platform {

inline constexpr int STANDARD_INPUT = 0;
inline constexpr int STANDARD_OUTPUT = 1;
inline constexpr int STANDARD_ERROR = 2;

// A file as the system tells one from another, whatever name or link reached it.
struct file_identity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  // False where the system told the file's index but not its volume (wine, on a handle a POSIX
  // shell redirected); such a file is taken for any of the same index, which errs on the side
  // of refusing an output as the input.
  bool volume_known = true;
  friend bool operator==(const file_identity& one, const file_identity& other) {
    return one.index == other.index &&
           (one.volume == other.volume || !one.volume_known || !other.volume_known);
  }
};

enum class file_kind { regular, terminal, keeps_nothing, other };

struct file_status {
  file_kind kind = file_kind::other;
  file_identity identity;
  std::uint64_t size = 0;
  std::int64_t modified = 0;    // in the system's own units; equal while unchanged
  std::uint32_t read_write = 0; // a regular file's read and write permission bits
  // False for a file of the system's own (under /proc or /sys), whose stated size is not its
  // content, which is made as it is read.
  bool size_is_content = true;
};

// The open file behind `descriptor`, or the file `name` leads to.
[[nodiscard]] std::optional<file_status> status_of(int descriptor);
[[nodiscard]] std::optional<file_status> status_of(const char* name);

// For each of standard input, output and error, whether it was closed at start.
using closed_standard_streams = std::array<bool, 3>;

// Opens the null device on each standard stream that is closed, so that a file opened later
// cannot take its number and receive the console text; says which were closed.
closed_standard_streams open_missing_standard_streams();

// Sets a console the command runs on to show and take UTF-8, the text of names and messages;
// on POSIX systems the terminal is left as it is.
void use_utf8_console();

// Lets the dialogue take each byte of standard input as it comes: on Windows a pipe or a file
// read as text holds a carriage return back until the next byte shows whether a line feed
// follows. A console keeps its text mode, where Ctrl-Z ends the input.
void take_answers_as_they_come();

// Whether `name` reaches one of the streams that were closed (`/dev/stdout`, `/dev/fd/0` and
// the like), which then stand for nothing a run could read or write.
[[nodiscard]] bool reaches_closed_stream(const char* name, const closed_standard_streams& closed);

// The command line's arguments, as UTF-8.
[[nodiscard]] std::vector<std::string> arguments(int count, char** given);

[[nodiscard]] bool is_terminal(int descriptor);

// A descriptor of its own on the same open file, not inherited by programs the run starts.
[[nodiscard]] int duplicate(int descriptor);
void close_descriptor(int descriptor);
// A binary stream over `descriptor`, which it then owns; console text keeps the system's
// line breaks.
[[nodiscard]] std::FILE* stream_over(int descriptor, const char* mode);

// A pipe's buffer made as large as `bytes` where the system allows it, so that a writer and a
// reader on two processors seldom wait for each other; anything else is left as it is.
void widen_if_pipe(int descriptor, std::size_t bytes);

[[nodiscard]] int open_for_reading(const char* name);
// Reads what is there, up to `block.size()` bytes: 0 at the end, -1 on a failure.
[[nodiscard]] std::ptrdiff_t read_some(int descriptor, std::span<std::byte> block);
// Where reading stands in a regular file.
[[nodiscard]] std::int64_t position(int descriptor);

// The path of the file `name` leads to through symbolic links: `name` itself when it is no
// link. Through a link that leads nowhere, that is where a file opened for writing is made.
[[nodiscard]] std::string link_target(const char* name);
// Makes a new file at `path` for writing, with `read_write` permissions under the umask; fails
// (EEXIST) where something is there already.
[[nodiscard]] int create_new(const char* path, std::uint32_t read_write);
// Opens `name` for writing without cutting it, making it where it is gone meanwhile.
[[nodiscard]] int open_for_writing(const char* name, std::uint32_t read_write);
// The read and write permission bits for a new file when the input is no regular file.
inline constexpr std::uint32_t EVERYONE_READ_WRITE = 0666;

// What an output's path leads to, where a finished run would rename a temporary onto it: nothing
// yet, a regular file that no other name shares and that the process may rename over (a rename
// replaces it whole), or anything else, which is written in place.
enum class output_place { absent, plain_file, other };
[[nodiscard]] output_place place_of(const char* path);
// Opens the existing file at `path` for writing, without cutting it, making it where it is gone,
// or waiting where it has become a named pipe meanwhile.
[[nodiscard]] int open_existing(const char* path);
// Makes a new file at `path` for writing, as create_new does, hidden where the system marks files
// so (on POSIX the name's leading dot hides it). Where `like` is an open file (not -1), the new
// one gets its permissions and, where the process may set them, its owner and group; a group
// that cannot be kept gets none of the group's permissions.
[[nodiscard]] int create_temporary(const char* path, std::uint32_t read_write, int like);
// The characters that end a path's directory part.
#if defined(_WIN32)
inline constexpr const char* PATH_SEPARATORS = "\\/:";
#else
inline constexpr const char* PATH_SEPARATORS = "/";
#endif

// Writes what the system still holds of the file on `descriptor` to the disk.
[[nodiscard]] bool flush_to_disk(int descriptor);
// Sets the disk writing what the system holds of the file on `descriptor` so far, without
// waiting, where the system allows it, so that the flush at the end waits only for the last
// of a large output; anything but a regular file is left as it is.
void start_writing_to_disk(int descriptor);
// Renames the file at `temporary` to `path` in one step, no longer hidden: over the file there
// when `replacing`, and otherwise only while nothing is there (EEXIST).
[[nodiscard]] bool move_into_place(const char* temporary, const char* path, bool replacing);
// Writes the directory that holds `path` to the disk, so that a rename there outlives a power
// cut, where the system allows it.
void flush_directory_of(const char* path);

// For lzw12z, which keeps a file's attributes as gzip does and works through directories:
// gives the file on `output` the permission bits, owner and group (where the process may) and
// the access and modification times of the file on `input`; false where the times could not be
// set. Windows keeps the times only.
bool copy_attributes(int output, int input);
// Removes the file at `path`; false, with the reason in errno, where it cannot.
[[nodiscard]] bool remove_file(const char* path);
// Opens the null device for writing, which takes every byte and keeps none.
[[nodiscard]] int open_null_device();
[[nodiscard]] bool is_directory(const char* path);
// The names in the directory at `path`, without . and .., in the system's order; nothing
// where it cannot be read (the reason in errno).
[[nodiscard]] std::optional<std::vector<std::string>> directory_entries(const char* path);

// Cuts the file on `descriptor` back to `length` bytes (false on a failure), and removes
// `path` only while it still leads to `identity` by itself, not through a link. Both may run
// as a run ends on an ending event, so they call only what the system allows there.
bool cut_back(int descriptor, std::uint64_t length);
void remove_if_still(const char* path, const file_identity& identity);

// From now on, an ending event (an interrupting signal, Ctrl-C, Ctrl-Break, a closed console)
// runs `cleanup` once, with further events held, then ends the process as that event ends
// it. An event that was ignored when the command started stays ignored.
void on_ending_event(void (*cleanup)());

// Ending events wait from hold_ending_events() until release_ending_events(), which lets
// any that came meanwhile through; one hold at a time.
void hold_ending_events();
void release_ending_events();

// From hold_broken_pipes() until release_broken_pipes(), a write into a pipe that nobody reads
// fails (EPIPE) rather than ending the run, and the release forgets that it happened: console
// text is not worth the data. Where there are no such signals, both do nothing.
void hold_broken_pipes();
void release_broken_pipes();

// The process's exit code for a status of the command: -1 is 255 on both sides.
[[nodiscard]] int exit_code(int status);

} // namespace lzw12::platform
