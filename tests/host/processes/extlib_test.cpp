// External libraries: loaded by absolute path only, functions found by name.
#include "host/core/processes/extlib.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "tests/support/tempdir.h"

namespace trovix {
namespace {

TEST(ExternalLibrary, CallsAFunctionOfALibraryLoadedByAbsolutePath) {
    testing::TempDir dir;
    const std::string log = dir / "calls.log";
    // The test library's record of its calls goes to the file this names, so it is set before the
    // library is loaded and called.
    setenv("TROVIX_TEST_LIB_LOG", log.c_str(), 1);

    auto lib = ExternalLibrary::load(TROVIX_TEST_LIB);
    ASSERT_TRUE(lib.ok()) << lib.error().message();
    ExternalLibrary::CStringFunction playwav = (*lib)->cstringFunction("playwav");
    ASSERT_NE(playwav, nullptr);
    playwav("C:\\WINDOWS\\tataa.wav");
    playwav("second");
    unsetenv("TROVIX_TEST_LIB_LOG");
    // One line for each call, in the order of the calls, with the backslashes unchanged.
    EXPECT_EQ(testing::readFile(log), "C:\\WINDOWS\\tataa.wav\nsecond\n");
    EXPECT_EQ((*lib)->cstringFunction("no_such_function"), nullptr);
}

TEST(ExternalLibrary, RefusesARelativePathEvenWhereItWouldBeFound) {
    const std::filesystem::path full(TROVIX_TEST_LIB);
    const auto cwd = std::filesystem::current_path();
    // In the library's own directory the bare name and the one with ./ both lead to a real file,
    // so a refusal can only come from the path not being absolute.
    std::filesystem::current_path(full.parent_path());
    for (const std::string& relative :
         {full.filename().string(), "./" + full.filename().string(), std::string()}) {
        auto lib = ExternalLibrary::load(relative);
        ASSERT_FALSE(lib.ok()) << relative;
        EXPECT_EQ(lib.error().subject, relative);
        EXPECT_NE(lib.error().reason.find("not absolute"), std::string::npos);
    }
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    std::filesystem::current_path(cwd);
}

TEST(ExternalLibrary, ReportsAFileThatIsNoLibrary) {
    testing::TempDir dir;
    // One path with nothing there and one file with the wrong content. Only the start of the
    // message is fixed; the reason just has to be present.
    for (const std::string& path : {dir / "missing.so", dir.write("fake.so", "not a library")}) {
        auto lib = ExternalLibrary::load(path);
        ASSERT_FALSE(lib.ok()) << path;
        EXPECT_EQ(lib.error().subject, path);
        EXPECT_FALSE(lib.error().reason.empty());
        EXPECT_TRUE(lib.error().message().starts_with("Cannot load library " + path + ": "));
    }
}

}  // namespace
}  // namespace trovix
