#include "platform/environment.h"

#include <stdlib.h>

namespace zel5::platform {

// _putenv_s changes the C library's copy, which getenv reads, and the
// process's own, which started programs inherit; an empty value removes.
void SetEnvironmentValue(const char* name, const std::optional<std::string>& value) {
  _putenv_s(name, value ? value->c_str() : "");
}

}  // namespace zel5::platform
