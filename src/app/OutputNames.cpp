#include "convert/ExportFileName.h"

#include <cstdio>

namespace ZQLib::ZQ {

std::string BuildExportFileName(const std::string& path, int vtrack, int track, bool paired) {
    char suffix[48];
    if (paired) {
        std::snprintf(suffix, sizeof(suffix), "_%02d%02d_%02d", track + 1, track + 2, vtrack + 1);
    } else {
        std::snprintf(suffix, sizeof(suffix), "_%02d_%02d", track + 1, vtrack + 1);
    }
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart) {
        dot = path.size();
    }
    std::string name = path;
    name.insert(dot, suffix);
    return name;
}

}  // namespace ZQLib::ZQ
