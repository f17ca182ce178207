// The fields that --out may hold: the local time, and {n}, a counter that
// picks the first name not yet taken.
#pragma once

#include <ctime>
#include <functional>
#include <string>

namespace zel5::ctl {

// Whether pattern holds {n}.
bool HasCounter(const std::string& pattern);

// pattern with %Y %m %d %H %M %S replaced from local, as strftime writes
// them, and %% by %. Throws std::runtime_error naming --out for any other
// field.
std::string ExpandTimeFields(const std::string& pattern, const std::tm& local);

// pattern with every {n} replaced by the first number from 1 for which
// taken(name + "." + extension) is false. Throws std::runtime_error naming
// --out when no number up to 999999 is free.
std::string PickCounter(const std::string& pattern, const std::string& extension,
                        const std::function<bool(const std::string&)>& taken);

}  // namespace zel5::ctl
