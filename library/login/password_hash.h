// Passwords as the library keeps them: salted, deliberately slow hashes (Argon2id through
// libsodium), checked in constant time, never stored or compared in the clear.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korrin {

enum class HashStrength {
  // The strength for stored passwords: a login costs a noticeable fraction of a second.
  Interactive,
  // The weakest the algorithm allows; for tests, which hash many passwords.
  Fastest,
};

// The hash to store for a password: algorithm, its costs, a random salt and the digest in one
// printable text ("$argon2id$..."). Throws std::runtime_error when memory runs out.
std::string hashPassword(std::string_view password,
                         HashStrength strength = HashStrength::Interactive);

// Whether the password matches the stored hash; false for any text that is not such a hash.
bool verifyPassword(std::string_view storedHash, std::string_view password);

// Whether a stored text has the form of a hash made by hashPassword.
bool isPasswordHash(std::string_view storedText);

// Equality of two texts in a time that does not depend on where they differ (for passwords
// still stored in the clear in a settings database).
bool equalInConstantTime(std::string_view a, std::string_view b);

// A new random password of letters and digits, without the look-alikes 0, O, 1, l and I.
std::string randomPassword(size_t length = 16);

}  // namespace korrin
