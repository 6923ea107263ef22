// Serial classes: schema number, creation by class name, and the classes that
// are (not) known by name.
#include <gtest/gtest.h>

#include <memory>

#include "platform/base/Object.h"

namespace
{

class CSampleRecord : public CObject
{
    DECLARE_SERIAL(CSampleRecord)
public:
    int m_value = 7;
};

class CUsbSampleRecord : public CSampleRecord
{
    DECLARE_SERIAL(CUsbSampleRecord)
public:
    int m_port = 3;
};

// Creatable, but not serial: not known by name, as with MFC.
class CPlainCreatable : public CObject
{
    DECLARE_DYNCREATE(CPlainCreatable)
};

} // namespace

IMPLEMENT_SERIAL(CSampleRecord, CObject, 1)
IMPLEMENT_SERIAL(CUsbSampleRecord, CSampleRecord, 1)
IMPLEMENT_DYNCREATE(CPlainCreatable, CObject)

TEST(SerialClass, CreatedByNameIsOfThatClass)
{
    struct Case {
        const char* name;
        CRuntimeClass* cls;
    } cases[] = {{"CSampleRecord", RUNTIME_CLASS(CSampleRecord)},
                 {"CUsbSampleRecord", RUNTIME_CLASS(CUsbSampleRecord)}};
    for (const auto& c : cases) {
        EXPECT_EQ(CRuntimeClass::FromName(c.name), c.cls) << c.name;
        std::unique_ptr<CObject> obj(CRuntimeClass::CreateObject(c.name));
        ASSERT_NE(obj, nullptr) << c.name;
        EXPECT_EQ(obj->GetRuntimeClass(), c.cls) << c.name;
        EXPECT_STREQ(obj->GetRuntimeClass()->m_lpszClassName, c.name);
    }
    std::unique_ptr<CObject> usb(CRuntimeClass::CreateObject(u"CUsbSampleRecord"));
    ASSERT_NE(usb, nullptr);
    EXPECT_TRUE(usb->IsKindOf(RUNTIME_CLASS(CSampleRecord)));
    EXPECT_EQ(static_cast<CUsbSampleRecord*>(usb.get())->m_port, 3) << "constructed, not just allocated";
}

TEST(SerialClass, UnknownNamesGiveNull)
{
    const char* names[] = {"CSampleRecordX", "csamplerecord", "CSample", "", "CPlainCreatable"};
    for (const char* name : names) {
        EXPECT_EQ(CRuntimeClass::FromName(name), nullptr) << name;
        EXPECT_EQ(CRuntimeClass::CreateObject(name), nullptr) << name;
    }
    EXPECT_EQ(CRuntimeClass::FromName(static_cast<LPCSTR>(nullptr)), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName(u"CSampleRecord\u00e9"), nullptr);
    // The dynamically creatable class still creates through its own record.
    std::unique_ptr<CObject> plain(RUNTIME_CLASS(CPlainCreatable)->CreateObject());
    EXPECT_NE(plain, nullptr);
}

TEST(SerialClass, SchemaIsKeptDynamicClassesHaveNone)
{
    EXPECT_EQ(RUNTIME_CLASS(CSampleRecord)->m_wSchema, 1u);
    EXPECT_EQ(RUNTIME_CLASS(CUsbSampleRecord)->m_wSchema, 1u);
    EXPECT_EQ(RUNTIME_CLASS(CPlainCreatable)->m_wSchema, 0xFFFFu);
    EXPECT_TRUE(RUNTIME_CLASS(CUsbSampleRecord)->IsDerivedFrom(RUNTIME_CLASS(CSampleRecord)));
}
