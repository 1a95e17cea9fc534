#include "Errors.h"

namespace pellorin::rpq {

std::string Quoted(std::string_view file) { return "\"" + std::string(file) + "\""; }

Failure::Failure(std::string_view file, std::string_view reason)
    : std::runtime_error(Quoted(file) + ": " + std::string(reason)) {}

}  // namespace pellorin::rpq
