#pragma once

namespace levrin::web::test
{
/** Maps or unmaps a native window on an X connection of its own, which the framework does not
    see. Any thread. */
void setWindowMapped (void* windowHandle, bool mapped);
} // namespace levrin::web::test
