/*
 * Seals small secrets for the current user with AES-256-GCM under a 32-byte key kept in a private
 * file below the user's config folder, and opens them again. protectForUser reads or creates the
 * key, draws a random nonce and lays out magic, nonce, ciphertext and tag. unprotectForUser checks
 * that layout, only reads the key, and verifies the tag. The magic is also fed to the cipher as
 * authenticated data, so the tag covers it.
 */
#include "platform/protected_data.h"

#include "platform/private_files.h"
#include "platform/process_paths.h"
#include "platform/whole_transfer.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A sealed value is the magic, a 12-byte nonce, ciphertext as long as the plaintext, then a
// 16-byte tag: an empty plaintext seals to 4 + 12 + 16 = 32 bytes.
constexpr char kMagic[] = "ZVP1";
constexpr size_t kMagicLength = 4;
constexpr size_t kKeyLength = 32;
constexpr size_t kNonceLength = 12;
constexpr size_t kTagLength = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::string configHome()
{
    std::string folder = userBaseFolder("XDG_CONFIG_HOME", ".config");
    if (!folder.empty())
        return folder;
    // Falls back to the home folder in the password database when neither XDG_CONFIG_HOME nor
    // $HOME holds an absolute path.
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
        return std::string(entry->pw_dir) + "/.config";
    return {};
}

// Only a regular file of the right size that this user owns and nobody else
// can read or write counts as the key.
bool readKey(const std::string& path, std::string& key)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat info {};
    // Mode bits 077 are group and others; any of them set, or a size other than 32 bytes, makes
    // the file unusable as the key.
    bool usable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 077) == 0 && info.st_size == static_cast<off_t>(kKeyLength);
    std::string bytes(kKeyLength, '\0');
    usable = usable && ::read(fd, bytes.data(), kKeyLength) == static_cast<ssize_t>(kKeyLength);
    ::close(fd);
    if (usable)
        key = std::move(bytes);
    return usable;
}

// Two clients may sign in at once: the key is linked into place only when no
// key exists yet, so a key that already sealed something is never replaced.
bool createKey(const std::string& path, std::string& key)
{
    // The key's folder and the folder above it are created 0700 first; mkdir results are not
    // checked, since the write below fails if the folder is still missing.
    std::string folder = path.substr(0, path.find_last_of('/'));
    ::mkdir(folder.substr(0, folder.find_last_of('/')).c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);

    unsigned char fresh[kKeyLength];
    if (!fillSecureRandom(fresh, sizeof(fresh)))
        return false;
    std::string temporary = path + ".new-" + std::to_string(::getpid());
    std::string error;
    ::unlink(temporary.c_str());
    if (!writeFileAtomically(temporary, std::string(reinterpret_cast<char*>(fresh), sizeof(fresh)), 0600, error))
        return false;
    // link fails with EEXIST when another client placed its key first; that key is then read back
    // instead, so both clients end up with the same key.
    int linked = ::link(temporary.c_str(), path.c_str());
    ::unlink(temporary.c_str());
    if (linked != 0 && errno != EEXIST)
        return false;
    return readKey(path, key);
}

bool runCipher(bool seal, const std::string& key, const unsigned char* nonce, const std::string& input,
               unsigned char* tag, std::string& output)
{
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!context)
        return false;
    auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
    int ok = seal ? EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, keyBytes, nonce)
                  : EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, keyBytes, nonce);
    if (ok != 1)
        return false;

    auto update = seal ? EVP_EncryptUpdate : EVP_DecryptUpdate;
    int length = 0;
    // A null output buffer makes this update take the magic as additional authenticated data
    // instead of encrypting it.
    if (update(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(kMagic), kMagicLength) != 1)
        return false;
    std::string result(input.size() + kTagLength, '\0');
    auto* out = reinterpret_cast<unsigned char*>(result.data());
    int total = 0;
    if (!input.empty()) {
        if (update(context.get(), out, &length, reinterpret_cast<const unsigned char*>(input.data()),
                   static_cast<int>(input.size())) != 1)
            return false;
        total = length;
    }
    length = 0;
    if (seal) {
        if (EVP_EncryptFinal_ex(context.get(), out + total, &length) != 1
            || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagLength, tag) != 1)
            return false;
    } else {
        // The expected tag must be set before DecryptFinal, which then fails when the tag, the
        // magic or the ciphertext does not match.
        if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagLength, tag) != 1
            || EVP_DecryptFinal_ex(context.get(), out + total, &length) != 1)
            return false;
    }
    result.resize(static_cast<size_t>(total + length));
    output = std::move(result);
    return true;
}

}

//-----------------------------------------------------------------------------
// [SECTION] Secure random bytes
//-----------------------------------------------------------------------------

bool fillSecureRandom(unsigned char* buffer, size_t length)
{
    // Each call asks getrandom only for the bytes still missing after `done`, so a short result
    // continues where it stopped.
    return transferWhole(length, [&](size_t done) { return ::getrandom(buffer + done, length - done, 0); });
}

//-----------------------------------------------------------------------------
// [SECTION] Data sealed for the user
//-----------------------------------------------------------------------------

std::string userKeyPath()
{
    std::string base = configHome();
    return base.empty() ? std::string() : base + "/zorv/data.key";
}

bool protectForUser(const std::string& plain, std::string& sealed)
{
    std::string path = userKeyPath();
    std::string key;
    // Only sealing creates a key when none can be read; unprotectForUser only reads one, since a
    // fresh key could not open anything sealed before.
    if (path.empty() || (!readKey(path, key) && !createKey(path, key)))
        return false;

    unsigned char nonce[kNonceLength];
    unsigned char tag[kTagLength];
    std::string cipherText;
    // Each seal draws a fresh random nonce, so the same key and nonce pair is not used twice.
    if (!fillSecureRandom(nonce, sizeof(nonce)) || !runCipher(true, key, nonce, plain, tag, cipherText))
        return false;
    sealed.assign(kMagic, kMagicLength);
    sealed.append(reinterpret_cast<char*>(nonce), kNonceLength);
    sealed += cipherText;
    sealed.append(reinterpret_cast<char*>(tag), kTagLength);
    return true;
}

bool looksSealed(const std::string& bytes)
{
    return bytes.compare(0, kMagicLength, kMagic) == 0;
}

bool unprotectForUser(const std::string& sealed, std::string& plain)
{
    // A value shorter than 32 bytes cannot hold the magic, the nonce and the tag, so it is refused
    // before the key is read.
    if (sealed.size() < kMagicLength + kNonceLength + kTagLength || sealed.compare(0, kMagicLength, kMagic) != 0)
        return false;
    std::string path = userKeyPath();
    std::string key;
    if (path.empty() || !readKey(path, key))
        return false;

    unsigned char nonce[kNonceLength];
    unsigned char tag[kTagLength];
    sealed.copy(reinterpret_cast<char*>(nonce), kNonceLength, kMagicLength);
    sealed.copy(reinterpret_cast<char*>(tag), kTagLength, sealed.size() - kTagLength);
    // The ciphertext lies between the nonce and the tag: a sealed value of 40 bytes leaves 40 - 4
    // - 12 - 16 = 8 bytes.
    std::string cipherText = sealed.substr(kMagicLength + kNonceLength,
                                           sealed.size() - kMagicLength - kNonceLength - kTagLength);
    return runCipher(false, key, nonce, cipherText, tag, plain);
}
