#pragma once

#include <string>

// Whether `signature` (64 bytes) is the Ed25519 signature of the whole file
// at `filePath` under the public key in the PEM file `publicKeyPath`. False
// leaves an English reason in `error`.
bool verifyPackageSignature(const std::string& filePath, const std::string& signature,
                            const std::string& publicKeyPath, std::string& error);
