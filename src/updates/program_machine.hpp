#pragma once
// The machine this program was built for, as the update manifest names it and
// as an ELF header does: a package for another machine would install a
// program that cannot run here.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/result.hpp"

namespace vesmire::updates {

struct Machine {
  std::string_view name;      // the tail of the manifest's platform key
  std::uint16_t elf_machine;  // e_machine
  std::uint8_t elf_class;     // 1: 32-bit, 2: 64-bit
  std::uint8_t elf_data;      // 1: little-endian, 2: big-endian
};

// Chosen by the compiler: the key and the header follow the build's target.
#if defined(__x86_64__)
#define VESMIRE_MACHINE "x86_64"
inline constexpr Machine BUILD_MACHINE{VESMIRE_MACHINE, 62, 2, 1};
#elif defined(__aarch64__) && defined(__AARCH64EL__)
#define VESMIRE_MACHINE "aarch64"
inline constexpr Machine BUILD_MACHINE{VESMIRE_MACHINE, 183, 2, 1};
#elif defined(__i386__)
#define VESMIRE_MACHINE "i686"
inline constexpr Machine BUILD_MACHINE{VESMIRE_MACHINE, 3, 1, 1};
#elif defined(__arm__) && defined(__ARMEL__)
#define VESMIRE_MACHINE "armv7"
inline constexpr Machine BUILD_MACHINE{VESMIRE_MACHINE, 40, 1, 1};
#elif defined(__riscv) && __riscv_xlen == 64
#define VESMIRE_MACHINE "riscv64"
inline constexpr Machine BUILD_MACHINE{VESMIRE_MACHINE, 243, 2, 1};
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
#define VESMIRE_MACHINE "ppc64le"
inline constexpr Machine BUILD_MACHINE{VESMIRE_MACHINE, 21, 2, 1};
#elif defined(__s390x__)
#define VESMIRE_MACHINE "s390x"
inline constexpr Machine BUILD_MACHINE{VESMIRE_MACHINE, 22, 2, 2};
#else
#error "no update platform for this machine"
#endif

// The key of this build's package in the manifest.
inline constexpr std::string_view PLATFORM_KEY = "linux-" VESMIRE_MACHINE;
#undef VESMIRE_MACHINE

// Passes an ELF executable (or position-independent executable) for
// `machine`; the error names what the package is instead.
Status check_program_machine(std::span<const std::uint8_t> package, const Machine& machine = BUILD_MACHINE);

}  // namespace vesmire::updates
