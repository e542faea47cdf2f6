// Trovix's remembered view, read and written as a small INI file.
#include "host/core/system/view_state.h"

#include "host/core/system/profile.h"
#include "host/core/system/user_file.h"

namespace trovix {

namespace {

// The file holds two lines; anything larger is not ours.
constexpr std::size_t kLargestStateFile = 64 * 1024;

}  // namespace

std::string viewStatePath(const std::string& stateHome) {
    return stateHome + "/trovix/view.ini";
}

std::optional<bool> rememberedShowHidden(const std::string& path) {
    const auto text = readUserFile(path, kLargestStateFile);
    if (!text || !*text)
        return std::nullopt;
    const std::string value = profileValue(**text, "View", "ShowHidden");
    if (value == "1")
        return true;
    if (value == "0")
        return false;
    return std::nullopt;
}

Status rememberShowHidden(const std::string& path, bool show) {
    return replaceUserFile(path, std::string("[View]\nShowHidden=") + (show ? "1" : "0") + "\n",
                           0600);
}

}  // namespace trovix
