#pragma once

namespace levrin::web
{
/** Something that adds its own settings to a set of options, as each relay does to the
    browser view's options. */
template <typename OptionsType> class OptionsBuilder
{
public:
    virtual ~OptionsBuilder() = default;

    virtual OptionsType buildOptions (const OptionsType& initialOptions) = 0;
};
} // namespace levrin::web
