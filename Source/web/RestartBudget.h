#pragma once

#include <deque>

namespace levrin::web
{
/** How often a browser view may start a new helper by itself after one ended: at most
    kMaxRestarts within any kWindowMs, so a helper that keeps dying is not restarted in a
    tight loop. */
class RestartBudget
{
public:
    static constexpr int kMaxRestarts = 3;
    static constexpr double kWindowMs = 60000.0;

    /** True, and counted, when one more restart fits in the window that ends now. */
    bool tryTake (double nowMs)
    {
        while (! restarts.empty() && nowMs - restarts.front() >= kWindowMs)
            restarts.pop_front();

        if (static_cast<int> (restarts.size()) >= kMaxRestarts)
            return false;

        restarts.push_back (nowMs);
        return true;
    }

private:
    std::deque<double> restarts;
};
} // namespace levrin::web
