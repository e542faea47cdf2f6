// External libraries loaded at run time, by absolute path only.
#pragma once

#include <memory>
#include <string>

#include "host/core/base/result.h"

namespace trovix {

class ExternalLibrary {
public:
    // Refuses a relative path: a library is never looked for in the working
    // directory or on the library search path.
    static Result<std::shared_ptr<ExternalLibrary>> load(const std::string& absolutePath);
    ~ExternalLibrary();

    // A function taking one C string and returning nothing; null when the
    // library has no such symbol.
    using CStringFunction = void (*)(const char*);
    CStringFunction cstringFunction(const std::string& symbol) const;

    ExternalLibrary(const ExternalLibrary&) = delete;
    ExternalLibrary& operator=(const ExternalLibrary&) = delete;

private:
    explicit ExternalLibrary(void* handle) : handle_(handle) {}
    void* handle_;
};

}  // namespace trovix
