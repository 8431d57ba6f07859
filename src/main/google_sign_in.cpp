#include "main/google_sign_in.hpp"

namespace vesmire {

// The sign-in against the service is not wired up yet; the page stays as it was.
void google_sign_in(SignInTask) {}

}  // namespace vesmire
