/*
 * Makes a uniquely named folder under the system temporary folder when constructed, and deletes it
 * with all its contents when destroyed.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace zqtest {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zqtest-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs a writable, NUL-terminated copy of the
    // pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    path_ = buffer.data();
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Removal errors are ignored so that the destructor never throws.
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace zqtest
