// The process's environment variables, as programs started from it and the
// C library's getenv see them.
#pragma once

#include <optional>
#include <string>

namespace zel5::platform {

// Sets name to value, or removes it when there is no value.
void SetEnvironmentValue(const char* name, const std::optional<std::string>& value);

}  // namespace zel5::platform
