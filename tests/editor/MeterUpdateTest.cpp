// The meter push's script text: the exact form "%f" gives in the "C" locale,
// whatever the process's locale, and a readable record despite bad values.

#include "editor/MeterUpdate.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <juce_core/juce_core.h>

namespace
{
// The expected script: 19 "%f" fields and two "%d" fields, with the irregular spacing after commas
// as part of the exact text.
const char* kFormat =
    "if (typeof updateMeters === 'function') { updateMeters({inputPeakL:%f, inputPeakR:%f, inputRmsL:%f, "
    "inputRmsR:%f,outputPeakL:%f, outputPeakR:%f, outputRmsL:%f, outputRmsR:%f,vuLevelL:%f, vuLevelR:%f, "
    "vuLevelOutL:%f, vuLevelOutR:%f,momentaryLufsIn:%f, momentaryLufsOut:%f,momentaryLUFS:%f, "
    "shortTermLUFS:%f, "
    "integratedLUFS:%f, samplePeakDBFS:%f,learnState:%d, learnElapsedSeconds:%f, learnConfidence:%d}); }";

/** The reference: the C library's own "%f" in the "C" locale. */
std::string printfReference (const MeterUpdate& u)
{
    // Even 19 fields of -1.7e38 in positional form, about 47 characters each, plus the fixed text
    // stay far below 4096 bytes.
    char text[4096];
    const auto& l = u.learn;
    // Floats are widened to double explicitly for the variadic call; the argument order must
    // follow kFormat field by field.
    std::snprintf (text, sizeof (text), kFormat, (double) u.inputPeakL, (double) u.inputPeakR,
                   (double) u.inputRmsL, (double) u.inputRmsR, (double) u.outputPeakL, (double) u.outputPeakR,
                   (double) u.outputRmsL, (double) u.outputRmsR, (double) u.vuLevelL, (double) u.vuLevelR,
                   (double) u.vuLevelOutL, (double) u.vuLevelOutR, (double) u.momentaryLufsIn,
                   (double) u.momentaryLufsOut, (double) l.momentaryLUFS, (double) l.shortTermLUFS,
                   (double) l.integratedLUFS, (double) l.samplePeakDBFS, l.learnState,
                   (double) l.learnElapsedSeconds, l.learnConfidence);
    return text;
}

MeterUpdate recordWithEveryFieldAt (float value)
{
    MeterUpdate u;
    // Every float field takes the value; the two integer fields, learnState and learnConfidence,
    // keep their defaults.
    for (auto* f : { &u.inputPeakL, &u.inputPeakR, &u.inputRmsL, &u.inputRmsR, &u.outputPeakL, &u.outputPeakR,
                     &u.outputRmsL, &u.outputRmsR, &u.vuLevelL, &u.vuLevelR, &u.vuLevelOutL, &u.vuLevelOutR,
                     &u.momentaryLufsIn, &u.momentaryLufsOut, &u.learn.momentaryLUFS, &u.learn.shortTermLUFS,
                     &u.learn.integratedLUFS, &u.learn.samplePeakDBFS, &u.learn.learnElapsedSeconds })
        *f = value;
    return u;
}

/** Switches the process to a decimal-comma locale, building it if the system has none. */
bool useDecimalCommaLocale()
{
    // setlocale gives null when the locale is not installed.
    if (std::setlocale (LC_ALL, "de_DE.UTF-8") != nullptr)
        return true;

    const auto dir =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("levrin-locales");
    dir.createDirectory();
    // Builds the locale into a temporary directory with its errors silenced; whether it worked is
    // judged only by the second setlocale.
    const auto command = "localedef -i de_DE -f UTF-8 " +
                         dir.getChildFile ("de_DE.UTF-8").getFullPathName().quoted() + " 2>/dev/null";
    std::system (command.toRawUTF8());
    // LOCPATH makes the C library look for locales in that directory.
    setenv ("LOCPATH", dir.getFullPathName().toRawUTF8(), 1);
    return std::setlocale (LC_ALL, "de_DE.UTF-8") != nullptr;
}
} // namespace

TEST (MeterUpdate, FreshProcessorRecord)
{
    const MeterUpdate fresh;
    // A default-constructed record stands for a fresh processor's first push.
    const auto script = fresh.toScript();

    EXPECT_EQ (script, printfReference (fresh));
    EXPECT_NE (script.find ("{inputPeakL:0.000000, inputPeakR:0.000000,"), std::string::npos);
    // Fresh loudness fields read -100 while peaks read 0.
    EXPECT_NE (script.find (",momentaryLufsIn:-100.000000, momentaryLufsOut:-100.000000,"),
               std::string::npos);
    EXPECT_NE (script.find (",learnState:0, learnElapsedSeconds:0.000000, learnConfidence:0}); }"),
               std::string::npos);
    // The script ends with the closing brace of the if block.
    EXPECT_EQ (script.back(), '}');
}

TEST (MeterUpdate, NumbersMatchPrintfInTheCLocale)
{
    struct Case
    {
        const char* what;
        float value;
    };

    // 4.9e-7 prints as 0.000000 and 5.1e-7 rounds up to 0.000001; -0.0f keeps its sign as
    // -0.000000; the huge values must be written positionally, not with an exponent.
    for (const auto& c :
         { Case{ "negative zero keeps its sign", -0.0f }, Case{ "below half a millionth", 4.9e-7f },
           Case{ "rounds up", 5.1e-7f }, Case{ "full scale", 1.0f }, Case{ "loudness", -18.53f },
           Case{ "huge, positional", 3.0e38f }, Case{ "huge negative", -1.7e38f } })
    {
        auto u = recordWithEveryFieldAt (c.value);
        // Non-default integers, so the two "%d" fields are checked as well.
        u.learn.learnState = 2;
        u.learn.learnConfidence = 3;
        EXPECT_EQ (u.toScript(), printfReference (u)) << c.what;
        EXPECT_EQ (u.toScript().find ("e+"), std::string::npos) << c.what << ": no exponent";
    }
}

TEST (MeterUpdate, NonFiniteValuesAreWrittenAsNoValue)
{
    // Each non-finite value becomes the field's no-value: 0 for peaks and elapsed seconds, -100
    // for loudness and dBFS fields.
    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity() })
    {
        const auto script = recordWithEveryFieldAt (bad).toScript();
        EXPECT_EQ (script.find ("nan"), std::string::npos);
        EXPECT_EQ (script.find ("inf"), std::string::npos);
        EXPECT_NE (script.find ("inputPeakL:0.000000,"), std::string::npos);
        EXPECT_NE (script.find ("momentaryLufsOut:-100.000000,"), std::string::npos);
        EXPECT_NE (script.find ("samplePeakDBFS:-100.000000,"), std::string::npos);
        EXPECT_NE (script.find ("learnElapsedSeconds:0.000000,"), std::string::npos);
    }
}

TEST (MeterUpdate, DecimalCommaLocaleDoesNotLeakIntoTheScript)
{
    auto u = recordWithEveryFieldAt (-18.5f);
    // Taken in the locale the process started in, before the switch.
    const auto inC = u.toScript();

    if (! useDecimalCommaLocale())
        GTEST_SKIP() << "no de_DE.UTF-8 locale could be made here";

    char probe[32];
    std::snprintf (probe, sizeof (probe), "%f", -18.5);
    // Proves the switch took effect, so the comparison below actually tests locale independence.
    EXPECT_STREQ (probe, "-18,500000") << "the locale really writes a decimal comma";

    EXPECT_EQ (u.toScript(), inC);
    EXPECT_NE (inC.find ("inputPeakL:-18.500000,"), std::string::npos);
    // Restores the "C" locale so later tests in the process are unaffected.
    std::setlocale (LC_ALL, "C");
}
