/*
 * Builds the quoted text that messages use for paths and names, and puts a failure's quoted file
 * before its reason.
 */
#include "Errors.h"

#include "ShownText.h"

namespace pellorin::rpq {

std::string Quoted(std::string_view file) { return "\"" + ShownPath(file) + "\""; }

std::string QuotedName(std::string_view name) { return "\"" + EscapedText(name) + "\""; }

Failure::Failure(std::string_view file, std::string_view reason)
    : std::runtime_error(Quoted(file) + ": " + std::string(reason)) {}

}  // namespace pellorin::rpq
