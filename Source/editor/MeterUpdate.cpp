/*
 * Gathers the processor's published levels and Learn record into one MeterUpdate and writes it as
 * one script call for the page. read copies the Learn record as a whole, then loads each level
 * atomic on its own, so the levels may come from different blocks. toScript chains the
 * ScriptWriter helpers, which append fixed text and numbers to one string in the order the page's
 * object literal expects.
 */
#include "MeterUpdate.h"

#include "PluginProcessor.h"

#include <charconv>
#include <cmath>

namespace
{
enum class Unit
{
    amplitude,
    decibels,
    seconds
};

// Each call appends to script and returns the writer, so the pieces chain in order.
class ScriptWriter
{
public:
    ScriptWriter& text (const char* literal)
    {
        script += literal;
        return *this;
    }

    ScriptWriter& number (float value, Unit unit)
    {
        // A non-finite value becomes its unit's no-value: NaN in decibels writes -100.000000, and
        // NaN as an amplitude or time writes 0.000000.
        const auto noValue = unit == Unit::decibels ? -100.0 : 0.0;
        const auto v = std::isfinite (value) ? (double) value : noValue;
        // Fixed notation with six decimals, as "%f" gives, and unaffected by locale: 0.5 writes
        // 0.500000. The largest finite double runs to about 317 characters in this form, so 400
        // always suffices.
        char digits[400];
        const auto result = std::to_chars (digits, digits + sizeof (digits), v, std::chars_format::fixed, 6);
        script.append (digits, result.ptr);
        return *this;
    }

    ScriptWriter& integer (int32_t value)
    {
        // Sixteen characters hold any int32_t; the longest, with its sign, is eleven.
        char digits[16];
        const auto result = std::to_chars (digits, digits + sizeof (digits), value);
        script.append (digits, result.ptr);
        return *this;
    }

    std::string script;
};
} // namespace

MeterUpdate MeterUpdate::read (const LevrinAudioProcessor& p)
{
    MeterUpdate u;
    u.learn = p.readLearnSnapshot();

    // Relaxed loads impose no order between the levels or against the Learn copy.
    auto load = [] (const std::atomic<float>& level) { return level.load (std::memory_order_relaxed); };
    u.inputPeakL = load (p.inputPeakL);
    u.inputPeakR = load (p.inputPeakR);
    u.inputRmsL = load (p.inputRmsL);
    u.inputRmsR = load (p.inputRmsR);
    u.outputPeakL = load (p.outputPeakL);
    u.outputPeakR = load (p.outputPeakR);
    u.outputRmsL = load (p.outputRmsL);
    u.outputRmsR = load (p.outputRmsR);
    u.vuLevelL = load (p.vuLevelL);
    u.vuLevelR = load (p.vuLevelR);
    u.vuLevelOutL = load (p.vuLevelOutL);
    u.vuLevelOutR = load (p.vuLevelOutR);
    u.momentaryLufsIn = load (p.momentaryLufsIn);
    u.momentaryLufsOut = load (p.momentaryLufsOut);
    return u;
}

std::string MeterUpdate::toScript() const
{
    const auto a = Unit::amplitude, dB = Unit::decibels;
    ScriptWriter w;
    w.script.reserve (640);

    w.text ("if (typeof updateMeters === 'function') { updateMeters({inputPeakL:").number (inputPeakL, a);
    w.text (", inputPeakR:").number (inputPeakR, a);
    w.text (", inputRmsL:").number (inputRmsL, a);
    w.text (", inputRmsR:").number (inputRmsR, a);
    w.text (",outputPeakL:").number (outputPeakL, a);
    w.text (", outputPeakR:").number (outputPeakR, a);
    w.text (", outputRmsL:").number (outputRmsL, a);
    w.text (", outputRmsR:").number (outputRmsR, a);
    w.text (",vuLevelL:").number (vuLevelL, a);
    w.text (", vuLevelR:").number (vuLevelR, a);
    w.text (", vuLevelOutL:").number (vuLevelOutL, a);
    w.text (", vuLevelOutR:").number (vuLevelOutR, a);
    w.text (",momentaryLufsIn:").number (momentaryLufsIn, dB);
    w.text (", momentaryLufsOut:").number (momentaryLufsOut, dB);
    w.text (",momentaryLUFS:").number (learn.momentaryLUFS, dB);
    w.text (", shortTermLUFS:").number (learn.shortTermLUFS, dB);
    w.text (", integratedLUFS:").number (learn.integratedLUFS, dB);
    w.text (", samplePeakDBFS:").number (learn.samplePeakDBFS, dB);
    // State and confidence go out as integers, unlike the other Learn fields. Elapsed time uses
    // the seconds unit, so a non-finite value writes 0, not -100.
    w.text (",learnState:").integer (learn.learnState);
    w.text (", learnElapsedSeconds:").number (learn.learnElapsedSeconds, Unit::seconds);
    w.text (", learnConfidence:").integer (learn.learnConfidence);
    w.text ("}); }");
    return w.script;
}
