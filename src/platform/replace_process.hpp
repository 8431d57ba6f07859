#pragma once
// Replaces this process with another program file, as a restart into a newly
// installed version does.
#include <string>

#include "base/result.hpp"

namespace vesmire::platform {

// Runs `program` in place of this process (no arguments, the same
// environment); returns only when that could not be done, saying why.
Error replace_process(const std::string& program);

// Why running `program` failed with `error_number` (an errno of exec).
Error exec_error(const std::string& program, int error_number);

}  // namespace vesmire::platform
