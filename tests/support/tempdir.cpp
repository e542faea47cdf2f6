// A temporary directory tree for a test, removed at the end.
#include "tests/support/tempdir.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace trovix::testing {

// Gives a test its own uniquely named directory, under TMPDIR when that is set and not empty and
// under /tmp otherwise, with helpers to fill it and read files back. The destructor deletes the
// tree, so the paths returned by mkdir and write are useful only while the TempDir lives.
TempDir::TempDir() {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/trovix-test-XXXXXX";
    if (!mkdtemp(tmpl.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Restore permissions a test may have taken away, so removal succeeds.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            // This happens before the iterator advances, so it can then descend into the
            // directory. Links are passed over because chmod would follow them to their target.
            chmod(it->path().c_str(), 0700);
        }
    }
    chmod(path_.c_str(), 0700);
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::mkdir(const std::string& relative) const {
    std::string p = path_ + "/" + relative;
    std::filesystem::create_directories(p);
    return p;
}

std::string TempDir::write(const std::string& relative, const std::string& content) const {
    std::string p = path_ + "/" + relative;
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    // The temporary stream closes at the end of the statement, so the content is written out
    // before the path is returned.
    std::ofstream(p, std::ios::binary) << content;
    return p;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Text after the last terminator is dropped and empty pieces are kept: with ';', "a;;b" gives "a"
// and "".
std::vector<std::string> splitTerminated(const std::string& text, char terminator) {
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    for (auto end = text.find(terminator); end != std::string::npos;
         end = text.find(terminator, start)) {
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

}  // namespace trovix::testing
