// Password hashing over libsodium's crypto_pwhash_str (Argon2id).
#include "library/login/password_hash.h"

#include <sodium.h>

#include <stdexcept>

namespace korrin {

namespace {

// Makes and checks password hashes and draws random passwords with libsodium. hashPassword,
// verifyPassword and randomPassword run initSodium before their first library call, since
// libsodium must be set up before use. The hash text carries its own salt and costs, so
// verifyPassword needs no strength argument.
void initSodium() {
  // Safe to call from several threads and more than once.
  if (sodium_init() < 0) throw std::runtime_error("The cryptography library cannot start");
}

}  // namespace

std::string hashPassword(std::string_view password, HashStrength strength) {
  initSodium();
  const bool fastest = strength == HashStrength::Fastest;
  const unsigned long long ops =
      fastest ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
  const size_t memory = fastest ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(hash, password.data(), password.size(), ops, memory,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw std::runtime_error("Not enough memory to hash the password");
  }
  return hash;
}

bool verifyPassword(std::string_view storedHash, std::string_view password) {
  // crypto_pwhash_STRBYTES counts the closing zero byte, so a valid hash text is shorter than it.
  if (!isPasswordHash(storedHash) || storedHash.size() >= crypto_pwhash_STRBYTES) return false;
  initSodium();
  // libsodium wants a zero-terminated string, which a string_view does not promise.
  const std::string terminated(storedHash);
  return crypto_pwhash_str_verify(terminated.c_str(), password.data(), password.size()) == 0;
}

bool isPasswordHash(std::string_view storedText) {
  return storedText.starts_with("$argon2id$") || storedText.starts_with("$argon2i$");
}

bool equalInConstantTime(std::string_view a, std::string_view b) {
  // The length may show; the content may not.
  if (a.size() != b.size()) return false;
  // Two empty texts are equal without a call, as their data pointers may be null.
  return a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string randomPassword(size_t length) {
  initSodium();
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  std::string password;
  password.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    // randombytes_uniform gives each of the 57 characters the same chance; a random byte modulo 57
    // would favour the first 28.
    password += kAlphabet[randombytes_uniform(static_cast<uint32_t>(kAlphabet.size()))];
  }
  return password;
}

}  // namespace korrin
