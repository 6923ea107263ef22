#include <gtest/gtest.h>

#include "platform/base/CmdTarget.h"

namespace
{

class Base : public CCmdTarget
{
    DECLARE_DYNCREATE(Base)
public:
    int starts = 0;
    virtual void OnStart(WPARAM, LPARAM) { ++starts; }
    LRESULT OnQuery(WPARAM w, LPARAM) { return static_cast<LRESULT>(w * 2); }
    DECLARE_MESSAGE_MAP()
};

class Derived : public Base
{
    DECLARE_DYNCREATE(Derived)
public:
    int derivedStarts = 0;
    void OnStart(WPARAM, LPARAM) override { ++derivedStarts; }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(Base, CCmdTarget)
IMPLEMENT_DYNCREATE(Derived, Base)

BEGIN_MESSAGE_MAP(Base, CCmdTarget)
ON_THREAD_MESSAGE(0x69B, OnStart)
ON_MESSAGE(0x7E9, OnQuery)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(Derived, Base)
END_MESSAGE_MAP()

} // namespace

TEST(MessageMap, BaseEntriesReachVirtualOverridesOfTheCreatedClass)
{
    CObject* obj = RUNTIME_CLASS(Derived)->CreateObject();
    auto* d = dynamic_cast<Derived*>(obj);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->IsKindOf(RUNTIME_CLASS(Base)));
    EXPECT_TRUE(d->IsKindOf(RUNTIME_CLASS(CObject)));
    LRESULT r = 0;
    EXPECT_TRUE(d->DispatchMapEntry(0x69B, 0, 0, &r));
    EXPECT_EQ(d->derivedStarts, 1);
    EXPECT_EQ(d->starts, 0);
    EXPECT_TRUE(d->DispatchMapEntry(0x7E9, 21, 0, &r));
    EXPECT_EQ(r, 42);
    EXPECT_FALSE(d->DispatchMapEntry(0x69C, 0, 0, &r));
    delete obj;
}
