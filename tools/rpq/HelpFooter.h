#pragma once
// The end of every command's --help: the command's own notes, if any, then an example that
// pastes into a shell as written, then what each exit code means. Codes 0, 2 and 130 mean the
// same for every command; each command says what makes it exit 1.
#include <CLI/CLI.hpp>
#include <string_view>

namespace pellorin::rpq {

// example: one command line or more, each ending in a newline; failure: when the command
// exits 1; notes: paragraphs before the example, each ending in a newline.
void SetHelpFooter(CLI::App& command, std::string_view example, std::string_view failure, std::string_view notes = {});

}  // namespace pellorin::rpq
