#pragma once

namespace levrin::web::test
{
/** How many requests the browser view layer's X connections have sent so far: the framework's,
    and the one its window map watcher keeps (started if it was not). Message thread. */
unsigned long xRequestsSentByTheLayer();
} // namespace levrin::web::test
