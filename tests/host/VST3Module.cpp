/*
 * Opens a VST3 bundle's shared object with dlopen, calls its ModuleEntry with the handle, and
 * looks up GetPluginFactory on request. The destructor calls ModuleExit when the module exports
 * it, then closes the handle. When ModuleEntry is missing or returns false, the handle is closed
 * before the constructor throws, so no handle outlives a failed construction.
 */
#include "VST3Module.h"

#include <dlfcn.h>
#include <stdexcept>

namespace
{
// The module's shared object inside a bundle, for 64-bit Intel Linux.
constexpr const char* kBinaryFolder = "/Contents/x86_64-linux/";

// For "/plugins/Foo.vst3" the name is "Foo" and the result is
// "/plugins/Foo.vst3/Contents/x86_64-linux/Foo.so". A path with no slash gives npos + 1, which is
// 0, so the name starts at the beginning.
std::string binaryPath (const std::string& bundlePath)
{
    const auto nameStart = bundlePath.find_last_of ('/') + 1;
    const auto name = bundlePath.substr (nameStart, bundlePath.rfind (".vst3") - nameStart);
    return bundlePath + kBinaryFolder + name + ".so";
}

using ModuleEntryProc = bool (*) (void*);
using ModuleExitProc = bool (*)();
} // namespace

VST3Module::VST3Module (const std::string& bundlePath)
    : handle (dlopen (binaryPath (bundlePath).c_str(), RTLD_NOW | RTLD_LOCAL))
{
    if (handle == nullptr)
        throw std::runtime_error (std::string ("dlopen failed: ") + dlerror());

    const auto moduleEntry = reinterpret_cast<ModuleEntryProc> (dlsym (handle, "ModuleEntry"));

    if (moduleEntry == nullptr || ! moduleEntry (handle))
    {
        dlclose (handle);
        throw std::runtime_error ("the module has no ModuleEntry or refused to load");
    }
}

VST3Module::~VST3Module()
{
    if (const auto moduleExit = reinterpret_cast<ModuleExitProc> (dlsym (handle, "ModuleExit")))
        moduleExit();

    dlclose (handle);
}

Steinberg::IPluginFactory* VST3Module::createFactory() const
{
    return reinterpret_cast<GetFactoryProc> (findExport ("GetPluginFactory"))();
}

void* VST3Module::findExport (const char* name) const
{
    if (auto* address = dlsym (handle, name))
        return address;

    throw std::runtime_error (std::string ("the module does not export ") + name);
}
