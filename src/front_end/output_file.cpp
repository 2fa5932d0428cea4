#include "output_file.h"

#include <cerrno>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "platform.h"
#include "run_settings.h"

namespace lzw12 {

namespace {

// Names tried for a temporary before the run writes in place instead.
constexpr int TEMPORARY_NAMES_TRIED = 64;
constexpr std::string_view TEMPORARY_MARK = ".lzw12-";
constexpr std::string_view NAME_CHARACTERS =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t RANDOM_CHARACTERS = 6;
// Where a temporary keeps only the start of the name it stands for, this follows that start.
constexpr std::string_view SHORTENED_MARK = "~";
// The bytes of a UTF-8 character after its first are 10xxxxxx.
constexpr unsigned UTF8_FOLLOWING_MASK = 0xC0;
constexpr unsigned UTF8_FOLLOWING_BITS = 0x80;

// Whether `status` is that of the input, the same file whatever name or link led to it.
bool is_the_input(const input_file& input, const std::optional<platform::file_status>& status) {
  return input.regular() && status && status->identity == input.status()->identity;
}

// How many bytes of the file's `name` the next temporary keeps, where one that kept `kept` of
// them made too long a name: first all but the room of what a shortened temporary adds (its
// dot, mark and suffix), then half as many each time, never cutting a UTF-8 character.
std::size_t shorter(std::string_view name, std::size_t kept) {
  const std::size_t added = 1 + SHORTENED_MARK.size() + TEMPORARY_MARK.size() + RANDOM_CHARACTERS;
  std::size_t next = kept == name.size() ? (kept > added ? kept - added : 0) : kept / 2;
  while (next > 0 &&
         (static_cast<unsigned char>(name[next]) & UTF8_FOLLOWING_MASK) == UTF8_FOLLOWING_BITS) {
    --next;
  }
  return next;
}

// Makes a temporary beside `path` (platform::create_temporary), hidden and named for the file it
// is to become: `.NAME.lzw12-XXXXXX`, or `.NAM~.lzw12-XXXXXX` with as much of the name's start
// as fits where the whole name makes too long a name. Its path goes into `made_path`.
int create_beside(const std::string& path, std::uint32_t read_write, int like,
                  std::string& made_path) {
  const std::size_t directory_end = path.find_last_of(platform::PATH_SEPARATORS);
  const std::size_t name_start = directory_end == std::string::npos ? 0 : directory_end + 1;
  if (name_start == path.size()) {
    errno = EISDIR; // a name that ends as a directory's does
    return -1;
  }
  const std::string_view name = std::string_view(path).substr(name_start);
  std::size_t kept = name.size();
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<std::size_t> pick(0, NAME_CHARACTERS.size() - 1);
  for (int tried = 0; tried < TEMPORARY_NAMES_TRIED;) {
    std::string candidate = path.substr(0, name_start) + '.';
    candidate += name.substr(0, kept);
    if (kept < name.size()) {
      candidate += SHORTENED_MARK;
    }
    candidate += TEMPORARY_MARK;
    for (std::size_t added = 0; added < RANDOM_CHARACTERS; ++added) {
      candidate += NAME_CHARACTERS[pick(random)];
    }
    const int made = platform::create_temporary(candidate.c_str(), read_write, like);
    if (made >= 0) {
      made_path = std::move(candidate);
      return made;
    }
    if (errno == ENAMETOOLONG && kept > 0) {
      kept = shorter(name, kept);
    } else if (errno == EEXIST) {
      ++tried;
    } else {
      return made;
    }
  }
  return -1;
}

// Opens `name` for writing, creating the file it leads to if that does not exist; a file this
// open created has its path in `created_path`.
int open_or_create(const char* name, std::uint32_t read_write, std::string& created_path,
                   endings_held& held) {
  std::string path = platform::link_target(name);
  const int made = platform::create_new(path.c_str(), read_write);
  if (made >= 0) {
    created_path = std::move(path);
    return made;
  }
  if (errno != EEXIST) {
    return made;
  }
  held.release();
  return platform::open_for_writing(name, read_write);
}

// Opens what the run writes for the output `name`: a temporary beside the file the name leads
// to, which the claim puts there once the run is kept; or, where no temporary can stand in for
// it, that file itself. An existing file that is the input is opened as it is, to be refused.
int open_named(const char* name, const input_file& input, std::uint32_t read_write,
               output_claim& claim, endings_held& held) {
  const std::string path = platform::link_target(name);
  const platform::output_place place = platform::place_of(path.c_str());
  if (place == platform::output_place::absent) {
    const int temporary = create_beside(path, read_write, -1, claim.created_path);
    if (temporary >= 0) {
      claim.final_path = path;
      return temporary;
    }
  } else if (place == platform::output_place::plain_file) {
    const int existing = platform::open_existing(path.c_str());
    const std::optional<platform::file_status> status =
        existing >= 0 ? platform::status_of(existing) : std::nullopt;
    if (!status || is_the_input(input, status)) {
      return existing;
    }
    const int temporary = create_beside(path, read_write, existing, claim.created_path);
    if (temporary < 0) {
      return existing;
    }
    platform::close_descriptor(existing);
    claim.final_path = path;
    claim.replacing = true;
    return temporary;
  }
  return open_or_create(name, read_write, claim.created_path, held);
}

} // namespace

bool names_descriptor(const char* name, int descriptor) {
  const bool dash = std::string_view(name) == STANDARD_STREAM_NAME;
  // `-` is standard output even where the system can tell nothing of it, and never a file.
  if (dash && descriptor == platform::STANDARD_OUTPUT) {
    return true;
  }
  const std::optional<platform::file_status> named =
      dash ? platform::status_of(platform::STANDARD_OUTPUT) : platform::status_of(name);
  const std::optional<platform::file_status> open_file = platform::status_of(descriptor);
  return named && open_file && named->identity == open_file->identity;
}

opened_output open_output(const char* name, const input_file& input, endings_held& held) {
  const std::uint32_t read_write =
      input.regular() ? input.status()->read_write : platform::EVERYONE_READ_WRITE;

  opened_output result;
  output_claim claim;
  const bool shared = names_descriptor(name, platform::STANDARD_OUTPUT);
  const int descriptor = shared ? platform::duplicate(platform::STANDARD_OUTPUT)
                                : open_named(name, input, read_write, claim, held);
  const std::optional<platform::file_status> output_status =
      descriptor >= 0 ? platform::status_of(descriptor) : std::nullopt;
  if (!output_status) {
    result.error = errno;
    // The input named again but not writable is still the input, and said so.
    if (descriptor < 0 && is_the_input(input, platform::status_of(name))) {
      result.outcome = output_opening::is_input;
    }
    if (descriptor >= 0) {
      platform::close_descriptor(descriptor);
    }
    return result;
  }
  if (is_the_input(input, output_status)) {
    platform::close_descriptor(descriptor);
    result.outcome = output_opening::is_input;
    return result;
  }
  claim.regular = output_status->kind == platform::file_kind::regular;
  claim.identity = output_status->identity;
  if (claim.regular && !shared && claim.created_path.empty() &&
      !platform::cut_back(descriptor, 0)) {
    result.error = errno;
    platform::close_descriptor(descriptor);
    return result;
  }
  // Standard output as the shell opened it keeps what it held: `>>` appends.
  claim.start_length = claim.regular && shared ? output_status->size : 0;
  claim.descriptor = platform::duplicate(descriptor);
  file_handle stream(platform::stream_over(descriptor, "wb"));
  if (!stream || claim.descriptor < 0) {
    result.error = errno;
    if (!stream) {
      platform::close_descriptor(descriptor);
    }
    if (claim.descriptor >= 0) {
      platform::close_descriptor(claim.descriptor);
    }
    return result;
  }
  result.file = output_file(std::move(stream), std::move(claim));
  result.outcome = output_opening::opened;
  return result;
}

output_file::output_file(file_handle stream, output_claim claim)
    : stream_(std::move(stream)), claim_(std::move(claim)) {}

output_file::~output_file() {
  close();
}

output_file::output_file(output_file&& other) noexcept
    : stream_(std::move(other.stream_)), claim_(std::exchange(other.claim_, {})),
      settled_(other.settled_) {}

output_file& output_file::operator=(output_file&& other) noexcept {
  if (this != &other) {
    close();
    stream_ = std::move(other.stream_);
    claim_ = std::exchange(other.claim_, {});
    settled_ = other.settled_;
  }
  return *this;
}

bool output_file::is_terminal() const {
  return stream_ && platform::is_terminal(fileno(stream_.get()));
}

void output_file::arm() const {
  take_back_on_ending(claim_);
}

bool output_file::close_stream() {
  return std::fclose(stream_.release()) == 0;
}

std::uint64_t output_file::written() const {
  const std::optional<platform::file_status> status = platform::status_of(claim_.descriptor);
  return status ? status->size : 0;
}

bool output_file::keep() {
  if (claim_.final_path.empty()) {
    keep_output();
    settled_ = true;
    return true;
  }
  if (!platform::flush_to_disk(claim_.descriptor)) {
    return false;
  }
  {
    // Renamed and kept in one step, for an ending event: it never takes back a file in place.
    const endings_held held;
    if (!platform::move_into_place(claim_.created_path.c_str(), claim_.final_path.c_str(),
                                   claim_.replacing)) {
      return false;
    }
    keep_output();
    settled_ = true;
  }
  platform::flush_directory_of(claim_.final_path.c_str());
  return true;
}

void output_file::take_back() {
  if (!settled_ && claim_.descriptor >= 0) {
    lzw12::take_back(claim_);
    settled_ = true;
  }
}

void output_file::close() {
  stream_.reset();
  take_back();
  if (claim_.descriptor >= 0) {
    platform::close_descriptor(claim_.descriptor);
    claim_.descriptor = -1;
  }
}

} // namespace lzw12
