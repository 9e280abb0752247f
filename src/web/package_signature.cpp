#include "web/package_signature.h"

#include "platform/private_files.h"

#include <cstdio>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

constexpr size_t kEd25519SignatureBytes = 64;

using KeyPointer = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using ContextPointer = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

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
    std::string bytes;
    if (!readWholeRegularFile(filePath, bytes)) {
        error = "Could not read " + filePath + ".";
        return false;
    }
    // Ed25519 signs the message itself, not a digest, so the whole file
    // goes in at once.
    ContextPointer context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool valid = context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1
        && EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())
            == 1;
    if (!valid)
        error = "The package's signature does not verify.";
    return valid;
}
