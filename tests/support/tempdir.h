// A temporary directory tree for a test, removed at the end.
#pragma once

#include <string>

namespace trovix::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // `relative` under the root; parents are created as needed.
    std::string mkdir(const std::string& relative) const;
    std::string write(const std::string& relative, const std::string& content = "") const;
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

std::string readFile(const std::string& path);

}  // namespace trovix::testing
