#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>

/** The console report, followed by a table of ratios between the median
    times per stereo frame of the benchmarks of one run.

    Each benchmark stores its time per frame as the counter "frame_time"; a
    ratio compares two families (by function name) at the same block size.
*/
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    struct Ratio
    {
        std::string numerator, denominator;
    };

    explicit RatioReporter (std::vector<Ratio> ratiosToReport)
        : ratios (std::move (ratiosToReport))
    {
    }

    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medianNsPerFrame[{ run.run_name.function_name, run.run_name.args }] =
                    run.counters.at ("frame_time") * 1.0e9;
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto& out = GetOutputStream();
        out << "\nMedian ns per stereo frame, and ratios:\n";

        for (const auto& [key, nsPerFrame] : medianNsPerFrame)
            out << "  " << key.first << " / " << key.second << " frames: " << nsPerFrame << " ns\n";

        for (const auto& ratio : ratios)
            for (const auto& [key, nsPerFrame] : medianNsPerFrame)
                if (key.first == ratio.numerator)
                {
                    const auto reference = medianNsPerFrame.find ({ ratio.denominator, key.second });

                    if (reference != medianNsPerFrame.end())
                        out << "  " << ratio.numerator << " / " << ratio.denominator << " at " << key.second
                            << " frames: " << nsPerFrame / reference->second << "\n";
                }
    }

private:
    std::vector<Ratio> ratios;
    std::map<std::pair<std::string, std::string>, double> medianNsPerFrame;
};
