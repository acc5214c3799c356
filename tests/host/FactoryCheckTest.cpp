// The module's VST3 factory read with the SDK's interface headers alone, as any host
// reads it: no framework code between the test and the module.

#include "VST3Module.h"

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using namespace Steinberg;

namespace
{
// Compared with the whole flags word of PFactoryInfo, so a factory that sets any further flag
// fails the test.
constexpr int32 kExpectedFactoryFlags = 16;
constexpr int32 kExpectedClassCount = 2;
// The element count of PClassInfoW's wide name, so the check runs through its padding to the end.
constexpr int kWideNameElements = 64;

// Bytes 8-15 of every class ID: the manufacturer code "Crvn", then the plug-in code "Lvrn".
constexpr const char* kClassIdEnd = "4372766E4C76726E";

// One entry per class index, in the order the factory must list them: the category, then the first
// 8 bytes of the class ID as hexadecimal text.
struct ExpectedClass
{
    const char* category;
    const char* classIdStart;
};

const ExpectedClass kExpectedClasses[] = {
    { "Audio Module Class", "ABCDEF019182FAEB" },
    { "Component Controller Class", "ABCDEF011234ABCD" },
};

/** The SDK's text form of an identifier: its four 32-bit words in upper-case hexadecimal.
    On Linux the SDK stores each word most significant byte first, so the text follows the bytes. */
std::string classIdText (const TUID id)
{
    std::string text;
    char digits[3];

    // Each of the 16 bytes becomes two digits, so the result has 32 characters: the first 16 are
    // bytes 0-7 and the last 16 are bytes 8-15.
    for (int i = 0; i < 16; ++i)
    {
        // TUID's elements are char, so they go through uint8 first. That keeps a byte such as 0xAB
        // at 171 instead of sign-extending it. Three chars hold the two digits plus the
        // terminator.
        std::snprintf (digits, sizeof (digits), "%02X", (unsigned) (uint8) id[i]);
        text += digits;
    }

    return text;
}

// Takes exactly that many code units, embedded zeros included, so a comparison sees the terminator
// and any padding instead of stopping at the first zero.
std::u16string wideText (const char16* text, size_t elements)
{
    return std::u16string (reinterpret_cast<const char16_t*> (text), elements);
}

// Deleter for SDK interfaces, which are reference counted, so ownership ends with release()
// instead of delete; unique_ptr never calls it on null.
template <typename Interface> struct Released
{
    void operator() (Interface* object) const { object->release(); }
};

template <typename Interface> using Owned = std::unique_ptr<Interface, Released<Interface>>;

// Null when the object does not provide the interface; on success the reference that
// queryInterface added is handed to the Owned pointer.
template <typename Interface> Owned<Interface> queryInterface (FUnknown& object, const TUID iid)
{
    void* result = nullptr;
    return Owned<Interface> (
        object.queryInterface (iid, &result) == kResultOk ? static_cast<Interface*> (result) : nullptr);
}
} // namespace

class FactoryCheckTest : public testing::Test
{
protected:
    // Uses EXPECT rather than ASSERT because gtest's fatal assertions need a void function. On
    // failure the zero-initialised record is returned, and the later checks fail on it.
    PClassInfo2 classInfo2 (int32 index)
    {
        PClassInfo2 info{};
        EXPECT_EQ (factory2->getClassInfo2 (index, &info), kResultOk);
        return info;
    }

    // Members are destroyed in reverse order, so factory3, factory2 and factory are released
    // before module is destroyed.
    VST3Module module{ LEVRIN_BUILT_BUNDLE };
    Owned<IPluginFactory> factory{ module.createFactory() };
    Owned<IPluginFactory2> factory2{ queryInterface<IPluginFactory2> (*factory, IPluginFactory2_iid) };
    Owned<IPluginFactory3> factory3{ queryInterface<IPluginFactory3> (*factory, IPluginFactory3_iid) };
};

TEST_F (FactoryCheckTest, FactoryInfoNamesTheVendorAndUnicodeFlagOnly)
{
    PFactoryInfo info{};
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Corvane Audio");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, kExpectedFactoryFlags);
    EXPECT_EQ (factory->countClasses(), kExpectedClassCount);
    ASSERT_NE (factory2, nullptr);
    ASSERT_NE (factory3, nullptr);
}

TEST_F (FactoryCheckTest, ClassRecordsCarryTheIdentity)
{
    for (int32 index = 0; index < kExpectedClassCount; ++index)
    {
        SCOPED_TRACE (kExpectedClasses[index].category);
        const auto info = classInfo2 (index);
        EXPECT_STREQ (info.category, kExpectedClasses[index].category);
        EXPECT_STREQ (info.name, "Levrin");
        EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ (info.classFlags, 0u);
        EXPECT_STREQ (info.subCategories, "Fx");
        EXPECT_STREQ (info.vendor, "Corvane Audio");
        EXPECT_STREQ (info.version, "1.9.5");
        EXPECT_STREQ (info.sdkVersion, kVstVersionString);

        // Checked in two halves: the first 16 characters (bytes 0-7) differ between the two
        // classes, and the rest (bytes 8-15) is the same for every class.
        const auto idText = classIdText (info.cid);
        EXPECT_EQ (idText.substr (0, 16), kExpectedClasses[index].classIdStart);
        EXPECT_EQ (idText.substr (16), kClassIdEnd);

        PClassInfo leading{};
        ASSERT_EQ (factory->getClassInfo (index, &leading), kResultOk);
        EXPECT_EQ (std::memcmp (leading.cid, info.cid, sizeof (TUID)), 0);
        EXPECT_EQ (leading.cardinality, info.cardinality);
        EXPECT_STREQ (leading.category, info.category);
        EXPECT_STREQ (leading.name, info.name);
    }
}

TEST_F (FactoryCheckTest, WideRecordsWidenTheTextsAndPadTheName)
{
    for (int32 index = 0; index < kExpectedClassCount; ++index)
    {
        SCOPED_TRACE (kExpectedClasses[index].category);
        // Filled with non-zero bytes, so that the name's zero padding must come from the factory.
        PClassInfoW info;
        std::memset (static_cast<void*> (&info), 0xFF, sizeof (info));
        ASSERT_EQ (factory3->getClassInfoUnicode (index, &info), kResultOk);

        // 64 zero code units with Levrin in the first six, so the name must be followed by zeros
        // throughout.
        std::u16string paddedName (kWideNameElements, u'\0');
        paddedName.replace (0, 6, u"Levrin");
        EXPECT_EQ (wideText (info.name, kWideNameElements), paddedName);
        // Corvane Audio is 13 code units, so taking 14 also requires the terminating zero right
        // after it; 1.9.5 likewise takes 5 + 1.
        EXPECT_EQ (wideText (info.vendor, 14), std::u16string (u"Corvane Audio", 14));
        EXPECT_EQ (wideText (info.version, 6), std::u16string (u"1.9.5", 6));
        EXPECT_STREQ (info.category, kExpectedClasses[index].category);
        EXPECT_STREQ (info.subCategories, "Fx");
        EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ (info.classFlags, 0u);
    }
}

TEST_F (FactoryCheckTest, ComponentNamesClassOneAsItsController)
{
    const auto processorClass = classInfo2 (0);
    const auto controllerClass = classInfo2 (1);

    void* created = nullptr;
    ASSERT_EQ (factory->createInstance (processorClass.cid, Vst::IComponent_iid, &created), kResultOk);
    Owned<Vst::IComponent> component (static_cast<Vst::IComponent*> (created));

    TUID controllerId{};
    ASSERT_EQ (component->getControllerClassId (controllerId), kResultOk);
    EXPECT_EQ (std::memcmp (controllerId, controllerClass.cid, sizeof (TUID)), 0);

    created = nullptr;
    ASSERT_EQ (factory->createInstance (controllerClass.cid, Vst::IEditController_iid, &created), kResultOk);
    Owned<Vst::IEditController> controller (static_cast<Vst::IEditController*> (created));
    EXPECT_NE (controller, nullptr);
}

TEST_F (FactoryCheckTest, UnknownClassIdIsRefused)
{
    auto unknownClass = classInfo2 (0);
    // Flipping the lowest bit of the last byte changes only the shared tail, so the ID matches
    // neither class.
    unknownClass.cid[15] ^= 0x01;

    void* created = nullptr;
    EXPECT_EQ (factory->createInstance (unknownClass.cid, Vst::IComponent_iid, &created), kNoInterface);
    EXPECT_EQ (created, nullptr);
}
