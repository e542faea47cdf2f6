// A temporary directory tree for a test, removed at the end.
#pragma once

#include <string>
#include <vector>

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
// The pieces of `text` that `terminator` ends ("a\nb\n" by '\n': "a", "b"); a
// tail without one is left out, as a record still being written.
std::vector<std::string> splitTerminated(const std::string& text, char terminator);

}  // namespace trovix::testing
