// messages: every text the command prints, byte for byte.
#pragma once

namespace lzw12::messages {

inline constexpr const char* PROMPT_OPERATION =
    "Enter the first letter of the operation (c - compressing; d - decompressing):";
inline constexpr const char* PROMPT_INPUT_NAME = "Enter name of Input File:\n";
inline constexpr const char* PROMPT_OUTPUT_NAME = "Enter name of Output File:\n";

inline constexpr const char* UNKNOWN_OPERATION = "Error: can't recognize this operation!..\n";
inline constexpr const char* CANNOT_OPEN = "Error: can't open file with name %s!..\n";
inline constexpr const char* OUTPUT_IS_INPUT =
    "Error: output file with name %s is the input file!..\n";

// Reasons, on standard error after "lzw12: NAME: "; the system's own (strerror) elsewhere.
inline constexpr const char* REASON_UNKNOWN_OPERATION = "the operation must be -c or -d";
inline constexpr const char* REASON_OUTPUT_IS_INPUT = "is the input file";

inline constexpr const char* COMPRESS_SUCCEEDED = "Compressing finished successfully!\n";
inline constexpr const char* COMPRESS_FAILED = "Compressing finished UNsuccessfully!\n";
inline constexpr const char* DECOMPRESS_SUCCEEDED = "Decompressing finished successfully!\n";
inline constexpr const char* DECOMPRESS_FAILED = "Decompressing finished UNsuccessfully!\n";

} // namespace lzw12::messages
