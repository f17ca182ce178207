#include "platform/environment.h"

#include <stdlib.h>

namespace zel5::platform {

void SetEnvironmentValue(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace zel5::platform
