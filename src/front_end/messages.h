// messages: every text the command prints, byte for byte.
#pragma once

namespace lzw12::messages {

inline constexpr const char* PROMPT_OPERATION =
    "Enter the first letter of the operation (c - compressing; d - decompressing):";
inline constexpr const char* PROMPT_INPUT_NAME = "Enter name of Input File:\n";
inline constexpr const char* PROMPT_OUTPUT_NAME = "Enter name of Output File:\n";

// An error line: `before`, then a file's name when it names one, then `after`.
struct error_line {
  const char* before;
  const char* after;
};
inline constexpr error_line UNKNOWN_OPERATION{"Error: can't recognize this operation!..\n", ""};
inline constexpr error_line CANNOT_OPEN{"Error: can't open file with name ", "!..\n"};
inline constexpr error_line OUTPUT_IS_INPUT{"Error: output file with name ",
                                            " is the input file!..\n"};

inline constexpr const char* USAGE =
    "Usage: lzw12 -c INPUT OUTPUT    compress INPUT into OUTPUT\n"
    "       lzw12 -d INPUT OUTPUT    decompress INPUT into OUTPUT\n"
    "       lzw12                    ask for the operation and both names\n"
    "       lzw12 --threads=N -c ...  compress on N threads (0: one per processor)\n"
    "\n"
    "INPUT or OUTPUT may be - for standard input or standard output (a file named - is ./-).\n"
    "Any other command line leads to the dialogue, which asks for the operation letter (c or\n"
    "d), then the input name, then the output name. With --threads=N, first and only there,\n"
    "compression cuts the input into chunks of 4 MiB compressed side by side: a stream of its\n"
    "own, not the one-thread stream, that every decoder reads, the same for any N, and that\n"
    "another may follow (cat a.lzw b.lzw decodes to both).\n"
    "\n"
    "Exit status: 0 when the operation succeeded, 1 when it failed, 255 when the operation is\n"
    "not c or d, a file cannot be opened, or the output is the input.\n"
    "\n";
// The usage's last line: where a user finds the manual, installed as a man page, or as text at
// the top of the Windows zip.
#if defined(_WIN32)
inline constexpr const char* USAGE_MANUAL = "The manual: lzw12.txt, at the top of the zip\n";
#else
inline constexpr const char* USAGE_MANUAL = "The manual: man lzw12\n";
#endif
// Followed by the version and a line break.
inline constexpr const char* VERSION_PREFIX = "lzw12 ";

// Reasons, on standard error after "lzw12: NAME: "; the system's own (strerror) elsewhere.
inline constexpr const char* REASON_UNKNOWN_OPERATION = "the operation must be -c or -d";
inline constexpr const char* REASON_OUTPUT_IS_INPUT = "is the input file";
inline constexpr const char* REASON_INPUT_CHANGED = "changed while it was read";
inline constexpr const char* REASON_NOT_A_STREAM = "not a stream of 12-bit LZW codes";
inline constexpr const char* REASON_NO_WHOLE_CODE = "no whole code in it";
inline constexpr const char* REASON_BAD_END = "ends inside a code: cut short, or with bytes added";
// After a stream's reason, where the output's name held a file: "; NAME" and this, then where
// bytes decoded before the fault, the salvage's opening, their count and its end.
inline constexpr const char* REASON_OLD_BYTES_KEPT = " keeps its old bytes";
inline constexpr const char* REASON_SALVAGE_BEFORE = " (decompress into a new name to salvage the ";
inline constexpr const char* REASON_SALVAGE_AFTER = " bytes decoded before the fault)";
// After "lzw12: NAME: ", where compressed data would go to a terminal.
inline constexpr const char* REASON_TERMINAL =
    "is a terminal; compressed data goes to a file or a pipe: redirect standard output "
    "(> FILE or | COMMAND)";
// After "lzw12: " and the stream's name, for `--help` or `--version` that could not be written.
inline constexpr const char* STANDARD_OUTPUT_NAME = "standard output";

inline constexpr const char* COMPRESS_SUCCEEDED = "Compressing finished successfully!\n";
inline constexpr const char* COMPRESS_FAILED = "Compressing finished UNsuccessfully!\n";
inline constexpr const char* DECOMPRESS_SUCCEEDED = "Decompressing finished successfully!\n";
inline constexpr const char* DECOMPRESS_FAILED = "Decompressing finished UNsuccessfully!\n";

} // namespace lzw12::messages
