// What a test changes in its process or on the machine, put back however
// it ends: environment variables, the working directory, the modes of the
// directories above a fixture.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace trovix::testing {

// Saves environment variables; the test sets or clears them at will, and
// they are put back as they were.
class EnvironmentGuard {
public:
    explicit EnvironmentGuard(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            const char* v = std::getenv(n);
            saved_.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    // Saves `name` and sets it to `value`.
    EnvironmentGuard(const char* name, const std::string& value) : EnvironmentGuard({name}) {
        ::setenv(name, value.c_str(), 1);
        ::tzset();
    }
    // The time zone is read again, as localtime_r does not.
    ~EnvironmentGuard() {
        for (const auto& [n, v] : saved_) {
            if (v)
                ::setenv(n.c_str(), v->c_str(), 1);
            else
                ::unsetenv(n.c_str());
        }
        ::tzset();
    }
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Moves the process into `dir` and back.
class WorkingDirectoryGuard {
public:
    explicit WorkingDirectoryGuard(const std::string& dir)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~WorkingDirectoryGuard() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }
    WorkingDirectoryGuard(const WorkingDirectoryGuard&) = delete;
    WorkingDirectoryGuard& operator=(const WorkingDirectoryGuard&) = delete;

private:
    std::filesystem::path previous_;
};

// Lets every user pass through `path` and the directories above it, so that
// a child that gave up root reaches the fixture, and gives each its old mode
// back: only search rights are added, and only where they were missing.
class ParentsOpened {
public:
    explicit ParentsOpened(const std::string& path) {
        std::filesystem::path p(path);
        for (; !p.empty() && p != p.root_path(); p = p.parent_path()) {
            struct stat st;
            if (::stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                continue;
            const mode_t mode = st.st_mode & 07777;
            if ((mode & S_IXOTH) == 0 && ::chmod(p.c_str(), mode | S_IXOTH) == 0)
                changed_.emplace_back(p.string(), mode);
        }
    }
    ~ParentsOpened() {
        for (const auto& [dir, mode] : changed_)
            ::chmod(dir.c_str(), mode);
    }
    ParentsOpened(const ParentsOpened&) = delete;
    ParentsOpened& operator=(const ParentsOpened&) = delete;

private:
    std::vector<std::pair<std::string, mode_t>> changed_;
};

}  // namespace trovix::testing
