/*
 * Builds signed update packages for tests with OpenSSL and libarchive. makeSigningKey makes a
 * fresh Ed25519 pair as PEM text, and signBytes reloads the private PEM to sign a byte string.
 * makeTarGz streams entries into an in-memory gzip tar through appendToString.
 * recorderInstallEntries assembles a well-formed package around the recorder program, and
 * recordedArguments reads back what that program wrote once it ran.
 */
#include "support/update_package.h"

#include "support/temp_dir.h"

#include <archive.h>
#include <archive_entry.h>
#include <fstream>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <sstream>
#include <stdexcept>

namespace {

std::string bioText(BIO* bio)
{
    char* data = nullptr;
    // BIO_get_mem_data points data at the BIO's own buffer and returns its length, so the string
    // copies the bytes before the BIO is freed.
    long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(size));
}

// A libarchive write callback: the client data given to archive_write_open is the target string,
// and returning the full size tells libarchive that every byte was taken.
la_ssize_t appendToString(archive*, void* target, const void* data, size_t size)
{
    static_cast<std::string*>(target)->append(static_cast<const char*>(data), size);
    return static_cast<la_ssize_t>(size);
}

std::string fileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

}

SigningKey makeSigningKey()
{
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!key)
        throw std::runtime_error("no Ed25519 key");
    SigningKey pair;
    BIO* privateBio = BIO_new(BIO_s_mem());
    BIO* publicBio = BIO_new(BIO_s_mem());
    // No cipher and no passphrase are given, so the private key is written unencrypted.
    PEM_write_bio_PrivateKey(privateBio, key, nullptr, nullptr, 0, nullptr, nullptr);
    PEM_write_bio_PUBKEY(publicBio, key);
    pair.privatePem = bioText(privateBio);
    pair.publicPem = bioText(publicBio);
    BIO_free(privateBio);
    BIO_free(publicBio);
    EVP_PKEY_free(key);
    return pair;
}

std::string signBytes(const SigningKey& pair, const std::string& bytes)
{
    BIO* bio = BIO_new_mem_buf(pair.privatePem.data(), static_cast<int>(pair.privatePem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // Ed25519 signatures are 64 bytes, so the buffer is sized up front; with Ed25519,
    // EVP_DigestSign takes no digest and signs the whole message in one call.
    std::string signature(64, '\0');
    size_t length = signature.size();
    // Short-circuiting stops at the first step that fails; the context and key are freed either
    // way before the throw.
    bool ok = key && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key) == 1
        && EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                          reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())
            == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    if (!ok)
        throw std::runtime_error("signing failed");
    return signature;
}

std::string makeTarGz(const std::vector<ArchiveEntry>& entries)
{
    std::string bytes;
    archive* writer = archive_write_new();
    // Restricted pax writes plain ustar headers and adds an extended header only when a value
    // needs one, such as a long path.
    archive_write_set_format_pax_restricted(writer);
    archive_write_add_filter_gzip(writer);
    archive_write_open(writer, &bytes, nullptr, appendToString, nullptr);
    for (const ArchiveEntry& item : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.path.c_str());
        archive_entry_set_perm(entry, item.mode);
        switch (item.kind) {
        case ArchiveEntry::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, static_cast<la_int64_t>(item.data.size()));
            break;
        case ArchiveEntry::Folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case ArchiveEntry::Symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, item.data.c_str());
            break;
        case ArchiveEntry::Hardlink:
            // A hard link entry names an earlier entry's path as its target and carries no data of
            // its own, so no data is written for it below.
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, item.data.c_str());
            break;
        }
        archive_write_header(writer, entry);
        if (item.kind == ArchiveEntry::File)
            archive_write_data(writer, item.data.data(), item.data.size());
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    return bytes;
}

std::vector<ArchiveEntry> recorderInstallEntries(const std::string& version)
{
    // 1200 * 1024 = 1,228,800 random bytes; random data barely compresses, so the gzip package
    // keeps roughly this size.
    std::string padding(1200 * 1024, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(padding.data()), static_cast<int>(padding.size()));
    return {
        {"zorv-client", ArchiveEntry::File, fileBytes(ZORV_UPDATE_RECORDER_PATH), 0755},
        {"shaders", ArchiveEntry::Folder, "", 0755},
        {"shaders/vertex.glsl", ArchiveEntry::File, "#version 330 core\n"},
        {"zorv.cfg", ArchiveEntry::File, "version=" + version + "\n"},
        {"assets", ArchiveEntry::Folder, "", 0755},
        {"assets/padding.bin", ArchiveEntry::File, padding},
    };
}

std::vector<std::string> recordedArguments(const std::string& installFolder)
{
    std::ifstream file(installFolder + "/" + kRecordedArgumentsFile);
    std::vector<std::string> arguments;
    std::string line;
    while (std::getline(file, line))
        arguments.push_back(line);
    return arguments;
}
