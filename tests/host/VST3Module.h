#pragma once

#include <pluginterfaces/base/ipluginbase.h>

#include <string>

/** A VST3 module loaded from its bundle as a Linux host loads it: dlopen of the
    shared object, `ModuleEntry`, then the factory; `ModuleExit` and dlclose on destruction.
*/
class VST3Module
{
public:
    /** Throws std::runtime_error when the module or one of its exports is missing. */
    explicit VST3Module (const std::string& bundlePath);
    ~VST3Module();

    VST3Module (const VST3Module&) = delete;
    VST3Module& operator= (const VST3Module&) = delete;

    /** A new reference to the module's factory, released by the caller. */
    Steinberg::IPluginFactory* createFactory() const;

private:
    void* findExport (const char* name) const;

    void* handle = nullptr;
};
