/*
 * Turns the argument list into one settings value, reading from left to right. The program's own
 * name sets the starting mode, then each argument is a file, a long option for read_long, or a
 * group of short ones handled in read_settings. The first problem goes into the error field, which
 * stops the loops, so the caller must look at that field before using the rest.
 */
#include "settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <utility>

namespace lzw12::z {

namespace {

// More threads than this is a typing error rather than a machine.
constexpr unsigned MOST_THREADS = 4096;

// The digits must fill the whole text: "8" passes, while "", "-1", "8x" and "4097" do not. Zero is
// allowed. A refused number may still have been stored in `value`, as 8 is for "8x", so callers
// must report the failure.
bool read_number(std::string_view digits, unsigned& value) {
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return !digits.empty() && error == std::errc() && end == digits.data() + digits.size() &&
         value <= MOST_THREADS;
}

// The program's own name, without its directory and a Windows ".exe".
std::string_view program_name(std::string_view path) {
  // Either slash ends the directory: "/usr/bin/unlzw12" gives "unlzw12", and "C:\bin\lzw12cat.exe"
  // gives "lzw12cat".
  const std::size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.size() > 4 && name.substr(name.size() - 4) == ".exe") {
    name.remove_suffix(4);
  }
  return name;
}

// A long option, with its value after `=` where it takes one.
void read_long(std::string_view option, settings& set) {
  // Only the first `=` splits, so "--suffix=.a=b" has the value ".a=b".
  const std::size_t equals = option.find('=');
  const std::string_view name = option.substr(0, equals);
  const std::string_view value =
      equals == std::string_view::npos ? std::string_view() : option.substr(equals + 1);
  // Each spelling points at the field it turns on, and synonyms share a field. The pointers lead
  // into `set`, so the table serves this call only.
  const std::array<std::pair<std::string_view, bool*>, 12> flags = {{
      {"--decompress", &set.decompress},
      {"--uncompress", &set.decompress},
      {"--stdout", &set.to_stdout},
      {"--to-stdout", &set.to_stdout},
      {"--keep", &set.keep},
      {"--force", &set.force},
      {"--test", &set.test},
      {"--quiet", &set.quiet},
      {"--verbose", &set.verbose},
      {"--recursive", &set.recursive},
      {"--help", &set.help},
      {"--version", &set.version},
  }};
  const auto* const flag = std::find_if(flags.begin(), flags.end(), [&](const auto& each) {
    // A flag given a value, such as "--keep=yes", matches nothing here and ends as an error.
    return name == each.first && equals == std::string_view::npos;
  });
  if (flag != flags.end()) {
    *flag->second = true;
    return;
  }
  // An empty suffix is refused because the output would then have the input's own name. The branch
  // for threads is empty because read_number stores the number while it is being tested.
  if (name == "--suffix" && !value.empty()) {
    set.suffix = value;
  } else if (name == "--threads" && read_number(value, set.threads)) {
  } else {
    set.error = "unknown option or value: " + std::string(option);
  }
}

} // namespace

settings read_settings(const std::vector<std::string>& arguments) {
  settings set;
  const std::string_view program = arguments.empty() ? "" : program_name(arguments[0]);
  // No option turns these off again, so unlzw12 cannot be made to compress.
  set.decompress = program == "unlzw12" || program == "lzw12cat";
  set.to_stdout = program == "lzw12cat";
  bool options = true;
  for (std::size_t at = 1; at < arguments.size() && set.error.empty(); ++at) {
    const std::string_view argument = arguments[at];
    // After "--" even a name such as "-d" is a file. A lone "-" is kept as a name too, and stands
    // for standard input later.
    if (!options || argument == "-" || !argument.starts_with('-')) {
      set.files.emplace_back(argument);
    } else if (argument == "--") {
      options = false;
    } else if (argument.starts_with("--")) {
      read_long(argument, set);
    } else {
      // Short options, several in one argument; -S and -T take the rest, or the next.
      for (std::size_t letter = 1; letter < argument.size() && set.error.empty(); ++letter) {
        const char option = argument[letter];
        if (option == 'S' || option == 'T') {
          // In "-kT4" the value is "4", the rest of the argument. In "-T 4" the rest is empty, so
          // the next argument is used, and advancing `at` keeps it from being read again as a
          // file.
          std::string_view value = argument.substr(letter + 1);
          if (value.empty() && at + 1 < arguments.size()) {
            value = arguments[++at];
          }
          if (option == 'S' && !value.empty()) {
            set.suffix = value;
          } else if (option != 'T' || !read_number(value, set.threads)) {
            set.error = std::string("option -") + option + " needs a value";
          }
          // The rest of the argument was the value, so it must not be read as more letters.
          break;
        }
        switch (option) {
        case 'd':
          set.decompress = true;
          break;
        case 'c':
          set.to_stdout = true;
          break;
        case 'k':
          set.keep = true;
          break;
        case 'f':
          set.force = true;
          break;
        case 't':
          set.test = true;
          break;
        case 'q':
          // The later letter wins: "-qv" is verbose and "-vq" is quiet.
          set.quiet = true;
          set.verbose = false;
          break;
        case 'v':
          set.verbose = true;
          set.quiet = false;
          break;
        case 'r':
          set.recursive = true;
          break;
        case 'h':
          set.help = true;
          break;
        case 'V':
          set.version = true;
          break;
        default:
          set.error = std::string("unknown option -") + option;
        }
      }
    }
  }
  return set;
}

} // namespace lzw12::z
