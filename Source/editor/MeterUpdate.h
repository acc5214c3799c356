#pragma once

#include "learn/LearnSnapshot.h"

#include <string>

class LevrinAudioProcessor;

/** The record pushed into the page about 30 times a second: the fourteen
    published levels, then the Learn fields, as the page's updateMeters()
    takes them. */
struct MeterUpdate
{
    float inputPeakL = 0, inputPeakR = 0, inputRmsL = 0, inputRmsR = 0;
    float outputPeakL = 0, outputPeakR = 0, outputRmsL = 0, outputRmsR = 0;
    float vuLevelL = 0, vuLevelR = 0, vuLevelOutL = 0, vuLevelOutR = 0;
    float momentaryLufsIn = -100, momentaryLufsOut = -100;
    LearnSnapshot learn;

    /** One consistent copy of the Learn record, then each level on its own. */
    static MeterUpdate read (const LevrinAudioProcessor&);

    /** The one line of script that hands this record to the page, guarded so
        that it does nothing before the page has defined updateMeters.

        Numbers are written as "%f" writes them in the "C" locale, whatever the
        process's locale. A non-finite value has no script form: it is written
        as "no value" (-100 for levels in dB, 0 for amplitudes and times), so
        one bad value cannot make the whole record unreadable. */
    std::string toScript() const;
};
