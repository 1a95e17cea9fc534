/*
 * Joins a command's notes, its indented example and the exit code table into one string and hands
 * it to the parser as the command's footer.
 */
#include "HelpFooter.h"

#include <string>

namespace pellorin::rpq {

namespace {

// Each line of text indented by two spaces.
std::string Indented(std::string_view text) {
  std::string out;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    // A last line without a newline runs to the end of the text; the next start then lies past the
    // size and ends the loop.
    if (end == std::string_view::npos) end = text.size();
    out += "  " + std::string(text.substr(start, end - start)) + "\n";
    start = end + 1;
  }
  return out;
}

}  // namespace

void SetHelpFooter(CLI::App& command, std::string_view example, std::string_view failure, std::string_view notes) {
  std::string text;
  if (!notes.empty()) text += std::string(notes) + "\n";
  text += "Example:\n" + Indented(example) + "\n";
  text += "Exit codes:\n"
          "  0    done\n"
          "  1    " +
          std::string(failure) +
          "\n"
          "  2    a usage error, said in one line; nothing was done\n"
          "  130  stopped by Ctrl-C (a command that writes stops at a safe point, after its summary)";
  command.footer(text);
}

}  // namespace pellorin::rpq
