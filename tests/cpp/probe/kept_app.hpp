#pragma once
// A window test's application lives for the whole process, as the program's
// does, and ends the way the program ends it: after the last test, before the
// process exits, its task workers and HTTP client stop. Left running, a
// request still under way races exit's teardown of OpenSSL and crashes the
// process after its tests have passed.
#include "platform/application.hpp"

namespace vesmire::platform {

App& keep_until_exit(App app);

}  // namespace vesmire::platform
