#include "platform/child_process.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/unique_handle.h"

namespace zel5::platform {
namespace {

// The exit code a kill leaves. Wait tells a kill by whether the kill
// succeeded, not by this code, which the child may use too.
constexpr UINT kKilledExitCode = 1;

std::runtime_error Refused(const std::string& program, DWORD error) {
  char text[256] = {};
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, text, sizeof(text), nullptr);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) {
    --length;
  }
  return std::runtime_error("cannot start " + program + ": " + std::string(text, length) +
                            " (error " + std::to_string(error) + ")");
}

// One argument of a command line that the C runtime splits back into
// exactly this argument: quoted when empty or holding white space or a
// quote; inside the quotes a quote is escaped with a backslash, and the
// backslashes before a quote (or the closing one) are doubled. Backslashes
// elsewhere stand for themselves.
std::string Quoted(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
    return argument;
  }
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    quoted += c;
    backslashes = 0;
  }
  quoted.append(2 * backslashes, '\\');
  quoted += '"';
  return quoted;
}

std::string CommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) {
      line += ' ';
    }
    line += Quoted(argument);
  }
  return line;
}

struct Pipe {
  UniqueHandle read;
  UniqueHandle write;
};

// Neither end inheritable: the caller lets the child's end be inherited.
Pipe MakePipe(const std::string& program) {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!CreatePipe(&read, &write, nullptr, 0)) {
    throw Refused(program, GetLastError());
  }
  return {UniqueHandle(read), UniqueHandle(write)};
}

void MakeInheritable(HANDLE handle, const std::string& program) {
  if (!SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    throw Refused(program, GetLastError());
  }
}

// An inheritable copy of this process's standard error; empty when it has
// none.
UniqueHandle InheritableStandardError() {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  HANDLE copy = nullptr;
  if (error == nullptr || error == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), error, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return UniqueHandle(copy);
}

// The handles a child inherits, and no others: a child started at the same
// time on another thread would otherwise inherit our pipe ends too, and
// then an input closed here would not end there.
class InheritedHandles {
 public:
  InheritedHandles(std::vector<HANDLE> handles, const std::string& program)
      : handles_(std::move(handles)) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) {
      throw Refused(program, GetLastError());
    }
    list_ = list;
    if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      const DWORD error = GetLastError();
      DeleteProcThreadAttributeList(list_);
      throw Refused(program, error);
    }
  }
  ~InheritedHandles() { DeleteProcThreadAttributeList(list_); }
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;

  LPPROC_THREAD_ATTRIBUTE_LIST List() const { return list_; }

 private:
  std::vector<HANDLE> handles_;
  std::vector<char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// A job that kills its processes once its last handle closes, which the
// system does for a process however it ends: the child cannot outlive us.
UniqueHandle KillOnCloseJob(const std::string& program) {
  UniqueHandle job(CreateJobObjectA(nullptr, nullptr));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!job || !SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                       sizeof(limits))) {
    throw Refused(program, GetLastError());
  }
  return job;
}

}  // namespace

struct ChildProcess::Impl {
  // Declared first, closed last: closing it kills what is left in it.
  UniqueHandle job;
  UniqueHandle process;
  DWORD id = 0;
  bool killed = false;
  UniqueHandle input;
  UniqueHandle output;
  // The threads that Pause suspended, by id, until Resume.
  std::set<DWORD> pausedIds;
  std::vector<UniqueHandle> paused;

  // Suspends the threads of the snapshot not yet suspended; whether there
  // were any.
  bool SuspendNewThreads();
};

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::vector<std::string>& arguments) {
  if (arguments.empty()) {
    throw std::invalid_argument("a child process needs a program to run");
  }
  const std::string& program = arguments[0];
  Pipe input = MakePipe(program);
  Pipe output = MakePipe(program);
  MakeInheritable(input.read.get(), program);
  MakeInheritable(output.write.get(), program);
  const UniqueHandle error = InheritableStandardError();
  std::vector<HANDLE> inherited{input.read.get(), output.write.get()};
  if (error) {
    inherited.push_back(error.get());
  }
  const InheritedHandles handles(inherited, program);
  UniqueHandle job = KillOnCloseJob(program);

  STARTUPINFOEXA startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.read.get();
  startup.StartupInfo.hStdOutput = output.write.get();
  startup.StartupInfo.hStdError = error.get();
  startup.lpAttributeList = handles.List();
  std::string commandLine = CommandLine(arguments);
  auto impl = std::make_unique<Impl>();
  PROCESS_INFORMATION started{};
  // Suspended until it is in the job, so that nothing it starts escapes.
  if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                      CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                      &startup.StartupInfo, &started)) {
    throw Refused(program, GetLastError());
  }
  impl->process.reset(started.hProcess);
  impl->id = started.dwProcessId;
  const UniqueHandle mainThread(started.hThread);
  if (!AssignProcessToJobObject(job.get(), impl->process.get())) {
    const DWORD refusal = GetLastError();
    TerminateProcess(impl->process.get(), kKilledExitCode);
    WaitForSingleObject(impl->process.get(), INFINITE);
    throw Refused(program, refusal);
  }
  impl->job = std::move(job);
  ResumeThread(mainThread.get());
  impl->input = std::move(input.write);
  impl->output = std::move(output.read);
  return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(impl)));
}

ChildProcess::ChildProcess(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ChildProcess::~ChildProcess() {
  Kill();
}

std::uint32_t ChildProcess::Id() const {
  return impl_->id;
}

std::size_t ChildProcess::Read(void* buffer, std::size_t size) {
  const auto asked = static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
  for (;;) {
    DWORD got = 0;
    // A broken pipe is the end of the output.
    if (!ReadFile(impl_->output.get(), buffer, asked, &got, nullptr)) {
      return 0;
    }
    // A write of no bytes at the other end reads as none here.
    if (got > 0 || asked == 0) {
      return got;
    }
  }
}

bool ChildProcess::Write(const void* data, std::size_t size) {
  if (!impl_->input) {
    return false;
  }
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
    if (!WriteFile(impl_->input.get(), bytes, chunk, &written, nullptr)) {
      return false;
    }
    bytes += written;
    size -= written;
  }
  return true;
}

void ChildProcess::CloseInput() {
  impl_->input.reset();
}

// Windows has no documented call that stops a whole process: every thread
// of it is suspended, found in a snapshot of the system's threads, and the
// snapshots are repeated until one shows no thread not yet suspended, in
// case a thread started meanwhile.
void ChildProcess::Pause() {
  while (impl_->SuspendNewThreads()) {
  }
}

bool ChildProcess::Impl::SuspendNewThreads() {
  const HANDLE taken = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (taken == INVALID_HANDLE_VALUE) {
    return false;
  }
  const UniqueHandle snapshot(taken);
  bool suspended = false;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL found = Thread32First(taken, &entry); found; found = Thread32Next(taken, &entry)) {
    if (entry.th32OwnerProcessID != id || pausedIds.contains(entry.th32ThreadID)) {
      continue;
    }
    UniqueHandle thread(
        OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, entry.th32ThreadID));
    if (!thread || SuspendThread(thread.get()) == static_cast<DWORD>(-1)) {
      continue;
    }
    // SuspendThread only asks; reading the thread's registers returns once
    // it has stopped.
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    GetThreadContext(thread.get(), &context);
    pausedIds.insert(entry.th32ThreadID);
    paused.push_back(std::move(thread));
    suspended = true;
  }
  return suspended;
}

void ChildProcess::Resume() {
  for (const UniqueHandle& thread : impl_->paused) {
    ResumeThread(thread.get());
  }
  impl_->paused.clear();
  impl_->pausedIds.clear();
}

void ChildProcess::Kill() {
  // A child that already ended refuses the kill and keeps its exit code.
  if (TerminateProcess(impl_->process.get(), kKilledExitCode)) {
    impl_->killed = true;
  }
  Wait();
}

int ChildProcess::Wait() {
  WaitForSingleObject(impl_->process.get(), INFINITE);
  DWORD code = 0;
  if (impl_->killed || !GetExitCodeProcess(impl_->process.get(), &code)) {
    return -1;
  }
  return static_cast<int>(code);
}

}  // namespace zel5::platform
