/*
 * Checks a package file against an Ed25519 signature. It reads the PEM public key and checks its
 * type, checks the signature's length and maps the file into memory. OpenSSL then verifies the
 * signature over the mapped bytes in a single call. Each failure leaves its own message in error.
 */
#include "web/package_signature.h"

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kEd25519SignatureBytes = 64;

using KeyPointer = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using ContextPointer = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// An unreadable file and a file holding no PEM public key both give a null key.
KeyPointer readPublicKey(const std::string& path)
{
    KeyPointer key(nullptr, EVP_PKEY_free);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return key;
    key.reset(PEM_read_PUBKEY(file, nullptr, nullptr, nullptr));
    std::fclose(file);
    return key;
}

// A regular file's bytes mapped read-only: the pages come from the file as
// they are read and can be dropped again, so a large package is never held
// in the process's own memory.
class MappedFile {
public:
    explicit MappedFile(const std::string& path)
    {
        // O_NOFOLLOW makes open fail when the path itself is a symbolic link.
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
            size_ = static_cast<size_t>(info.st_size);
            opened_ = true;
            // An empty file stays opened with nothing mapped, since mmap refuses a length of zero.
            if (size_ > 0) {
                void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
                if (mapped == MAP_FAILED) {
                    opened_ = false;
                } else {
                    // The mapping stays valid after the descriptor is closed below.
                    bytes_ = mapped;
                    ::madvise(bytes_, size_, MADV_SEQUENTIAL);
                }
            }
        }
        ::close(fd);
    }
    ~MappedFile()
    {
        if (bytes_)
            ::munmap(bytes_, size_);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool opened() const { return opened_; }
    const unsigned char* data() const
    {
        // With nothing mapped, a pointer to a static byte is handed out, so an empty file is
        // verified as a zero-length message through a non-null pointer.
        static const unsigned char empty = 0;
        return bytes_ ? static_cast<const unsigned char*>(bytes_) : &empty;
    }
    size_t size() const { return size_; }

private:
    void* bytes_ = nullptr;
    size_t size_ = 0;
    bool opened_ = false;
};

}

bool verifyPackageSignature(const std::string& filePath, const std::string& signature,
                            const std::string& publicKeyPath, std::string& error)
{
    KeyPointer key = readPublicKey(publicKeyPath);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) {
        error = "No Ed25519 public key in " + publicKeyPath + ".";
        return false;
    }
    if (signature.size() != kEd25519SignatureBytes) {
        error = "The signature is not an Ed25519 signature.";
        return false;
    }
    MappedFile file(filePath);
    if (!file.opened()) {
        error = "Could not read " + filePath + ".";
        return false;
    }
    // Ed25519 signs the message itself, not a digest, so the whole file
    // goes in at once.
    ContextPointer context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 takes no separate digest, so the digest argument is null. A return of 1 means valid;
    // 0, a negative value or a failed context allocation all count as not valid.
    bool valid = context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1
        && EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            file.data(), file.size())
            == 1;
    if (!valid)
        error = "The package's signature does not verify.";
    return valid;
}
