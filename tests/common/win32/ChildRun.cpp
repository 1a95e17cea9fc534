#include "common/ChildRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "common/TempDir.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WideText.h"

namespace pellorin::test {
namespace {

// Set for a child started to run a body: the body's name, the fault and the arguments.
constexpr wchar_t kArmedChildVariable[] = L"PELLORIN_ARMED_CHILD";
constexpr char kFieldSeparator = '\x1F';

// One argument quoted so that the C runtime's parsing of the command line gives it back as
// it was: backslashes count only before a quote.
std::wstring Quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  for (std::size_t i = 0;; ++i) {
    std::size_t backslashes = 0;
    for (; i < arg.size() && arg[i] == L'\\'; ++i) ++backslashes;
    if (i == arg.size()) {
      quoted.append(backslashes * 2, L'\\');
      break;
    }
    if (arg[i] == L'"') quoted.append(backslashes * 2 + 1, L'\\');
    else quoted.append(backslashes, L'\\');
    quoted += arg[i];
  }
  return quoted + L'"';
}

// A file the child gets as a standard handle.
UniqueHandle InheritedFile(const std::wstring& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  UniqueHandle file(
      CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, disposition, 0, nullptr));
  if (!file.Valid()) throw std::runtime_error("cannot open " + Utf8Text(path) + " for a child");
  return file;
}

// Runs the program to its end with the standard handles given; its exit code, -1 when it
// ended by an exception (an NTSTATUS error code) rather than by exiting.
int RunToEnd(const std::wstring& program, const std::vector<std::string>& args, HANDLE out, HANDLE err) {
  std::wstring commandLine = Quoted(program);
  for (const std::string& arg : args) commandLine += L' ' + Quoted(WideText(arg));
  const UniqueHandle nothing = InheritedFile(L"NUL", GENERIC_READ, OPEN_EXISTING);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing.Get();
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process))
    throw std::runtime_error("cannot start " + Utf8Text(program));
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  const bool known = GetExitCodeProcess(process.hProcess, &code) != 0;
  CloseHandle(process.hProcess);
  return known && code < 0xC0000000u ? static_cast<int>(code) : -1;
}

// What a program wrote in text mode, with its line ends ("\r\n") read back as "\n".
std::string TextOf(const std::string& written) {
  std::string text;
  for (std::size_t i = 0; i < written.size(); ++i)
    if (written[i] != '\r' || i + 1 == written.size() || written[i + 1] != '\n') text += written[i];
  return text;
}

std::wstring ThisProgram() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) throw std::runtime_error("cannot find the test program");
    if (length < path.size()) return path.substr(0, length);
    path.resize(path.size() * 2);
  }
}

std::vector<std::string> Fields(std::string_view text) {
  std::vector<std::string> fields;
  for (std::size_t start = 0;; ++start) {
    const std::size_t end = text.find(kFieldSeparator, start);
    fields.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return fields;
    start = end;
  }
}

// In a child started by ExitCodeOfArmedChild, runs the body before any test and ends the
// process; in any other run of the program, does nothing.
class ArmedChild : public ::testing::Environment {
public:
  void SetUp() override {
    std::wstring value(GetEnvironmentVariableW(kArmedChildVariable, nullptr, 0), L'\0');
    if (value.empty()) return;
    value.resize(GetEnvironmentVariableW(kArmedChildVariable, value.data(), static_cast<DWORD>(value.size())));
    std::vector<std::string> fields = Fields(Utf8Text(value));
    const ChildBody body = fields.size() >= 7 ? detail::FindChildBody(fields[0]) : nullptr;
    if (body == nullptr) std::_Exit(kNoChildBodyExitCode);
    const WriteFault fault{static_cast<WriteFault::Kind>(std::stoi(fields[1])),
                           std::stoull(fields[2]),
                           static_cast<std::uint32_t>(std::stoul(fields[3])),
                           fields[4] == "1",
                           fields[5] == "1",
                           fields[6] == "1"};
    fields.erase(fields.begin(), fields.begin() + 7);
    ArmWriteFault(fault);
    body(fields);
    std::_Exit(0);  // the fault never struck
  }
};

[[maybe_unused]] ::testing::Environment* const armedChild = ::testing::AddGlobalTestEnvironment(new ArmedChild);

}  // namespace

std::string BuiltProgram(const std::string& relative) {
  const char* build = std::getenv("PELLORIN_BUILD_DIR");
  if (build == nullptr) throw std::runtime_error("PELLORIN_BUILD_DIR is not set");
  return std::string(build) + "/" + relative + ".exe";
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
  TempDir capture;
  ProgramResult result;
  {
    const UniqueHandle out = InheritedFile(WideText(capture / "out"), GENERIC_WRITE, CREATE_ALWAYS);
    const UniqueHandle err = InheritedFile(WideText(capture / "err"), GENERIC_WRITE, CREATE_ALWAYS);
    result.exitCode = RunToEnd(WideText(program), args, out.Get(), err.Get());
  }
  result.out = TextOf(ReadText(capture / "out"));
  result.err = TextOf(ReadText(capture / "err"));
  return result;
}

int ExitCodeOfArmedChild(const WriteFault& fault, const std::string& name, const std::vector<std::string>& args) {
  std::string request = name;
  for (const std::string& field :
       {std::to_string(static_cast<int>(fault.kind)), std::to_string(fault.at), std::to_string(fault.partialBytes),
        std::string(fault.namesKept ? "1" : "0"), std::string(fault.oldDataWrittenBack ? "1" : "0"),
        std::string(fault.firstWriteLost ? "1" : "0")})
    request += kFieldSeparator + field;
  for (const std::string& arg : args) request += kFieldSeparator + arg;
  // The test program again, for the current test only: the child runs the body before it
  // would run the test, and never runs the test itself.
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  const UniqueHandle nowhere = InheritedFile(L"NUL", GENERIC_WRITE, OPEN_EXISTING);
  SetEnvironmentVariableW(kArmedChildVariable, WideText(request).c_str());
  const int exitCode = RunToEnd(ThisProgram(), {filter}, nowhere.Get(), nowhere.Get());
  SetEnvironmentVariableW(kArmedChildVariable, nullptr);
  return exitCode;
}

}  // namespace pellorin::test
