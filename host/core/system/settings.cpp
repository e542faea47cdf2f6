// The host's settings file: parsing, defaults and where it lives.
#include "host/core/system/settings.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include "host/core/base/syscalls.h"
#include "host/core/text/text.h"

namespace trovix {

namespace {

// An unset variable and one set to nothing come back alike, so the callers need only one empty()
// test before they fall back.
std::string envOrEmpty(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// What a line says, before it is checked against the section it is in.
struct SettingsParser {
    std::string fileName;
    std::string home;
    Settings out;
    // Kept apart from out.drives so that parseSettings can tell whether the file mapped a letter;
    // while this stays empty, the default C and H apply.
    std::map<char, std::string> drives;
    std::set<std::string> seen;  // "SECTION/KEY", so that a setting given twice is caught
    std::string section;         // upper case; empty before the first header
    // The lines that set the two Windows directories; 0 means the file did not set one, and the
    // error for a directory on no drive then calls it the default.
    int windowsLine = 0;
    int systemLine = 0;

    std::string where(int line) const {
        return fileName + (line > 0 ? ":" + std::to_string(line) : std::string()) + ":";
    }
    Error lineError(int line, std::string subject, std::string reason) const {
        return Error{where(line), std::move(subject), std::move(reason)};
    }

    // An absolute host directory, "~" standing for home, normalised.
    std::optional<std::string> directory(std::string value) const {
        // Only the "~" is cut off, so "~/x" becomes home, "/" and "/x", and the doubled slash is
        // left to normaliseHostPath. Another user's home, as in "~name", is not expanded and fails
        // the next test.
        if (value == "~" || value.starts_with("~/"))
            value = home + "/" + value.substr(1);
        if (value.empty() || value.front() != '/')
            return std::nullopt;
        return normaliseHostPath(value);
    }

    // A word outside both lists, the empty value included, gives nullopt and not false, so that
    // the caller can report it.
    std::optional<bool> boolean(const std::string& value) const {
        const std::string v = toLowerAscii(value);
        if (v == "1" || v == "true" || v == "yes" || v == "on")
            return true;
        if (v == "0" || v == "false" || v == "no" || v == "off")
            return false;
        return std::nullopt;
    }

    // `text` must not be empty, since back() is read at once; parseSettings calls this only for a
    // line that starts with '['.
    Status header(int line, std::string_view text) {
        if (text.back() != ']')
            return lineError(line, std::string(text), "a section header ends in ]");
        // With '[' in front and ']' behind there are at least two characters, so size() - 2 cannot
        // wrap. "[]" gives an empty name, which the lookup below refuses.
        const std::string name = toUpperAscii(trim(text.substr(1, text.size() - 2)));
        static const std::set<std::string> known = {"DRIVES",    "ALIASES", "WINDOWS",
                                                    "LIBRARIES", "SEARCH",  "SOUND"};
        if (!known.contains(name)) {
            return lineError(line, std::string(text),
                             "unknown section (known: [Drives], [Aliases], [Windows], "
                             "[Libraries], [Search], [Sound])");
        }
        // A section may be opened again further down. Its settings simply continue, and `seen`
        // still catches a key repeated across the two parts.
        section = name;
        return {};
    }

    Status entry(int line, std::string_view text) {
        const std::size_t eq = text.find('=');
        if (eq == std::string_view::npos) {
            return lineError(line, std::string(text), "a setting reads name=value");
        }
        // The split is at the first '=', so "a=b=c" is the name "a" with the value "b=c".
        const std::string key = trim(text.substr(0, eq));
        const std::string value = trim(text.substr(eq + 1));
        const std::string upper = toUpperAscii(key);
        const std::string label = "[" + sectionLabel() + "] " + key;
        if (section.empty())
            return lineError(line, key, "a setting before the first [section]");
        if (key.empty())
            return lineError(line, std::string(text), "a setting needs a name");
        // insert() reports false when the pair is already there. The key is in upper case, so "c"
        // and "C" under [Drives] count as the same setting.
        if (!seen.insert(section + "/" + upper).second) {
            return lineError(line, label, "set twice in this file");
        }
        // Both helpers write to their target only after the value has passed, and otherwise return
        // an error carrying this line's label.
        auto needDirectory = [&](std::string& into) -> Status {
            auto dir = directory(value);
            if (!dir)
                return lineError(line, label, "not an absolute directory: \"" + value + "\"");
            into = *dir;
            return {};
        };
        auto needBoolean = [&](bool& into) -> Status {
            auto b = boolean(value);
            if (!b)
                return lineError(line, label, "not 0 or 1: \"" + value + "\"");
            into = *b;
            return {};
        };

        if (section == "DRIVES") {
            if (upper == "AUTOMOUNT")
                return needBoolean(out.autoMount);
            // The length is tested before the letter, and the key is already in upper case: "c" is
            // accepted as 'C', "CD" is refused.
            if (upper.size() != 1 || upper[0] < 'A' || upper[0] > 'Z') {
                return lineError(line, label, "a drive is one letter A to Z, or AutoMount");
            }
            // operator[] makes the drive's entry before the value is checked. An empty entry left
            // by a bad value does no harm, because the error ends the parse and the parser is
            // discarded.
            return needDirectory(drives[upper[0]]);
        }
        if (section == "ALIASES") {
            // Aliases are written bare here; the form adds the colons.
            if (key.find(':') != std::string::npos) {
                return lineError(line, label, "an alias name is written without ':'");
            }
            // Stored under the upper case name, which is what lets the defaults in parseSettings
            // find an alias the file has set.
            return needDirectory(out.aliases[upper]);
        }
        if (section == "WINDOWS") {
            if (upper == "DIRECTORY") {
                windowsLine = line;
                return needDirectory(out.windowsDir);
            }
            if (upper == "SYSTEMDIRECTORY") {
                systemLine = line;
                return needDirectory(out.windowsSystemDir);
            }
            return lineError(line, label, "unknown setting (known: Directory, SystemDirectory)");
        }
        if (section == "LIBRARIES") {
            if (upper != "PLAYWAVE")
                return lineError(line, label, "unknown library (known: playwave)");
            std::string path;
            // The helper is borrowed for its "~" and absolute path handling; its message speaks of
            // a directory, so it is replaced by one about a path.
            if (Status s = needDirectory(path); !s) {
                return lineError(line, label, "not an absolute path: \"" + value + "\"");
            }
            out.playwaveLibrary = path;
            return {};
        }
        if (section == "SOUND") {
            if (upper == "ENABLED")
                return needBoolean(out.soundEnabled);
            return lineError(line, label, "unknown setting (known: Enabled)");
        }
        // SEARCH
        if (upper == "SHOWHIDDEN")
            return needBoolean(out.showHidden);
        // header() admits six sections and five have returned above, so only [Search] gets here. A
        // section added to the known names needs its own branch before this point, or its settings
        // would be judged as [Search] ones.
        return lineError(line, label, "unknown setting (known: ShowHidden)");
    }

    // `section` is held in upper case, so messages take the usual spelling from this table.
    // entry() builds its label before it tests for a missing section, so an empty name must pass
    // through here too.
    std::string sectionLabel() const {
        static const std::map<std::string, std::string> spelled = {
            {"DRIVES", "Drives"},       {"ALIASES", "Aliases"}, {"WINDOWS", "Windows"},
            {"LIBRARIES", "Libraries"}, {"SEARCH", "Search"},   {"SOUND", "Sound"}};
        auto it = spelled.find(section);
        return it == spelled.end() ? section : it->second;
    }
};

}  // namespace

std::string homeDirectory() {
    std::string home = envOrEmpty("HOME");
    if (home.empty() || home.front() != '/') {
        // getpwuid may return null and its record lives in storage the library reuses, hence the
        // checks in this order and the immediate copy. Without an absolute directory there either,
        // "/" keeps the result absolute.
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
            home = pw->pw_dir;
        } else {
            home = "/";
        }
    }
    return normaliseHostPath(home);
}

std::string dataHomeDirectory() {
    // XDG: a relative value is invalid and must be ignored.
    std::string data = envOrEmpty("XDG_DATA_HOME");
    if (data.empty() || data.front() != '/')
        data = homeDirectory() + "/.local/share";
    return normaliseHostPath(data);
}

std::string configHomeDirectory() {
    std::string config = envOrEmpty("XDG_CONFIG_HOME");
    if (config.empty() || config.front() != '/')
        config = homeDirectory() + "/.config";
    return normaliseHostPath(config);
}

std::string stateHomeDirectory() {
    std::string state = envOrEmpty("XDG_STATE_HOME");
    if (state.empty() || state.front() != '/')
        state = homeDirectory() + "/.local/state";
    return normaliseHostPath(state);
}

// The chosen path is returned as given, without normalising. An empty TROVIX_CONFIG counts as
// unset, but a command line value wins even when it is empty.
std::string settingsPath(const std::optional<std::string>& commandLineConfig) {
    if (commandLineConfig)
        return *commandLineConfig;
    if (std::string env = envOrEmpty("TROVIX_CONFIG"); !env.empty())
        return env;
    return configHomeDirectory() + "/trovix/host.ini";
}

// The first bad line ends the parse with its error. After the last line the order matters: drives
// and directories get their defaults first, and only then are the Windows directories checked
// against the drives.
Result<Settings> parseSettings(std::string_view text, const std::string& fileName,
                               const std::string& home, const std::string& dataHome,
                               const std::string& workingDir) {
    SettingsParser p;
    p.fileName = fileName.empty() ? std::string("settings") : fileName;
    p.home = normaliseHostPath(home);
    // A UTF-8 byte order mark would otherwise stand before the first '[', and that header would be
    // read as an entry.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    int line = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string content = trim(text.substr(0, end));
        // A last line without a newline gives npos: substr above has taken all the rest, and the
        // empty view ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Counted before blank and comment lines are skipped, so that the number in an error is
        // the line's place in the file.
        ++line;
        if (content.empty() || content.front() == ';' || content.front() == '#')
            continue;
        Status s = content.front() == '[' ? p.header(line, content) : p.entry(line, content);
        if (!s)
            return s.error();
    }

    Settings& out = p.out;
    // A [Drives] section that maps any letter says which drives there are;
    // the defaults are not mixed in.
    out.drives = DriveMap(p.drives.empty() ? std::map<char, std::string>{{'C', "/"}, {'H', p.home}}
                                           : p.drives);
    const std::string data = normaliseHostPath(dataHome);
    // try_emplace adds a name only when it is absent, so an alias from the file is kept.
    out.aliases.try_emplace("OSTREL", data + "/trovix/tables");
    out.aliases.try_emplace("ARBEIT", normaliseHostPath(workingDir));
    if (out.windowsDir.empty())
        out.windowsDir = data + "/trovix/windows";
    // Built from windowsDir as it now stands, so this must follow its default: Directory=/dos/win
    // alone gives /dos/win/system.
    if (out.windowsSystemDir.empty())
        out.windowsSystemDir = out.windowsDir + "/system";

    // The form speaks of the Windows directories as DOS paths, so they must
    // be reachable through a drive.
    auto onDrive = [&](const std::string& dir, const char* setting, int at) -> Status {
        if (hostToDos(out.drives, dir))
            return {};
        std::string subject = std::string("[Windows] ") + setting + " " + dir;
        if (at == 0)
            subject += " (the default)";
        return p.lineError(at, subject, "is on no drive; map a drive that holds it in [Drives]");
    };
    // Directory goes first because a default system directory lies beneath it; the error then
    // names the setting that caused the trouble.
    if (Status s = onDrive(out.windowsDir, "Directory", p.windowsLine); !s)
        return s.error();
    if (Status s = onDrive(out.windowsSystemDir, "SystemDirectory", p.systemLine); !s) {
        return s.error();
    }
    out.configFile = fileName;
    return out;
}

Result<Settings> loadSettings(const std::string& path, bool mustExist, const std::string& home,
                              const std::string& dataHome, const std::string& workingDir) {
    const FileText file = readRegularFile(path);
    // Parsing empty text sends the defaults through the same drive checks as a real file, and the
    // empty name leaves configFile blank.
    if (file.error == ENOENT && !mustExist)
        return parseSettings("", "", home, dataHome, workingDir);
    // Tested before the general case, where strerror would give only its generic text for EINVAL.
    if (file.error == EINVAL)
        return Error{"Cannot read settings", path, "not a regular file"};
    if (file.error != 0)
        return Error{"Cannot read settings", path, std::strerror(file.error)};
    return parseSettings(file.text, path, home, dataHome, workingDir);
}

}  // namespace trovix
