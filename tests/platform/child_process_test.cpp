// Programs started as children: their arguments as given, their input and
// output through the pipes byte for byte, their exit codes, and their end
// when killed, paused or not, when their object goes, or when their parent
// ends.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.h"
#include "platform/process.h"

namespace zel5::platform {
namespace {

std::unique_ptr<ChildProcess> StartChild(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), ZEL5_CHILD_PROGRAM);
  return ChildProcess::Start(arguments);
}

std::string ReadAll(ChildProcess& child) {
  std::string all;
  char buffer[64];
  for (std::size_t got = child.Read(buffer, sizeof(buffer)); got > 0;
       got = child.Read(buffer, sizeof(buffer))) {
    all.append(buffer, got);
  }
  return all;
}

std::string ReadLine(ChildProcess& child) {
  std::string line;
  for (char c = 0; child.Read(&c, 1) == 1 && c != '\n';) {
    line += c;
  }
  return line;
}

TEST(ChildProcess, InputComesBackByteForByteUntilItEnds) {
  const auto child = StartChild({"echo"});
  // A text-mode stream would end the input at 0x1a and write "\r\n" for
  // "\n".
  const char kBytes[] = "line\nnul \0, ctrl-z \x1a, cr \r\n, high \xff end";
  const std::string bytes(kBytes, sizeof(kBytes) - 1);
  ASSERT_TRUE(child->Write(bytes.data(), bytes.size()));
  child->CloseInput();
  EXPECT_EQ(ReadAll(*child), bytes);
  EXPECT_EQ(child->Wait(), 0);
}

class ChildArguments : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ChildArguments, ReachItAsGiven) {
  std::vector<std::string> arguments{"arguments"};
  std::string expected;
  for (const std::string& argument : GetParam()) {
    arguments.push_back(argument);
    expected += argument + '\0';
  }
  const auto child = StartChild(arguments);
  EXPECT_EQ(ReadAll(*child), expected);
  EXPECT_EQ(child->Wait(), 0);
}

// Quotes and the backslashes before them are what a Windows command line
// has to escape; backslashes elsewhere must stay single.
INSTANTIATE_TEST_SUITE_P(
    Table, ChildArguments,
    ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"plain", "two words"},
                      std::vector<std::string>{"", "tab\there", "new\nline", ""},
                      std::vector<std::string>{"say \"hi\"", "\"", "a\\\"b", "a\\\\\"b"},
                      std::vector<std::string>{"ends\\", "dir\\with space\\", "\\\\server\\share",
                                               "c:\\a b\\\\"},
                      std::vector<std::string>{"%PATH%", "$HOME", "*", "a|b<c>d&e^f"}));

class ChildExit : public ::testing::TestWithParam<int> {};

TEST_P(ChildExit, CodeIsWhatWaitReturns) {
  const auto child = StartChild({"exit", std::to_string(GetParam())});
  EXPECT_EQ(child->Wait(), GetParam());
  char byte = 0;
  EXPECT_EQ(child->Read(&byte, 1), 0u) << "its output ended with it";
  EXPECT_EQ(child->Wait(), GetParam()) << "asked again";
}

INSTANTIATE_TEST_SUITE_P(Table, ChildExit, ::testing::Values(0, 1, 42, 255));

TEST(ChildProcess, WritingToAChildThatEndedFailsAndLeavesThisProcessAlone) {
  const auto child = StartChild({"exit", "0"});
  ASSERT_EQ(child->Wait(), 0);
  EXPECT_FALSE(child->Write("x", 1));
  child->CloseInput();
  EXPECT_FALSE(child->Write("x", 1));
}

TEST(ChildProcess, AKilledChildEndsWithoutACodePausedOrNot) {
  for (const bool paused : {false, true}) {
    const auto child = StartChild({"echo"});
    if (paused) {
      child->Pause();
    }
    child->Kill();
    EXPECT_EQ(child->Wait(), -1) << paused;
    char byte = 0;
    EXPECT_EQ(child->Read(&byte, 1), 0u) << paused;
    EXPECT_FALSE(ProcessRunning(child->Id())) << paused;
  }
}

TEST(ChildProcess, AResumedChildGoesOnWithWhatCameMeanwhile) {
  const auto child = StartChild({"echo"});
  child->Pause();
  ASSERT_TRUE(child->Write("meanwhile\n", 10));
  child->Resume();
  EXPECT_EQ(ReadLine(*child), "meanwhile");
  child->Pause();
  child->Pause();
  child->Resume();
  ASSERT_TRUE(child->Write("again\n", 6));
  EXPECT_EQ(ReadLine(*child), "again");
}

TEST(ChildProcess, IsKilledWhenItsObjectGoes) {
  auto child = StartChild({"echo"});
  const std::uint32_t id = child->Id();
  ASSERT_TRUE(ProcessRunning(id));
  child.reset();
  EXPECT_FALSE(ProcessRunning(id));
}

TEST(ChildProcess, DoesNotOutliveItsParent) {
  const auto parent = StartChild({"parent"});
  const auto grandchild = static_cast<std::uint32_t>(std::stoul(ReadLine(*parent)));
  ASSERT_TRUE(ProcessRunning(grandchild));
  parent->Kill();
  // The system ends it on its own time; the limit only guards against a
  // hang.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (ProcessRunning(grandchild) && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(ProcessRunning(grandchild));
}

TEST(ChildProcess, StartRefusesWhatCannotRun) {
  EXPECT_THROW(ChildProcess::Start({}), std::invalid_argument);
  const std::string missing = "/nonexistent/zel5-no-such-program";
  try {
    ChildProcess::Start({missing, "echo"});
    ADD_FAILURE() << "started";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(missing), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace zel5::platform
