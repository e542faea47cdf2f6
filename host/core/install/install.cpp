// What the host sets up on the machine at start: created when missing,
// never overwritten.
#include "host/core/install/install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <numbers>

#include "host/core/base/syscalls.h"
#include "host/core/paths/host_names.h"
#include "host/core/tables/tcursor.h"
#include "host/core/text/text.h"

namespace trovix {

namespace {

Error cannotCreate(const std::string& path, int err) {
    return Error{"Cannot create", path, std::strerror(err)};
}

// True when `dir` holds `name` in any case and of any kind, a dangling link
// too: the DOS view reaches a file of either case, so either counts as there.
bool presentIgnoringCase(const std::string& dir, const std::string& name) {
    return findIgnoringCase(dir, name).has_value();
}

// Writes the whole file under a temporary name and links it into place, so
// that the file appears complete or not at all, and an existing one (made
// meanwhile by another process, say) is never replaced.
Status createFile(const std::string& path, const std::string& bytes, mode_t mode) {
    const std::string dir = std::filesystem::path(path).parent_path();
    std::string temp = dir + "/.trovix-install-XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return cannotCreate(path, errno);
    int err = 0;
    if (!writeAll(fd, bytes.data(), bytes.size()) || fchmod(fd, mode) != 0 || fsync(fd) != 0)
        err = errno ? errno : EIO;
    ::close(fd);
    if (err == 0 && link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) {
        // Some file systems have no hard links; an exclusive create still
        // never overwrites.
        const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (out >= 0) {
            if (!writeAll(out, bytes.data(), bytes.size()) || fchmod(out, mode) != 0)
                err = errno ? errno : EIO;
            ::close(out);
        } else if (errno != EEXIST) {
            err = errno;
        }
    }
    ::unlink(temp.c_str());
    if (err != 0)
        return cannotCreate(path, err);
    return {};
}

void createDirectory(const std::string& dir, std::vector<Error>& failures, bool& ok) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    ok = !ec && std::filesystem::is_directory(dir, ec);
    if (!ok)
        failures.push_back(cannotCreate(dir, ec ? ec.value() : ENOTDIR));
}

// Takes a maker rather than the bytes: the files are nearly always there
// already, and the chime is not free to compute at every start.
void createFileIfMissing(const std::string& dir, const std::string& name, std::string (*make)(),
                         mode_t mode, std::vector<Error>& failures) {
    if (presentIgnoringCase(dir, name))
        return;
    if (Status s = createFile(dir + "/" + name, make(), mode); !s)
        failures.push_back(s.error());
}

void createTableIfMissing(const std::string& dir, const std::string& name, const std::string& field,
                          std::vector<Error>& failures) {
    if (presentIgnoringCase(dir, name))
        return;
    if (Status s = createTable(dir + "/" + name, {field}); !s)
        failures.push_back(s.error());
}

std::string defaultWinIni() {
    static const char* const types[] = {
        "txt",  "text", "log", "md",   "ini",  "csv", "c",   "h",    "cpp", "py",   "sh",   "doc",
        "docx", "odt",  "rtf", "xls",  "xlsx", "ods", "ppt", "pptx", "odp", "pdf",  "ps",   "htm",
        "html", "xml",  "png", "jpg",  "jpeg", "gif", "bmp", "svg",  "tif", "tiff", "webp", "ico",
        "wav",  "mp3",  "ogg", "flac", "mp4",  "avi", "mkv", "webm", "zip", "tar",  "gz"};
    std::string ini =
        "; Windows settings for Trovix. [Extensions] names the program that opens a\n"
        "; file by its extension: the text before ^ is the command, the file follows.\n"
        "[Extensions]\n";
    for (const char* t : types)
        ini += std::string(t) + "=xdg-open ^." + t + "\n";
    // SQLite files by their other names open in the table view, as a .DB
    // does: "trovix" is this program itself.
    for (const char* t : {"sqlite", "sqlite3", "db3"})
        ini += std::string(t) + "=trovix --table ^." + t + "\n";
    return ini;
}

std::string viewerScript() {
    return "#!/bin/sh\nexec xdg-open \"$1\"\n";
}

void putLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string generatedChime() {
    // Two soft bell tones, E5 then A5 a tenth of a second later: "ta-taa".
    constexpr std::uint32_t rate = 22050;
    constexpr std::uint32_t samples = rate * 3 / 10;
    constexpr double pi = std::numbers::pi;
    struct Tone {
        double start, frequency, decay;
    };
    constexpr Tone tones[] = {{0.0, 659.26, 0.06}, {0.1, 880.0, 0.12}};

    std::string pcm;
    pcm.reserve(samples * 2);
    for (std::uint32_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / rate;
        double x = 0;
        for (const Tone& tone : tones) {
            const double u = t - tone.start;
            if (u < 0)
                continue;
            const double attack = std::min(1.0, u / 0.005);
            const double envelope = attack * std::exp(-u / tone.decay);
            x += 0.3 * envelope *
                 (std::sin(2 * pi * tone.frequency * u) +
                  0.2 * std::sin(4 * pi * tone.frequency * u));
        }
        // A short fade to silence, so the sound ends without a click.
        const double remaining = static_cast<double>(samples - i) / rate;
        x *= std::min(1.0, remaining / 0.02);
        x = std::clamp(x, -1.0, 1.0);
        const auto sample = static_cast<std::int16_t>(std::lround(x * 32767));
        putLittleEndian(pcm, static_cast<std::uint16_t>(sample), 2);
    }

    std::string wav;
    wav += "RIFF";
    putLittleEndian(wav, 36 + static_cast<std::uint32_t>(pcm.size()), 4);
    wav += "WAVEfmt ";
    putLittleEndian(wav, 16, 4);        // size of the format chunk
    putLittleEndian(wav, 1, 2);         // PCM
    putLittleEndian(wav, 1, 2);         // mono
    putLittleEndian(wav, rate, 4);      // samples per second
    putLittleEndian(wav, rate * 2, 4);  // bytes per second
    putLittleEndian(wav, 2, 2);         // bytes per sample frame
    putLittleEndian(wav, 16, 2);        // bits per sample
    wav += "data";
    putLittleEndian(wav, static_cast<std::uint32_t>(pcm.size()), 4);
    return wav + pcm;
}

std::vector<Error> installMissing(const Settings& settings) {
    std::vector<Error> failures;
    bool ok = false;
    if (auto ostrel = settings.aliases.find("OSTREL"); ostrel != settings.aliases.end()) {
        createDirectory(ostrel->second, failures, ok);
        if (ok) {
            createTableIfMissing(ostrel->second, "DIRS.DB", "directory", failures);
            createTableIfMissing(ostrel->second, "files.db", "Files", failures);
        }
    }
    if (!settings.windowsDir.empty()) {
        createDirectory(settings.windowsDir, failures, ok);
        if (ok) {
            createFileIfMissing(settings.windowsDir, "win.ini", defaultWinIni, 0644, failures);
            createFileIfMissing(settings.windowsDir, "tataa.wav", generatedChime, 0644, failures);
            createFileIfMissing(settings.windowsDir, "trovix.exe", viewerScript, 0755, failures);
        }
    }
    if (!settings.windowsSystemDir.empty())
        createDirectory(settings.windowsSystemDir, failures, ok);
    return failures;
}

}  // namespace trovix
