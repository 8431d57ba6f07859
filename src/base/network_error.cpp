/*
 * Maps a libcurl result code to a fixed sentence and puts the transfer's own detail below it. The
 * code selects a text that holds both scripts; the script is chosen when the message is put
 * together, so a message already made keeps its script.
 */
#include "base/network_error.hpp"

#include <curl/curl.h>

#include "base/script_flag.hpp"

namespace vesmire {

namespace {

namespace text {
inline constexpr ScriptText NO_HOST{"找不到服务器，请检查网络连接。", "找不到伺服器，請檢查網路連線。"};
inline constexpr ScriptText NO_CONNECTION{"连不上服务器。", "連不上伺服器。"};
inline constexpr ScriptText TIMED_OUT{"网络超时，服务器没有及时回应。", "網路逾時，伺服器沒有及時回應。"};
inline constexpr ScriptText CERTIFICATE{"服务器的证书不被信任，连接已拒绝。", "伺服器的憑證不受信任，連線已拒絕。"};
inline constexpr ScriptText SECURE_CONNECTION{"无法建立安全连接。", "無法建立安全連線。"};
inline constexpr ScriptText CUT_OFF{"连接中途断开了。", "連線中途斷開了。"};
inline constexpr ScriptText REDIRECTS{"服务器转址太多次。", "伺服器轉址太多次。"};
inline constexpr ScriptText NOT_SECURE{"服务器要转到不安全的地址，已拒绝。", "伺服器要轉到不安全的位址，已拒絕。"};
inline constexpr ScriptText OTHER{"网络出错了。", "網路出錯了。"};
}  // namespace text

// The reference is to one of the constants above, which live as long as the program. A code
// without a case of its own, even CURLE_OK, gets OTHER.
const ScriptText& sentence_for(int code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return text::NO_HOST;
    case CURLE_COULDNT_CONNECT: return text::NO_CONNECTION;
    case CURLE_OPERATION_TIMEDOUT: return text::TIMED_OUT;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH: return text::CERTIFICATE;
    case CURLE_SSL_CONNECT_ERROR: return text::SECURE_CONNECTION;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return text::CUT_OFF;
    case CURLE_TOO_MANY_REDIRECTS: return text::REDIRECTS;
    // libcurl gives this code, among other causes, when a redirect leads to a scheme the transfer
    // does not allow.
    case CURLE_UNSUPPORTED_PROTOCOL: return text::NOT_SECURE;
    default: return text::OTHER;
  }
}

}  // namespace

// With an empty detail the text still ends in the line feed.
std::string network_failure_text(int curl_code, std::string_view detail) {
  return in_current_script(sentence_for(curl_code)) + "\n" + std::string(detail);
}

}  // namespace vesmire
