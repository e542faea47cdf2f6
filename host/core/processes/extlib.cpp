// External libraries loaded at run time, by absolute path only.
#include "host/core/processes/extlib.h"

#include <dlfcn.h>

#include "host/core/base/translate.h"

namespace trovix {

Result<std::shared_ptr<ExternalLibrary>> ExternalLibrary::load(const std::string& absolutePath) {
    if (absolutePath.empty() || absolutePath.front() != '/') {
        return Error{N_("Cannot load library"), absolutePath,
                     _("the path is not absolute; libraries are never searched for")};
    }
    dlerror();
    // NODELETE: a library may keep work running after its call returns (a
    // sound plays on); unmapping it under that work would crash at exit.
    void* handle = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char* why = dlerror();
        std::string reason = why ? why : _("the library cannot be loaded");
        // dlerror names the file first; the Error names it already.
        if (reason.starts_with(absolutePath + ": "))
            reason.erase(0, absolutePath.size() + 2);
        return Error{N_("Cannot load library"), absolutePath, reason};
    }
    return std::shared_ptr<ExternalLibrary>(new ExternalLibrary(handle));
}

ExternalLibrary::~ExternalLibrary() {
    if (handle_)
        dlclose(handle_);
}

ExternalLibrary::CStringFunction ExternalLibrary::cstringFunction(const std::string& symbol) const {
    dlerror();
    void* address = dlsym(handle_, symbol.c_str());
    if (dlerror() != nullptr)
        return nullptr;
    return reinterpret_cast<CStringFunction>(address);
}

}  // namespace trovix
