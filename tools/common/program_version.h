// "--version": every program of the project answers it the same way.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zel5::tools {

// When args hold "--version", writes "program VERSION" to out and returns
// true: the program then does nothing else.
bool AnswerVersion(const std::vector<std::string>& args, std::string_view program,
                   std::ostream& out);

}  // namespace zel5::tools
