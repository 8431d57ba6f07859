/*
 * Reads the first 20 bytes of a package to tell whether it is an ELF program for the given
 * machine. The file mark and the class and byte-order bytes are checked first, because the byte
 * order decides how the two-byte fields after them are read. A mismatch is reported with the
 * package's machine, by name where the table has one and by number otherwise.
 */
#include "updates/program_machine.hpp"

#include <string>

#include "base/script_flag.hpp"

namespace vesmire::updates {

namespace {

namespace text {
inline constexpr ScriptText NOT_ELF{"更新包不是 Linux 程序（没有 ELF 文件头）", "更新檔不是 Linux 程式（沒有 ELF 檔頭）"};
inline constexpr ScriptText UNKNOWN_HEADER{"更新包的 ELF 文件头无法识别", "更新檔的 ELF 檔頭無法辨識"};
inline constexpr ScriptText OTHER_MACHINE{"更新包是{}的程序，本机是 {}", "更新檔是{}的程式，本機是 {}"};
inline constexpr ScriptText MACHINE_NUMBER{"机器编号 {}（{} 位{}）", "機器編號 {}（{} 位元{}）"};
inline constexpr ScriptText BIG_END_FIRST{"，大端", "，大端序"};
inline constexpr ScriptText NOT_EXECUTABLE{"更新包不是可执行程序", "更新檔不是可執行程式"};
}  // namespace text

// The machines a package could plausibly be built for, to name them.
constexpr Machine KNOWN[] = {
    {"x86_64", 62, 2, 1},  {"aarch64", 183, 2, 1}, {"i686", 3, 1, 1},    {"armv7", 40, 1, 1},
    {"riscv64", 243, 2, 1}, {"ppc64le", 21, 2, 1}, {"s390x", 22, 2, 2},
};

// " aarch64 ", or "机器编号 9999（64 位）" for a machine without a name here.
std::string machine_text(std::uint16_t elf_machine, std::uint8_t elf_class, std::uint8_t elf_data) {
  // All three values must agree: number 62 with class 1 is not x86_64 here and is described by its
  // number as 32-bit. The spaces around a name are part of the result because the message has none
  // around its first {}.
  for (const Machine& m : KNOWN)
    if (m.elf_machine == elf_machine && m.elf_class == elf_class && m.elf_data == elf_data)
      return " " + std::string(m.name) + " ";
  return in_current_script(text::MACHINE_NUMBER, {std::to_string(elf_machine), elf_class == 1 ? "32" : "64",
                                                  elf_data == 2 ? in_current_script(text::BIG_END_FIRST) : ""});
}

}  // namespace

Status check_program_machine(std::span<const std::uint8_t> package, const Machine& machine) {
  // e_ident (16 bytes), e_type (2), e_machine (2): 20 bytes say what it is.
  if (package.size() < 20 || package[0] != 0x7f || package[1] != 'E' || package[2] != 'L' || package[3] != 'F')
    return Error{in_current_script(text::NOT_ELF)};
  const std::uint8_t elf_class = package[4], elf_data = package[5];
  if ((elf_class != 1 && elf_class != 2) || (elf_data != 1 && elf_data != 2))
    return Error{in_current_script(text::UNKNOWN_HEADER)};
  auto half = [&](std::size_t at) -> std::uint16_t {
    // The bytes B7 00 give 183 when the low byte comes first; 00 16 give 22 when the high byte
    // does.
    return elf_data == 1 ? std::uint16_t(package[at] | package[at + 1] << 8)
                         : std::uint16_t(package[at] << 8 | package[at + 1]);
  };
  const std::uint16_t type = half(16), elf_machine = half(18);
  if (elf_machine != machine.elf_machine || elf_class != machine.elf_class || elf_data != machine.elf_data)
    return Error{in_current_script(text::OTHER_MACHINE, {machine_text(elf_machine, elf_class, elf_data), machine.name})};
  // Position-independent executables carry type 3, so accepting 2 alone would refuse them.
  if (type != 2 && type != 3) return Error{in_current_script(text::NOT_EXECUTABLE)};  // ET_EXEC, ET_DYN
  return std::nullopt;
}

}  // namespace vesmire::updates
