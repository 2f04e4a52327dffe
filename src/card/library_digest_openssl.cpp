#include "card/library_digest.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "base/hex.h"
#include "platform/last_error.h"
#include "platform/posix/libcrypto.h"
#include "platform/posix/trusted_file.h"

namespace kolvane::card {
namespace {

constexpr size_t kBlockSize = 8192;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorReadFault = 30;
constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kNteFail = 0x80090020;

uint32_t OpenError(int err) {
  switch (err) {
    case ENOENT:
      return platform::kErrorFileNotFound;
    case ENOTDIR:
      return kErrorPathNotFound;
    case EACCES:
    case EPERM:
      return kErrorAccessDenied;
    default:
      return kErrorReadFault;
  }
}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
struct DigestFree {
  const platform::Libcrypto* lib;
  void operator()(EVP_MD_CTX* c) const { lib->EVP_MD_CTX_free(c); }
};

LibraryDigest Fail(uint32_t code) {
  platform::SetLastError(code);
  LibraryDigest r;
  r.error = code;
  return r;
}

}  // namespace

LibraryDigest DigestLibraryFile(const std::string& path) {
  const platform::Libcrypto* lib = platform::LoadLibcrypto();
  if (lib == nullptr) return Fail(kNteFail);
  std::unique_ptr<EVP_MD_CTX, DigestFree> ctx(lib->EVP_MD_CTX_new(), DigestFree{lib});
  if (!ctx || lib->EVP_DigestInit_ex(ctx.get(), lib->sha1, nullptr) != 1) return Fail(kNteFail);
  // Only a regular file that can be trusted: a device such as /dev/zero would never end.
  platform::TrustedFile checked = platform::OpenTrustedFile(path);
  if (checked.outcome != platform::TrustedFile::Outcome::Opened) {
    platform::ReportRefusal(checked);
    return Fail(OpenError(checked.error));
  }
  std::unique_ptr<FILE, FileCloser> file(fdopen(checked.fd.Get(), "rb"));
  if (!file) return Fail(OpenError(errno));
  checked.fd.Release();
  unsigned char block[kBlockSize];
  for (;;) {
    size_t n = std::fread(block, 1, sizeof(block), file.get());
    if (n > 0 && lib->EVP_DigestUpdate(ctx.get(), block, n) != 1) return Fail(kNteFail);
    if (n < sizeof(block)) {
      // A read error mid-file ends the reading with a failure, not a digest of part of it.
      if (std::ferror(file.get())) return Fail(kErrorReadFault);
      break;
    }
  }
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int mdLen = 0;
  if (lib->EVP_DigestFinal_ex(ctx.get(), md, &mdLen) != 1) return Fail(kNteFail);
  LibraryDigest r;
  r.ok = true;
  r.hex = base::BytesToHex(md, mdLen);
  return r;
}

}  // namespace kolvane::card
