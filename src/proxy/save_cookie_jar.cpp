/*
 * Passes the proxy's shared jar to the cookie file writer.
 */
#include "proxy/cookie_file.hpp"
#include "proxy/proxy.hpp"

namespace vesmire {

void save_cookie_jar(const Proxy& proxy) { write_cookie_file(proxy.cookie_file, *proxy.jar); }

}  // namespace vesmire
