#include "dialogue.h"

#include <string>

#include "messages.h"

namespace lzw12 {

namespace {

// White space as the C locale has it: blank, \t, \n, \v, \f, \r.
bool is_space(int character) {
  return character == ' ' || (character >= '\t' && character <= '\r');
}

// Replaces `word` with the next word of `answers`, unless the input ends before one starts.
void read_word(std::FILE* answers, std::string& word) {
  int character = std::getc(answers);
  while (character != EOF && is_space(character)) {
    character = std::getc(answers);
  }
  if (character == EOF) {
    return;
  }
  std::string read;
  while (character != EOF && !is_space(character)) {
    read.push_back(static_cast<char>(character));
    character = std::getc(answers);
  }
  if (character != EOF) {
    std::ungetc(character, answers);
  }
  word = std::move(read);
}

} // namespace

int read_raw_character(std::FILE* answers) {
  return std::getc(answers);
}

void run_dialogue(run_settings& settings, std::FILE* answers, std::FILE* console) {
  std::fputs(messages::PROMPT_OPERATION, console);
  const int letter = read_raw_character(answers);
  if (letter != EOF) {
    settings.operation = operation_for(static_cast<char>(letter));
  }
  std::fputs(messages::PROMPT_INPUT_NAME, console);
  read_word(answers, settings.input_name);
  std::fputs(messages::PROMPT_OUTPUT_NAME, console);
  read_word(answers, settings.output_name);
}

} // namespace lzw12
