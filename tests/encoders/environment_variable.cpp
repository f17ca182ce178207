#include "encoders/environment_variable.h"

#include "platform/environment.h"

namespace zel5::test {

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, const std::string& value)
    : name_(std::move(name)) {
  platform::SetEnvironmentValue(name_.c_str(), value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
  platform::SetEnvironmentValue(name_.c_str(), std::nullopt);
}

}  // namespace zel5::test
