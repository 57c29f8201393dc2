#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace ZQLib::ZQ {

// The recorder's data directory below the card's root, as path components.
inline constexpr std::string_view kDataDirectory = "Kyntel/Zq0";

// Joins `components` below `base`. Cards are FAT file systems, and a copy of a card on
// a case-sensitive file system may carry other letter cases: a component that does not
// exist as written is matched against the folder's entries without regard to case.
// When nothing matches, the component is kept as written, so files the program
// creates get their proper names.
std::string ResolveCardPath(const std::string& base, std::initializer_list<std::string_view> components);

// Same, with `relative` split at '/' and '\\' into components.
std::string ResolveCardPath(const std::string& base, std::string_view relative);

// Case-insensitive comparison of ASCII names.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace ZQLib::ZQ
