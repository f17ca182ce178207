#include "ctl/output_template.h"

#include <stdexcept>
#include <string_view>

namespace zel5::ctl {
namespace {

constexpr std::string_view kCounter = "{n}";
constexpr std::string_view kTimeFields = "YmdHMS";
constexpr int kLastCounter = 999999;

std::string ReplaceAll(const std::string& text, std::string_view what, const std::string& with) {
  std::string result;
  std::size_t from = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, from)) {
    result.append(text, from, at - from).append(with);
    from = at + what.size();
  }
  return result.append(text, from, std::string::npos);
}

}  // namespace

bool HasCounter(const std::string& pattern) {
  return pattern.find(kCounter) != std::string::npos;
}

std::string ExpandTimeFields(const std::string& pattern, const std::tm& local) {
  std::string result;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      result += pattern[i];
      continue;
    }
    const char field = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    ++i;
    if (field == '%') {
      result += '%';
      continue;
    }
    // Only fields that every C library writes alike and that make valid
    // file names everywhere.
    if (field == '\0' || kTimeFields.find(field) == std::string_view::npos) {
      throw std::runtime_error("--out: '%" +
                               std::string(field == '\0' ? "" : std::string(1, field)) +
                               "' is not a time field; use %Y %m %d %H %M %S, or %% for a %");
    }
    const char format[] = {'%', field, '\0'};
    char text[16];
    result.append(text, std::strftime(text, sizeof text, format, &local));
  }
  return result;
}

std::string PickCounter(const std::string& pattern, const std::string& extension,
                        const std::function<bool(const std::string&)>& taken) {
  for (int n = 1; n <= kLastCounter; ++n) {
    std::string name = ReplaceAll(pattern, kCounter, std::to_string(n));
    if (!taken(name + "." + extension)) {
      return name;
    }
  }
  throw std::runtime_error("--out: every {n} from 1 to " + std::to_string(kLastCounter) +
                           " names an existing file; choose another name");
}

}  // namespace zel5::ctl
