#include "updates/ca_file.hpp"

#include <fcntl.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace vesmire::updates {

namespace {

// As curl's TLS library loads a CA file: every PEM block it can read, and
// certificates only among them, since a revocation list alone trusts no one.
bool holds_certificate(const std::vector<char>& text) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(text.data(), int(text.size())), BIO_free);
  if (!bio) return false;
  STACK_OF(X509_INFO)* items = PEM_X509_INFO_read_bio(bio.get(), nullptr, nullptr, nullptr);
  if (!items) return false;
  bool found = false;
  for (int i = 0; i < sk_X509_INFO_num(items); ++i) found = found || sk_X509_INFO_value(items, i)->x509 != nullptr;
  sk_X509_INFO_pop_free(items, X509_INFO_free);
  return found;
}

}  // namespace

Status check_ca_file(const std::string& path) {
  // Opened without waiting, as a FIFO would wait for a writer for ever.
  int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Error{"读不到证书文件：" + path};
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  const bool too_large = regular && std::size_t(info.st_size) > CA_FILE_LIMIT;
  std::vector<char> text;
  bool read_whole = false;
  if (regular && !too_large) {
    text.resize(std::size_t(info.st_size) + 1);  // one more, to see a file that grew
    std::size_t got = 0;
    for (ssize_t n; got < text.size() && (n = ::read(fd, text.data() + got, text.size() - got)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      got += std::size_t(n);
    }
    read_whole = got > 0 && got <= CA_FILE_LIMIT;
    text.resize(got);
  }
  ::close(fd);
  if (!regular) return Error{"不是普通文件：" + path};
  if (too_large || (!read_whole && text.size() > CA_FILE_LIMIT))
    return Error{"证书文件太大（超过 " + std::to_string(CA_FILE_LIMIT >> 20) + " MiB）：" + path};
  if (!read_whole) return Error{"读不到证书文件：" + path};
  if (!holds_certificate(text)) return Error{"证书文件里没有证书：" + path};
  return std::nullopt;
}

}  // namespace vesmire::updates
