#pragma once
// The stored access token ("Bearer " + the login answer's token), kept in credential
// storage under the preference key "access-token". Never log it.
#include <string>

namespace backend {
inline constexpr const char* kAccessTokenKey = "access-token";
std::string GetAuthToken();
// Stores the token and registers its key as a session key erased at sign-out.
void SetAuthToken(const std::string& token);
}  // namespace backend
