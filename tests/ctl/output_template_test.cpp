// The fields of --out: the local time as strftime writes it, and {n}, the
// first number that names no file yet.
#include "ctl/output_template.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <stdexcept>
#include <string>

namespace zel5::ctl {
namespace {

// 2026-03-07 09:05:04, a Saturday.
std::tm When() {
  std::tm when{};
  when.tm_year = 126;
  when.tm_mon = 2;
  when.tm_mday = 7;
  when.tm_hour = 9;
  when.tm_min = 5;
  when.tm_sec = 4;
  when.tm_wday = 6;
  when.tm_yday = 65;
  return when;
}

struct TemplateCase {
  std::string pattern;
  std::set<std::string> taken;  // files that exist
  std::string expected;
};

void PrintTo(const TemplateCase& c, std::ostream* out) {
  *out << c.pattern;
}

class OutputTemplate : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(OutputTemplate, Expands) {
  const TemplateCase& c = GetParam();
  std::string name = ExpandTimeFields(c.pattern, When());
  if (HasCounter(name)) {
    name = PickCounter(name, "wav", [&](const std::string& path) { return c.taken.count(path); });
  }
  EXPECT_EQ(name, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputTemplate,
    ::testing::Values(
        TemplateCase{"/rec/take", {}, "/rec/take"},
        TemplateCase{"/rec/take", {"/rec/take.wav"}, "/rec/take"},
        TemplateCase{"/rec/%Y-%m-%d_%H-%M-%S", {}, "/rec/2026-03-07_09-05-04"},
        TemplateCase{"/rec/100%%-%S", {}, "/rec/100%-04"},
        TemplateCase{"/rec/take-{n}", {}, "/rec/take-1"},
        TemplateCase{"/rec/take-{n}",
                     {"/rec/take-1.wav", "/rec/take-2.wav", "/rec/take-4.wav"},
                     "/rec/take-3"},
        // Only a file with the provider's extension takes a name.
        TemplateCase{"/rec/take-{n}", {"/rec/take-1.flac", "/rec/take-1"}, "/rec/take-1"},
        TemplateCase{"/rec/{n}/take-{n}", {"/rec/1/take-1.wav"}, "/rec/2/take-2"},
        TemplateCase{
            "/rec/%Y%m%d-{n}", {"/rec/20260307-1.wav", "/rec/20260306-2.wav"}, "/rec/20260307-2"},
        TemplateCase{"/rec/{N}-{n", {}, "/rec/{N}-{n"}));

struct BadField {
  std::string pattern;
  std::string message;
};

class OutputTemplateRefuses : public ::testing::TestWithParam<BadField> {};

TEST_P(OutputTemplateRefuses, NamingOutAndTheField) {
  try {
    ExpandTimeFields(GetParam().pattern, When());
    FAIL() << "accepted";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(error.what(), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputTemplateRefuses,
    ::testing::Values(
        BadField{"/rec/%F",
                 "--out: '%F' is not a time field; use %Y %m %d %H %M %S, or %% for a %"},
        BadField{"/rec/100%",
                 "--out: '%' is not a time field; use %Y %m %d %H %M %S, or %% for a %"},
        BadField{"/rec/%n",
                 "--out: '%n' is not a time field; use %Y %m %d %H %M %S, or %% for a %"}));

TEST(OutputTemplate, ACounterWithEveryNumberTakenIsRefused) {
  EXPECT_THROW(PickCounter("take-{n}", "wav", [](const std::string&) { return true; }),
               std::runtime_error);
}

}  // namespace
}  // namespace zel5::ctl
