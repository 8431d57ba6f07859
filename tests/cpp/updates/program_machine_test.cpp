// Which packages count as a program for this machine: small ELF headers of
// other machines, widths and byte orders, and the test's own program file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "update_fixture.hpp"
#include "updates/program_machine.hpp"
#include "updates/updater.hpp"

namespace {

using update_fixture::Bytes;
using update_fixture::elf_header;
using vesmire::updates::BUILD_MACHINE;
using vesmire::updates::check_program_machine;
using vesmire::updates::Machine;

// In the ELF header's own numbers: machine 62 or 183, class 2 for 64-bit, data encoding 1 for
// little-endian.
constexpr Machine X86_64{"x86_64", 62, 2, 1};
constexpr Machine AARCH64{"aarch64", 183, 2, 1};

TEST(ProgramMachine, OnlyAnExecutableForThisMachinePasses) {
  struct Case {
    const char* name;
    Machine machine;
    Bytes package;
    const char* error;  // null: passes
  };
  const std::string script = "#!/bin/sh\necho new\n";
  // Source of the "cut short" row: the machine number fills bytes 18 and 19, so the first 19 bytes
  // end halfway through it.
  const Bytes whole = elf_header(2, 1, 2, 62);
  // The header arguments are class, byte order, file type and machine. Types 2 and 3 (executable,
  // position-independent) pass and 1 (object file) does not. The x32 row has the right machine,
  // 62, but class 1, so the number alone must not be enough.
  const Case cases[] = {
      {"executable", X86_64, elf_header(2, 1, 2, 62), nullptr},
      {"position-independent executable", X86_64, elf_header(2, 1, 3, 62), nullptr},
      {"the same package on an aarch64 build", AARCH64, elf_header(2, 1, 3, 62), "更新包是 x86_64 的程序，本机是 aarch64"},
      {"aarch64 package", X86_64, elf_header(2, 1, 3, 183), "更新包是 aarch64 的程序，本机是 x86_64"},
      {"32-bit x86", X86_64, elf_header(1, 1, 2, 3), "更新包是 i686 的程序，本机是 x86_64"},
      {"x32: the machine right, the width wrong", X86_64, elf_header(1, 1, 2, 62), "（32 位）的程序，本机是 x86_64"},
      {"big-endian s390x", X86_64, elf_header(2, 2, 2, 22), "更新包是 s390x 的程序"},
      {"unknown machine", X86_64, elf_header(2, 1, 2, 9999), "更新包是机器编号 9999（64 位）的程序"},
      {"object file", X86_64, elf_header(2, 1, 1, 62), "不是可执行程序"},
      {"shell script", X86_64, Bytes(script.begin(), script.end()), "没有 ELF 文件头"},
      {"cut short", X86_64, Bytes(whole.begin(), whole.begin() + 19), "没有 ELF 文件头"},
      {"unknown class", X86_64, elf_header(3, 1, 2, 62), "无法识别"},
      {"empty", X86_64, {}, "没有 ELF 文件头"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto error = check_program_machine(c.package, c.machine);
    if (!c.error) {
      EXPECT_FALSE(error) << error->message;
    } else {
      // Ends the whole test, leaving later rows unchecked, because the next line reads the error's
      // message.
      ASSERT_TRUE(error);
      // Only a part of the message is compared, so a row can name just the words that matter to
      // it.
      EXPECT_NE(error->message.find(c.error), std::string::npos) << error->message;
    }
  }
}

TEST(ProgramMachine, TheBuildsKeyAndHeaderMatchItsOwnProgram) {
  std::ifstream in(std::filesystem::read_symlink("/proc/self/exe"), std::ios::binary);
  Bytes own(std::istreambuf_iterator<char>(in), {});
  // With no machine passed, the default argument is tested against the file this test runs from.
  auto error = check_program_machine(own);
  EXPECT_FALSE(error) << error->message;
  // A build machine named x86_64 must give the key "linux-x86_64".
  EXPECT_EQ(vesmire::updates::PLATFORM_KEY, "linux-" + std::string(BUILD_MACHINE.name));
}

}  // namespace
