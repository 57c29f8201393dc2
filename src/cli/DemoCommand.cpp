// zqcard demo: writes the demo card into a folder.

#include <filesystem>
#include <system_error>

#include "cardfs/CardPath.h"
#include "cli/Commands.h"
#include "cli/DemoCard.h"
#include "cli/Diagnostics.h"

namespace ZQCard {

namespace fs = std::filesystem;

namespace {

// A missing folder or an empty directory may receive the card; a regular file or a non-empty
// directory needs --force. When existence cannot be checked, exists reports false and the folder
// counts as missing.
bool IsEmptyOrMissing(const fs::path& folder) {
    std::error_code error;
    if (!fs::exists(folder, error)) {
        return true;
    }
    return fs::is_directory(folder, error) && fs::is_empty(folder, error);
}

}  // namespace

int RunDemo(const DemoOptions& options) {
    if (!IsEmptyOrMissing(options.folder)) {
        if (!options.force) {
            return ReportUsageError(options.folder + " is not empty; --force replaces the card in it");
        }
        // Only the recorder's folder goes; whatever else the folder holds stays.
        const std::string data = ZQLib::ZQ::ResolveCardPath(options.folder, {"Kyntel"});
        std::error_code error;
        // remove_all on a path that does not exist removes nothing and sets no error, so a folder
        // without the recorder's data goes on to the write.
        fs::remove_all(data, error);
        if (error) {
            return ReportFailure(
                ZQApp::CResult::Failure(ZQLib::ZQ::CardWriteError, ZQLib::CResultDetail::Of(data, error.message())));
        }
    }
    std::string problem;
    if (!WriteDemoCard(options.folder, &problem)) {
        return ReportFailure(ZQApp::CResult::Failure(ZQLib::ZQ::CardWriteError, ZQLib::CResultDetail::Of({}, problem)));
    }
    return ExitSuccess;
}

}  // namespace ZQCard
